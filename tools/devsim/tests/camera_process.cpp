/*
 * Starts the simulated camera as a child process and learns its HTTP port from the ready line in
 * its output; port_ stays -1, and ok() false, when that line never comes.
 */
#include "camera_process.h"

#include <QRegularExpression>

CameraProcess::CameraProcess(const QString& password, const QStringList& extra) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(DEVSIM_CAMERA_BINARY, QStringList{"--bind", "127.0.0.1", "--http-port", "0",
                                                   "--rtsp-port", "8554", "--password", password} +
                                           extra);
  const QRegularExpression ready(R"(ready: http (\d+))");
  // At most 100 waits of up to 100 ms each, cut short when the process exits.
  for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
    process_.waitForReadyRead(100);
    output_ += QString::fromUtf8(process_.readAll());
    if (const auto match = ready.match(output_); match.hasMatch()) {
      port_ = match.captured(1).toInt();
      return;
    }
  }
}

CameraProcess::~CameraProcess() {
  process_.terminate();
  if (!process_.waitForFinished(5000)) process_.kill();
  process_.waitForFinished();
}

QString CameraProcess::log() {
  process_.waitForReadyRead(50);
  return output_ += QString::fromUtf8(process_.readAll());
}
