/*
 * Runs mosquitto as a child process on a loopback port and publishes to it through mosquitto_pub.
 * start() settles the port, and start_on() writes a config, launches the process and reads its
 * output until it reports running. stop() ends the process but leaves output_, so a failed start
 * can still be explained. With port 0, publish() has a port to use only after a successful
 * start().
 */
#include "support/local_broker.h"

#include <QDir>
#include <QElapsedTimer>

#include "support/free_port.h"
#include "support/temp_home.h"

namespace corvexa::test {

namespace {

constexpr int WAIT_MS = 10000;
constexpr int FREE_PORT_ATTEMPTS = 5;

}  // namespace

LocalBroker::LocalBroker(int port) : port_(port) {}

LocalBroker::~LocalBroker() { stop(); }

bool LocalBroker::start() {
  if (port_ != 0) return start_on(port_);
  for (int attempt = 0; attempt < FREE_PORT_ATTEMPTS; ++attempt) {
    const int port = free_port();
    if (port != 0 && start_on(port)) {
      // Kept only on success, so failed attempts leave 0 and the next start() chooses anew.
      port_ = port;
      return true;
    }
  }
  return false;
}

bool LocalBroker::start_on(int port) {
  stop();
  // The port in the name keeps brokers on different ports from overwriting each other's config.
  const QString config = QDir::tempPath() + QStringLiteral("/mosquitto-%1.conf").arg(port);
  const QByteArray text = QStringLiteral(
                              "listener %1 127.0.0.1\nallow_anonymous true\n"
                              "persistence false\n")
                              .arg(port)
                              .toUtf8();
  if (!write_file(config, text)) return false;
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start("mosquitto", {"-c", config});
  output_.clear();
  if (!process_->waitForStarted(WAIT_MS)) return false;
  // mosquitto prints "... running" once every listener is open, and exits
  // with "Address already in use" when the port was taken.
  QElapsedTimer waited;
  waited.start();
  while (!output_.contains(QStringLiteral(" running"))) {
    if (process_->state() != QProcess::Running || waited.elapsed() > WAIT_MS) {
      // Takes the last output before stop() destroys the process.
      output_ += QString::fromLocal8Bit(process_->readAll());
      stop();
      return false;
    }
    process_->waitForReadyRead(100);
    output_ += QString::fromLocal8Bit(process_->readAll());
  }
  return true;
}

void LocalBroker::stop() {
  if (!process_) return;
  process_->terminate();
  if (!process_->waitForFinished(WAIT_MS)) process_->kill();
  // Returns at once if the process has already ended; after kill() it waits for the exit, so the
  // QProcess is not destroyed while its program runs.
  process_->waitForFinished();
  process_.reset();
}

bool LocalBroker::running() const { return process_ && process_->state() == QProcess::Running; }

bool LocalBroker::publish(const QString& topic, const QByteArray& payload) const {
  QProcess pub;
  // Through standard input, so the payload's bytes go out exactly as given
  // (not as program arguments); an empty one needs -n instead.
  pub.start("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(port_), "-q", "0", "-t",
                              topic, payload.isEmpty() ? "-n" : "-s"});
  pub.write(payload);
  pub.closeWriteChannel();
  return pub.waitForFinished(WAIT_MS) && pub.exitStatus() == QProcess::NormalExit &&
         pub.exitCode() == 0;
}

}  // namespace corvexa::test
