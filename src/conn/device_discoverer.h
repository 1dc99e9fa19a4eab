#pragma once
// Finds devices on the local network: on request it multicasts the discovery
// datagram for a while and reports every device that answers, with its serial
// number and the addresses it names.
//
// Threads: create, start_discovery(), close_all() and destroy on the
// event-loop thread. The search loop is a StillWorker on the pool given at
// construction (the application's shared pool) and emits device_discovered
// and status from there; receivers on the event-loop thread get them queued.
// The loop and this object share a Loop record: the start flag (mutex and
// condition variable), the closing flag (atomic), the socket (the loop's
// alone once it runs) and the back pointer used for emitting, which
// close_all() clears under the record's mutex so the loop never emits on a
// discoverer that is gone.

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

namespace corvexa::conn {

inline constexpr const char* MCAST_ADDR = "224.0.0.116";
inline constexpr quint16 MCAST_PORT = 19159;
inline constexpr const char* DISCO_MESSAGE = R"({"header": "discovery"})";
inline constexpr std::chrono::milliseconds DISCO_SEARCH_INTERVAL{15000};
inline constexpr std::chrono::milliseconds DISCO_BROADCAST_INTERVAL{DISCO_SEARCH_INTERVAL / 5};

struct DiscoveryOptions {
  // IPv4 address of the interface to send on and to take replies at; null
  // (the default) leaves the choice to the routing table. Tests name the
  // test bed's bridge address.
  QHostAddress interface_address;
  QHostAddress group{QString::fromLatin1(MCAST_ADDR)};
  quint16 port = MCAST_PORT;
  std::chrono::milliseconds search_interval = DISCO_SEARCH_INTERVAL;
  std::chrono::milliseconds broadcast_interval = DISCO_BROADCAST_INTERVAL;
  std::chrono::milliseconds receive_timeout{1000};
};

class DeviceDiscoverer : public QObject {
  Q_OBJECT

public:
  // Opens the socket and starts the loop on pool, with the start flag set so
  // that a first search runs at once. A socket that cannot be opened is
  // logged; the loop then only reports that it cannot search.
  explicit DeviceDiscoverer(QThreadPool* pool, DiscoveryOptions options = {},
                            QObject* parent = nullptr);
  ~DeviceDiscoverer() override;

  DeviceDiscoverer(const DeviceDiscoverer&) = delete;
  DeviceDiscoverer& operator=(const DeviceDiscoverer&) = delete;

  // A search begins within the receive time-out; asking during a search
  // changes nothing.
  void start_discovery();
  bool discovery_in_progress() const;
  // Ends a running search within the receive time-out, stops the loop and
  // silences the notifications. Idempotent.
  void close_all();

Q_SIGNALS:
  // Every reply with header "discovered" and a serial_number, as it arrives
  // (a device answering several requests of one search is reported each time).
  void device_discovered(QString serial, QJsonObject reply);
  // "broadcasted", "searching <n>s", and "" when a search ended.
  void status(QString text);

private:
  struct Loop;

  std::shared_ptr<Loop> loop_;
  std::function<void()> stop_loop_;
};

}  // namespace corvexa::conn
