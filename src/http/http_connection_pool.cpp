#include "http/http_connection_pool.h"

#include <QUrl>

#include "http/http_logging.h"

namespace corvexa::http {
namespace {

// Scheme, host and port: what may be logged of a request's address.
QString origin_of(const QString& url) {
  return QUrl(url)
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

}  // namespace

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
  const bool opened_new = connection->connections_opened() > opened_before;
  {
    std::lock_guard lock(mutex_);
    opened_ += connection->connections_opened() - opened_before;
  }
  qCDebug(LOG_HTTP_POOL).noquote()
      << request.method << origin_of(request.url)
      << (opened_new ? "on a new connection" : "on a kept connection") << "-"
      << (response.transferred() ? QString::number(response.status) : QStringLiteral("failed"));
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
