#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

namespace corvexa::devsim {

// Answers the console's discovery datagrams: joins the discovery group on one
// interface and tells each asker the serial number and the IPv4 address of
// every interface but loopback.
class DiscoveryResponder {
public:
  DiscoveryResponder(QString iface, QString serial, int port = kPort);
  ~DiscoveryResponder();
  DiscoveryResponder(const DiscoveryResponder&) = delete;
  DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

  // False when the socket cannot be bound or the group not joined.
  bool start();
  void stop();

  QByteArray reply() const;
  static bool is_request(const QByteArray& datagram);

  static constexpr int kPort = 19159;
  static constexpr const char* kGroup = "224.0.0.116";

private:
  void run();
  bool join_group();

  QString iface_;
  QString serial_;
  int port_;
  int socket_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace corvexa::devsim
