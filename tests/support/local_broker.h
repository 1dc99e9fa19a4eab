#pragma once
// A mosquitto of the test's own on 127.0.0.1, and mosquitto_pub to publish to
// it. start() returns only once this very broker listens (it waits for
// mosquitto's "running" line, not for whatever answers on the port), so a
// broker of a parallel test that took the port first is never used.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

namespace corvexa::test {

class LocalBroker {
public:
  // port 0: a free port, chosen anew for each start() attempt.
  explicit LocalBroker(int port = 0);
  ~LocalBroker();
  LocalBroker(const LocalBroker&) = delete;
  LocalBroker& operator=(const LocalBroker&) = delete;

  // Starts mosquitto and waits until it listens. With port 0 a port taken
  // by someone else between choosing and binding is replaced by another
  // one, a few times; with a given port it fails instead. The port stays
  // the same for later starts (after stop()).
  bool start();
  void stop();
  bool running() const;

  // Publishes one message with QoS 0 and waits until mosquitto_pub is done.
  bool publish(const QString& topic, const QByteArray& payload) const;

  int port() const { return port_; }
  // What mosquitto printed, for failure messages.
  QString output() const { return output_; }

private:
  bool start_on(int port);

  int port_;
  std::unique_ptr<QProcess> process_;
  QString output_;
};

}  // namespace corvexa::test
