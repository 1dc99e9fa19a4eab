#pragma once
// The simulated devices' RTSP server (tools/devsim/rtsp) run on a free
// loopback port of the test's own namespace, serving one mount: the live
// test picture with its burnt-in time code, without a whole test bed.

#include <QProcess>
#include <QString>

namespace corvexa::playback::test {

class LocalRtspServer {
public:
  explicit LocalRtspServer(const QString& mount = "live");
  ~LocalRtspServer();
  LocalRtspServer(const LocalRtspServer&) = delete;
  LocalRtspServer& operator=(const LocalRtspServer&) = delete;

  bool ok() const { return port_ > 0; }
  QString error() const { return error_; }
  int port() const { return port_; }
  QString url() const;

private:
  bool start(int port);

  QString mount_;
  QProcess process_;
  int port_ = 0;
  QString error_;
};

}  // namespace corvexa::playback::test
