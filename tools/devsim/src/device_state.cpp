#include "device_state.h"

#include <QUuid>

namespace corvexa::devsim {

namespace {

const QStringList kActions{"start", "stop", "restart", "enable", "disable", "reload"};

// A syntactically plausible key so that the console's length checks pass.
QString seed_key(const QString& alias) {
  return "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQC" + QString(alias).leftJustified(48, 'x') + " " +
         alias + "@devsim";
}

QJsonObject user_json(const DeviceState::User& u) {
  return {{"alias", u.alias}, {"role", u.role}, {"enabled", u.enabled}};
}

}  // namespace

DeviceState::DeviceState() {
  for (const char* name :
       {"ssh", "mosquitto", "victoria-metrics", "ai-eventbus@base", "ai-tampering", "ai-api-guest",
        "ai-api-oper", "ai-api-admin", "ai-rtsp-server", "grafana-server"})
    services_.insert(name, {true, true});
  services_.insert("ai-recorder", {false, false});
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
  services_.insert("ai-deepstream@" + pipeline, {running, running});
}

std::optional<DeviceState::Service> DeviceState::service_locked(const QString& name) {
  const auto it = services_.constFind(name);
  if (it != services_.constEnd()) return *it;
  // Pipelines created by the console get their unit on first use, stopped.
  if (name.startsWith("ai-deepstream@") && name.size() > 14)
    return services_.insert(name, {false, false}).value();
  return std::nullopt;
}

std::optional<DeviceState::Service> DeviceState::service(const QString& name) {
  std::lock_guard lock(mutex_);
  return service_locked(name);
}

QMap<QString, QString> DeviceState::service_states() {
  std::lock_guard lock(mutex_);
  QMap<QString, QString> states;
  for (auto it = services_.cbegin(); it != services_.cend(); ++it)
    states.insert(it.key(), it->active ? "active" : "inactive");
  return states;
}

bool DeviceState::apply(Service& service, const QString& action) {
  if (!kActions.contains(action)) return false;
  if (action == "start" || action == "restart" || action == "reload") service.active = true;
  if (action == "stop") service.active = false;
  if (action == "enable") service.enabled = true;
  if (action == "disable") service.enabled = false;
  return true;
}

QJsonObject DeviceState::action_result(const QString& service, const QString& action) {
  const QString cmd = QString("systemctl %1 %2").arg(action, service);
  return {{"cmd", cmd}, {"out", QJsonArray{}}, {"err", QJsonArray{}}, {"rc", 0}};
}

std::optional<QString> DeviceState::run_action(const QString& name, const QString& action) {
  std::lock_guard lock(mutex_);
  auto current = service_locked(name);
  if (!current || !apply(*current, action)) return std::nullopt;
  services_[name] = *current;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
  return QString(
             "● %1.service - %1\n"
             "     Loaded: loaded (/etc/systemd/system/%1.service; %2; vendor preset: enabled)\n"
             "     Active: %3\n")
      .arg(name, s->enabled ? "enabled" : "disabled",
           s->active ? "active (running) since Mon 2024-05-06 08:00:00 UTC" : "inactive (dead)");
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

void DeviceState::enable_firewall() {
  std::lock_guard lock(mutex_);
  firewall_ = true;
}

}  // namespace corvexa::devsim
