#pragma once
// A stand-in RTSP server on a loopback port, for what a real one cannot be
// made to do on cue: one that takes connections and never answers, or a
// relay in front of a real server that can freeze the connections it has
// (they stay open, nothing more passes: a server that stopped mid-stream)
// and damage the pictures in the next packets it passes on. It counts the
// connections it took and those the client has not closed yet.
//
// Runs its own thread; every member may be called from any thread.

#include <QList>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvexa::playback::test {

class RtspStandIn {
public:
  enum class Mode { SILENT, RELAY };

  // RELAY passes everything to the RTSP server on `upstream_port`.
  explicit RtspStandIn(Mode mode, int upstream_port = 0);
  ~RtspStandIn();
  RtspStandIn(const RtspStandIn&) = delete;
  RtspStandIn& operator=(const RtspStandIn&) = delete;

  bool ok() const { return listener_ >= 0; }
  int port() const { return port_; }

  // Relay: the connections open now pass nothing more (in either
  // direction) but stay open; later connections are relayed as usual.
  void freeze_open_connections();
  // Relay: damages the video payload of the next `count` large RTP packets
  // from the server (the slices of pictures, not the small parameter sets).
  void damage_next_packets(int count);
  int damaged_packets() const { return damaged_.load(); }

  int accepted() const;
  // Milliseconds since the epoch of each connection taken, in order.
  QList<qint64> accept_times() const;
  // Connections the client has not closed yet.
  int open_connections() const;

private:
  struct Connection;

  void run();
  void accept_one();
  void serve(Connection& connection, bool client_side_ready, bool server_side_ready);
  void pass_from_server(Connection& connection, const char* data, size_t size);
  void close_connection(Connection& connection);

  const Mode mode_;
  const int upstream_port_;
  int listener_ = -1;
  int port_ = 0;
  int wake_pipe_[2] = {-1, -1};
  std::atomic<bool> quit_{false};
  std::atomic<int> to_damage_{0};
  std::atomic<int> damaged_{0};
  std::atomic<bool> freeze_requested_{false};
  mutable std::mutex mutex_;
  QList<qint64> accept_times_;                            // guarded by mutex_
  int open_ = 0;                                          // guarded by mutex_
  std::vector<std::unique_ptr<Connection>> connections_;  // the thread's own
  std::thread thread_;
};

}  // namespace corvexa::playback::test
