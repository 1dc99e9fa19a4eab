#include "http/http_connection_pool.h"

namespace corvexa::http {

ConnectionPool::ConnectionPool(int max_idle) : max_idle_(max_idle < 0 ? 0 : max_idle) {}

ConnectionPool::~ConnectionPool() = default;

std::unique_ptr<Connection> ConnectionPool::take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      // The most recently used one: the least likely to have been closed by
      // the server's keep-alive limit.
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return std::make_unique<Connection>();
}

void ConnectionPool::give_back(std::unique_ptr<Connection> connection, bool reusable) {
  std::unique_ptr<Connection> surplus;
  {
    std::lock_guard lock(mutex_);
    if (reusable && (max_idle_ == 0 || int(idle_.size()) < max_idle_)) {
      idle_.push_back(std::move(connection));
      return;
    }
    surplus = std::move(connection);
  }
  // Closing talks to the socket; not under the lock.
  surplus.reset();
}

Response ConnectionPool::perform(const Request& request) {
  auto connection = take();
  const qint64 opened_before = connection->connections_opened();
  Response response = connection->perform(request);
  {
    std::lock_guard lock(mutex_);
    opened_ += connection->connections_opened() - opened_before;
  }
  // After a transport failure the handle may hold a half-dead connection;
  // a fresh one costs one connect and rules that out.
  give_back(std::move(connection), response.transferred());
  return response;
}

int ConnectionPool::idle_count() const {
  std::lock_guard lock(mutex_);
  return int(idle_.size());
}

qint64 ConnectionPool::connections_opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace corvexa::http
