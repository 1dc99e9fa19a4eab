#pragma once
// What the player tests share: a test video made with ffmpeg, a local RTSP
// server (the test bed's devsim_rtsp on a free loopback port), the thread
// and descriptor counts of this process, and waiting with the event loop
// turning.

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace corvexa::playback::test {

// An H.264 MP4 test picture; false when ffmpeg failed.
bool make_test_video(const QString& path, QSize size, int seconds, int rate = 25);

// Runs the event loop until the condition holds or the time is up.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);
// Runs the event loop for that long.
void spin(int milliseconds);

// Ends Qt's idle pool threads (its image scaling starts some and keeps
// them for 30 s, each with an eventfd), so that what is left is ours.
void end_idle_pool_threads();
int thread_count();
QStringList thread_names();
int open_descriptor_count();
// What each open descriptor points to, for failure messages.
QStringList open_descriptors();
// Established TCP connections of this process to the port (from /proc/net/tcp).
int tcp_connections_to(int port);

// devsim_rtsp serving a live test picture at rtsp://127.0.0.1:<port>/<mount>.
class LocalRtspServer {
public:
  explicit LocalRtspServer(const QString& mount = QStringLiteral("main"));
  ~LocalRtspServer();
  bool ok() const { return ok_; }
  QString error() const { return error_; }
  int port() const { return port_; }
  QString url() const;
  // Ends the server at once (a vanished device).
  void kill();

private:
  std::unique_ptr<QProcess> process_;
  QString mount_;
  int port_ = 0;
  bool ok_ = false;
  QString error_;
};

}  // namespace corvexa::playback::test
