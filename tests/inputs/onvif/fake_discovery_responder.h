#pragma once
// A WS-Discovery target on a free loopback UDP port, on its own thread: it
// checks each probe it receives and sends its prepared answers back to the
// sender, so the search is tested with the group set to 127.0.0.1 and no
// multicast at all.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace corvexa::test {

class FakeDiscoveryResponder {
public:
  // One datagram sent back to a probe, made from the probe's MessageID.
  using Answer = std::function<QByteArray(const QString& message_id)>;

  explicit FakeDiscoveryResponder(QList<Answer> answers);
  ~FakeDiscoveryResponder();
  FakeDiscoveryResponder(const FakeDiscoveryResponder&) = delete;
  FakeDiscoveryResponder& operator=(const FakeDiscoveryResponder&) = delete;

  quint16 port() const { return port_; }
  int probes_answered() const;
  // Why datagrams were not taken for a probe of network video transmitters.
  QStringList problems() const;

private:
  void serve(std::promise<quint16>* bound);
  QString check_probe(const QByteArray& datagram, QString* message_id) const;

  const QList<Answer> answers_;
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  int answered_ = 0;      // guarded by mutex_
  QStringList problems_;  // guarded by mutex_
};

}  // namespace corvexa::test
