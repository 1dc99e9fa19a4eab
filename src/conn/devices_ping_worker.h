#pragma once
// Measures the round-trip time of up to WORKER_CAPACITY devices by ICMP echo,
// one device after the other, so that each is pinged about once per interval.
//
// Threads: the owner (DeviceMeasurements, on the event-loop thread) creates
// the worker, changes its device list and starts its loop; the loop, a
// StillWorker named "DevicePing", runs on a pool thread and reports each
// echo as a PingResult through the job's signals. The device list is shared
// and guarded by the Shared record's mutex; the current cycle belongs to the
// loop thread. stop() may be called from any thread and cuts a pause short.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvexa {
class StillWorker;
}

namespace corvexa::conn {

// Which socket carries the echoes: the unprivileged ICMP datagram socket
// (allowed when net.ipv4.ping_group_range includes the process's group) or a
// raw socket (needs CAP_NET_RAW).
enum class IcmpSocketKind { Datagram, Raw };
enum class IcmpSocketChoice { Automatic, DatagramOnly, RawOnly };

struct EchoReply {
  std::optional<double> seconds;  // none: no answer within the time-out
  IcmpSocketKind socket_kind = IcmpSocketKind::Datagram;
};

// Sends one echo request to host (an IPv4 address or a name) and waits for
// its answer. Automatic tries the datagram socket first and falls back to a
// raw one. Throws std::runtime_error when the echo cannot be sent: the host
// does not resolve, no socket kind is permitted, or the kernel refuses the
// send (for example no route to the host). Any thread.
EchoReply icmp_echo(const QString& host, std::chrono::milliseconds timeout,
                    IcmpSocketChoice choice = IcmpSocketChoice::Automatic);

// The socket kind icmp_echo used last, or none before its first echo.
std::optional<IcmpSocketKind> last_icmp_socket_kind();

// One measurement; seconds is -1 when there was no answer or the echo failed.
struct PingResult {
  QString id;
  double seconds = -1;
};

inline constexpr std::chrono::milliseconds TCP_PING_DEFAULT_TIMEOUT{1000};
// Each device of a worker is pinged about once per interval.
inline constexpr std::chrono::milliseconds TCP_PING_INTERVAL{3000};

struct PingTimings {
  std::chrono::milliseconds timeout = TCP_PING_DEFAULT_TIMEOUT;
  std::chrono::milliseconds interval = TCP_PING_INTERVAL;
  std::chrono::milliseconds idle_pause{200};  // how often a worker without devices looks again
};

// The probe of one device; tests of the scheduling may pass their own.
using EchoFunction =
    std::function<std::optional<double>(const QString& host, std::chrono::milliseconds timeout)>;

class DevicesPingWorker {
public:
  static constexpr int WORKER_CAPACITY = 15;

  explicit DevicesPingWorker(PingTimings timings = {}, EchoFunction echo = {});
  ~DevicesPingWorker();  // stops the loop

  DevicesPingWorker(const DevicesPingWorker&) = delete;
  DevicesPingWorker& operator=(const DevicesPingWorker&) = delete;

  // The loop job, made once; connect to its signals (results are PingResult),
  // then hand it to a pool. The pool owns it from then on.
  StillWorker* create_loop();
  void stop();

  // false when the id is already measured (the list is left as it was).
  bool add_device(const QString& id, const QString& host);
  // false when the id is not measured.
  bool set_host(const QString& id, const QString& host);
  bool remove_device(const QString& id);
  std::optional<QString> host_of(const QString& id) const;
  int device_count() const;
  bool is_full() const { return device_count() >= WORKER_CAPACITY; }
  QStringList device_ids() const;

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::function<void()> stop_loop_;
};

}  // namespace corvexa::conn

Q_DECLARE_METATYPE(corvexa::conn::PingResult)
