#pragma once
// Kept-alive connections to one origin, shared by blocking requests from any
// thread. A request never waits: it takes an idle connection or opens one.
//
// Threads: every member may be called from any thread; the idle list is
// guarded by the pool's mutex, and a connection belongs to exactly one
// request while that request runs.

#include <QList>
#include <memory>
#include <mutex>
#include <vector>

#include "http/http_request.h"

namespace corvexa::http {

class ConnectionPool {
public:
  // max_idle: how many connections are kept once their request ended
  // (0 = no limit); the surplus is closed as it becomes idle.
  explicit ConnectionPool(int max_idle = 0);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  Response perform(const Request& request);

  int max_idle() const { return max_idle_; }
  int idle_count() const;
  // TCP connections opened for this pool's requests so far.
  qint64 connections_opened() const;

private:
  std::unique_ptr<Connection> take();
  void give_back(std::unique_ptr<Connection> connection, bool reusable);

  const int max_idle_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;  // guarded by mutex_
  qint64 opened_ = 0;                              // guarded by mutex_
};

}  // namespace corvexa::http
