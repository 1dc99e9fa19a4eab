#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>

namespace corvexa::devsim {

// The device's run-time state that does not live in files: system services,
// pending action outputs, user accounts and the firewall switch.
class DeviceState {
public:
  using Clock = std::chrono::steady_clock;
  struct Service {
    bool active = false;
    bool enabled = false;
  };
  struct User {
    QString alias;
    QString role;
    bool enabled = true;
    QString key;
  };

  DeviceState();

  void add_pipeline_service(const QString& pipeline, bool running);
  std::optional<Service> service(const QString& name);
  QMap<QString, QString> service_states();
  // Runs an action and returns the id of the request that will hold its output,
  // or nothing for an unknown service or action.
  std::optional<QString> run_action(const QString& service, const QString& action);
  QString status_text(const QString& service);
  // The output of a request: nothing for an unknown id, an empty object while
  // the action still runs.
  std::optional<QJsonObject> output(const QString& id);
  QJsonObject action_result(const QString& service, const QString& action);

  QJsonArray users(const QString& role);
  bool has_user(const QString& role, const QString& alias);
  void put_user(const QString& role, const QString& alias, const QString& key);
  bool set_user_enabled(const QString& role, const QString& alias, bool enabled);
  bool delete_user(const QString& role, const QString& alias);
  static bool is_role(const QString& role);

  bool firewall_active();
  void enable_firewall();

  static constexpr auto kOutputDelay = std::chrono::milliseconds(900);

private:
  struct Pending {
    Clock::time_point ready_at;
    QJsonObject output;
  };
  bool apply(Service& service, const QString& action);
  std::optional<Service> service_locked(const QString& name);
  void seed_users();

  std::mutex mutex_;
  QMap<QString, Service> services_;
  QMap<QString, Pending> outputs_;
  QList<User> users_;
  bool firewall_ = false;
};

}  // namespace corvexa::devsim
