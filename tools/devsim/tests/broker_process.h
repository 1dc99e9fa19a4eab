#pragma once

#include <QProcess>
#include <QString>

// A mosquitto of a suite's own on a free loopback port; stopped when it goes
// out of scope.
class BrokerProcess {
public:
  BrokerProcess() = default;
  ~BrokerProcess();
  BrokerProcess(const BrokerProcess&) = delete;
  BrokerProcess& operator=(const BrokerProcess&) = delete;

  // Writes its configuration into `folder`; true once the listener is open.
  bool start(const QString& folder);
  void stop();
  QString url() const { return QString("tcp://127.0.0.1:%1").arg(port_); }

private:
  int port_ = 0;
  QProcess process_;
};
