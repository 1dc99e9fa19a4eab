#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>

#include "unit_state.h"

namespace corvexa::devsim {

// The device's run-time state that does not live in files: system services,
// pending action outputs, user accounts and the firewall switch. Any API
// thread may call it; one mutex guards everything.
class DeviceState {
public:
  using Clock = UnitState::Clock;
  // A service as seen at one moment.
  struct Service {
    QString active_state;  // "active", "activating" or "inactive"
    bool enabled = false;
    Clock::time_point since;
    bool active() const { return active_state == "active"; }
  };
  struct User {
    QString alias;
    QString role;
    bool enabled = true;
    QString key;
  };

  // A restarted unit is "activating" for `restart_time` before it is active
  // again, the while a pipeline takes to load its models.
  explicit DeviceState(Clock::duration restart_time = kRestartTime);

  void add_pipeline_service(const QString& pipeline, bool running);
  std::optional<Service> service(const QString& name);
  QMap<QString, QString> service_states();
  // The status the device reports for a pipeline: "running", "starting" while
  // its unit comes up, "stopped".
  QString pipeline_status(const QString& pipeline);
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
  static constexpr auto kRestartTime = std::chrono::milliseconds(3000);

private:
  struct Pending {
    Clock::time_point ready_at;
    QJsonObject output;
  };
  UnitState* unit_locked(const QString& name);
  Service view(const UnitState& unit) const;
  void seed_users();

  std::mutex mutex_;
  const Clock::duration restart_time_;
  const Clock::time_point booted_ = Clock::now();
  QMap<QString, UnitState> services_;
  QMap<QString, Pending> outputs_;
  QList<User> users_;
  bool firewall_ = false;
};

}  // namespace corvexa::devsim
