#pragma once
// Hands out the local loopback ports that device tunnels forward to: it claims
// a whole block of ports by listening on the block's first port, so two copies
// of the program on one computer never share a block, and it reuses ports
// that closed tunnels gave back.
//
// Threads: one instance serves the connection manager's worker threads in
// parallel; no event loop is needed on any of them. lock_ guards port_base_,
// port_base_listeners_ and recycled_ports_, and every public call that touches
// them holds it for its whole length, so each call is whole. The sockets are
// plain descriptors for the same reason (a QTcpServer would belong to one
// thread). is_port_in_use touches no state.

#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvexa::conn {

// A block (first, last) provides the ports first+1 .. last-1: the first port is
// the claim, the last one is never handed out.
struct TcpPortBlock {
  int first;
  int last;
};

// Search order, deliberately not sorted.
inline constexpr std::array<TcpPortBlock, 17> TCP_PORT_FREE_BLOCKS{{
    {12173, 12299},
    {12754, 12864},
    {13401, 13719},
    {13225, 13399},
    {10322, 10438},
    {10549, 10630},
    {10632, 10799},
    {10934, 10989},
    {11372, 11429},
    {11490, 11599},
    {11797, 11875},
    {12014, 12108},
    {14035, 14140},
    {14415, 14499},
    {15003, 15117},
    {15119, 15344},
    {15741, 15997},
}};

class DynamicTcpPortManager {
public:
  // Thrown by get_free_port when every block is claimed (by this or another
  // program instance) or used up.
  class NoFreeBlockError : public std::runtime_error {
  public:
    NoFreeBlockError();
  };

  explicit DynamicTcpPortManager(std::vector<TcpPortBlock> blocks = {TCP_PORT_FREE_BLOCKS.begin(),
                                                                     TCP_PORT_FREE_BLOCKS.end()});
  // Closes the claims.
  ~DynamicTcpPortManager();

  DynamicTcpPortManager(const DynamicTcpPortManager&) = delete;
  DynamicTcpPortManager& operator=(const DynamicTcpPortManager&) = delete;

  // True when a TCP connection to 127.0.0.1:port succeeds within timeout,
  // and also when the probe cannot be made (no socket, no local address
  // left): a port nobody could check is never taken for a free one.
  static bool is_port_in_use(int port,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(100));
  // The same, with none when the probe could not be made.
  static std::optional<bool> probe_port(
      int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(100));

  // A port nobody listens on: a given-back one first (oldest first), else the
  // next one of the claimed block, claiming a new block when that runs out.
  // Throws NoFreeBlockError, or std::runtime_error when a port cannot be
  // probed (out of descriptors); the port then stays in line for later.
  int get_free_port();

  // Gives a port back for reuse. Ports <= 0 (never allocated) are ignored, and
  // so is a port already given back, which would otherwise go out twice.
  void recycle_port(int port);

  // Releases every claimed block; errors are logged.
  void close_listeners();

private:
  // Owns one socket descriptor; move-only.
  class Socket {
  public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&& other) noexcept;
    ~Socket() { close(); }
    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Returns errno of a failed close, 0 otherwise.
    int close();

  private:
    int fd_;
  };

  static std::optional<bool> probe(int port, std::chrono::milliseconds timeout, QString& problem);
  std::optional<int> take_free_port(std::deque<int>& ports, const char* in_use_warning,
                                    const char* taken_note);
  std::optional<int> take_recycled_port();
  std::optional<int> take_base_port();
  void get_port_base();
  static std::optional<Socket> listen_on(int port, QString& problem);

  const std::vector<TcpPortBlock> blocks_;
  std::mutex lock_;
  std::deque<int> port_base_;
  std::map<int, Socket> port_base_listeners_;
  std::deque<int> recycled_ports_;
};

}  // namespace corvexa::conn
