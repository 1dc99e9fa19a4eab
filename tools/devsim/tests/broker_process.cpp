/*
 * Runs a mosquitto child process on a loopback port: start() lets the kernel pick the port, writes
 * the configuration and reads the broker's output until it reports running, and stop(), which the
 * destructor also calls, ends the process.
 */
#include "broker_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>

BrokerProcess::~BrokerProcess() { stop(); }

bool BrokerProcess::start(const QString& folder) {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
  port_ = probe.serverPort();
  // The port has to be released before mosquitto can bind the same number.
  probe.close();
  const QString config = folder + "/mosquitto.conf";
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QString("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                 .arg(port_)
                 .toUtf8());
  file.close();
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start("mosquitto", {"-c", config});
  if (!process_.waitForStarted(5000)) return false;
  QByteArray output;
  QElapsedTimer waited;
  waited.start();
  // mosquitto says "running" once its listener is open.
  while (!output.contains(" running")) {
    // Gives up as soon as the broker exits, or after 10 seconds without the word.
    if (process_.state() != QProcess::Running || waited.elapsed() > 10000) return false;
    process_.waitForReadyRead(100);
    output += process_.readAll();
  }
  return true;
}

void BrokerProcess::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) process_.kill();
}
