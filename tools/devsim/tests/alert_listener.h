#pragma once

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace mqtt {
class async_client;
}

// Everything a broker carries on the console's three alert topics, kept in
// arrival order. Paho's thread appends; the test's thread reads copies.
class AlertListener {
public:
  struct Received {
    QString topic;
    QJsonObject record;
    std::chrono::steady_clock::time_point at;
  };

  explicit AlertListener(QString client_id);
  ~AlertListener();
  AlertListener(const AlertListener&) = delete;
  AlertListener& operator=(const AlertListener&) = delete;

  bool start(const QString& url);
  void stop();
  std::vector<Received> all() const;
  // The alerts of one rule received so far.
  std::vector<Received> of_rule(const QString& name) const;

private:
  QString client_id_;
  std::unique_ptr<mqtt::async_client> client_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
};
