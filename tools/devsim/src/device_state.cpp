/*
 * Simulates services, their actions, user accounts and a firewall flag in memory. run_action()
 * changes a unit at once and files an output that output() releases only after a delay, so a
 * client polls with the id it got. Public methods that touch this state lock the mutex themselves;
 * since it is not recursive, code holding it may call unit_locked(), view() and action_result(),
 * but not service() or what builds on it. Unit states are worked out from the current time
 * whenever they are asked for.
 */
#include "device_state.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

namespace corvexa::devsim {

namespace {

// A syntactically plausible key so that the console's length checks pass.
QString seed_key(const QString& alias) {
  // The alias is padded with x to 48 characters, so aiops gets 43 of them; a longer alias is kept
  // whole.
  return "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQC" + QString(alias).leftJustified(48, 'x') + " " +
         alias + "@devsim";
}

QJsonObject user_json(const DeviceState::User& u) {
  return {{"alias", u.alias}, {"role", u.role}, {"enabled", u.enabled}};
}

// The wall-clock time of a steady-clock moment, as systemctl prints it.
QString wall_time(DeviceState::Clock::time_point when) {
  // A steady clock has no calendar date, so the age of the moment is taken off the present UTC
  // time: a moment 5 s ago gives now minus 5000 ms.
  const auto ago =
      std::chrono::duration_cast<std::chrono::milliseconds>(DeviceState::Clock::now() - when);
  const QDateTime at = QDateTime::currentDateTimeUtc().addMSecs(-ago.count());
  return QLocale::c().toString(at, "ddd yyyy-MM-dd HH:mm:ss 'UTC'");
}

QString active_line(const DeviceState::Service& s) {
  if (s.active_state == "active") return "active (running) since " + wall_time(s.since);
  if (s.active_state == "activating") return "activating (start) since " + wall_time(s.since);
  return "inactive (dead) since " + wall_time(s.since);
}

}  // namespace

DeviceState::DeviceState(Clock::duration restart_time) : restart_time_(restart_time) {
  for (const char* name :
       {"ssh", "mosquitto", "victoria-metrics", "ai-eventbus@base", "ai-tampering", "ai-api-guest",
        "ai-api-oper", "ai-api-admin", "ai-rtsp-server", "grafana-server"})
    services_.insert(name, UnitState(true, true, booted_));
  services_.insert("ai-recorder", UnitState(false, false, booted_));
  seed_users();
}

void DeviceState::seed_users() {
  users_ = {{"aiops", "admin", true, seed_key("aiops")},
            {"aiusr", "operator", true, seed_key("aiusr")},
            {"night.shift", "operator", false, seed_key("night.shift")},
            {"aigst", "viewer", true, seed_key("aigst")}};
}

void DeviceState::add_pipeline_service(const QString& pipeline, bool running) {
  std::lock_guard lock(mutex_);
  // An existing unit is replaced, so adding a pipeline again resets its state.
  services_.insert("ai-deepstream@" + pipeline, UnitState(running, running, booted_));
}

// The caller must hold mutex_ and use the pointer only while it does.
UnitState* DeviceState::unit_locked(const QString& name) {
  const auto it = services_.find(name);
  if (it != services_.end()) return &*it;
  // Pipelines created by the console get their unit on first use, stopped.
  if (name.startsWith("ai-deepstream@") && name.size() > 14)
    return &*services_.insert(name, UnitState(false, false, Clock::now()));
  return nullptr;
}

DeviceState::Service DeviceState::view(const UnitState& unit) const {
  // One reading of the clock serves both values, so the state and its start time describe the same
  // moment.
  const auto now = Clock::now();
  return {unit.active_state(now), unit.enabled(), unit.since(now)};
}

std::optional<DeviceState::Service> DeviceState::service(const QString& name) {
  std::lock_guard lock(mutex_);
  const UnitState* unit = unit_locked(name);
  if (!unit) return std::nullopt;
  return view(*unit);
}

QMap<QString, QString> DeviceState::service_states() {
  std::lock_guard lock(mutex_);
  QMap<QString, QString> states;
  const auto now = Clock::now();
  for (auto it = services_.cbegin(); it != services_.cend(); ++it)
    states.insert(it.key(), it->active_state(now));
  return states;
}

QString DeviceState::pipeline_status(const QString& pipeline) {
  // This lookup may itself create the unit, so asking about an unseen pipeline makes it appear in
  // service_states() as well.
  const auto s = service("ai-deepstream@" + pipeline);
  if (!s) return "stopped";
  if (s->active_state == "activating") return "starting";
  return s->active() ? "running" : "stopped";
}

QJsonObject DeviceState::action_result(const QString& service, const QString& action) {
  const QString cmd = QString("systemctl %1 %2").arg(action, service);
  return {{"cmd", cmd}, {"out", QJsonArray{}}, {"err", QJsonArray{}}, {"rc", 0}};
}

std::optional<QString> DeviceState::run_action(const QString& name, const QString& action) {
  std::lock_guard lock(mutex_);
  UnitState* unit = unit_locked(name);
  if (!unit || !unit->apply(action, Clock::now(), restart_time_)) return std::nullopt;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The unit has already changed here; only the output waits, 900 ms from now. A poll after 400 ms
  // gets the empty object, one after 1 s the result. Entries are kept, so an id can be asked
  // again.
  outputs_.insert(id, {Clock::now() + kOutputDelay, action_result(name, action)});
  return id;
}

std::optional<QJsonObject> DeviceState::output(const QString& id) {
  std::lock_guard lock(mutex_);
  const auto it = outputs_.constFind(id);
  if (it == outputs_.constEnd()) return std::nullopt;
  if (Clock::now() < it->ready_at) return QJsonObject{};
  return it->output;
}

QString DeviceState::status_text(const QString& name) {
  const auto s = service(name);
  if (!s) return {};
  // The arguments go in together, so a % inside a name is not taken for a placeholder.
  return QString(
             "● %1.service - %1\n"
             "     Loaded: loaded (/etc/systemd/system/%1.service; %2; vendor preset: enabled)\n"
             "     Active: %3\n")
      .arg(name, s->enabled ? "enabled" : "disabled", active_line(*s));
}

bool DeviceState::is_role(const QString& role) {
  return role == "admin" || role == "operator" || role == "viewer";
}

QJsonArray DeviceState::users(const QString& role) {
  std::lock_guard lock(mutex_);
  QJsonArray list;
  for (const User& u : users_) {
    if (u.role == role) list.append(user_json(u));
  }
  return list;
}

// An account is identified by role and alias together, so the same alias may exist under two
// roles.
bool DeviceState::has_user(const QString& role, const QString& alias) {
  std::lock_guard lock(mutex_);
  return std::any_of(users_.cbegin(), users_.cend(),
                     [&](const User& u) { return u.role == role && u.alias == alias; });
}

void DeviceState::put_user(const QString& role, const QString& alias, const QString& key) {
  std::lock_guard lock(mutex_);
  for (User& u : users_) {
    if (u.role == role && u.alias == alias) {
      u.key = key;
      return;
    }
  }
  // A new account starts disabled and needs set_user_enabled(); replacing the key above leaves the
  // flag alone.
  users_.append({alias, role, false, key});
}

bool DeviceState::set_user_enabled(const QString& role, const QString& alias, bool enabled) {
  std::lock_guard lock(mutex_);
  for (User& u : users_) {
    if (u.role == role && u.alias == alias) {
      u.enabled = enabled;
      return true;
    }
  }
  return false;
}

bool DeviceState::delete_user(const QString& role, const QString& alias) {
  std::lock_guard lock(mutex_);
  return users_.removeIf([&](const User& u) { return u.role == role && u.alias == alias; }) > 0;
}

bool DeviceState::firewall_active() {
  std::lock_guard lock(mutex_);
  return firewall_;
}

// No method clears the flag, so it stays on as long as this object lives.
void DeviceState::enable_firewall() {
  std::lock_guard lock(mutex_);
  firewall_ = true;
}

}  // namespace corvexa::devsim
