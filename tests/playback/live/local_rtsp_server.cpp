/*
 * Runs the simulated RTSP server as a child process and holds it for the lifetime of the object.
 * The constructor tries up to three free ports; port_ is set only after start() has reached the
 * server over TCP, so zero means failure. The destructor asks the process to end and kills it
 * after 3 s.
 */
#include "local_rtsp_server.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include "support/device_testbed.h"
#include "support/free_port.h"

namespace corvexa::playback::test {

LocalRtspServer::LocalRtspServer(const QString& mount) : mount_(mount) {
  // Another test may take the free port before the server binds it.
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    const int port = corvexa::test::free_port();
    if (port > 0 && start(port)) port_ = port;
  }
}

LocalRtspServer::~LocalRtspServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QString LocalRtspServer::url() const {
  return QString("rtsp://127.0.0.1:%1/%2").arg(port_).arg(mount_);
}

bool LocalRtspServer::start(int port) {
  const QString program =
      corvexa::test::DeviceTestbed::build_dir() + "/tools/devsim/rtsp/devsim_rtsp";
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(program,
                 {"--port", QString::number(port), "--bind", "127.0.0.1", "--mount", "/" + mount_});
  if (!process_.waitForStarted(5000)) {
    error_ = program + " did not start";
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 5000) {
    if (process_.state() == QProcess::NotRunning) {
      // A server that exits early, for instance because its port was taken, leaves its merged
      // output as the error text.
      error_ = QString::fromUtf8(process_.readAll());
      return false;
    }
    // A started process may not be listening yet, so each round tries a new connection.
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (probe.waitForConnected(200)) return true;
    QThread::msleep(50);
  }
  error_ = "the RTSP server did not listen in time";
  process_.kill();
  process_.waitForFinished(3000);
  return false;
}

}  // namespace corvexa::playback::test
