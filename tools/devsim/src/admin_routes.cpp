/*
 * Serves the user, network and firewall endpoints over HTTP. Patterns registered on the server
 * capture the role and user from the path, and the handlers check them, act on the shared
 * DeviceState and answer through Reply. Accounts and the firewall flag live in that state, while
 * the network configuration is a fixed answer. The handlers keep a pointer to this object, so it
 * and the state must outlive the server's use of them.
 */
#include "admin_routes.h"

#include <httplib.h>
#include <QJsonObject>

#include "device_state.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

// Counted after trimming: 63 characters and a newline are refused, 64 are accepted.
constexpr int kMinKeyLength = 64;

// Group 0 is the whole matched path, so the pattern's own groups count from 1.
QString arg(const httplib::Request& req, int n) {
  return QString::fromStdString(req.matches[n].str());
}

QString ufw_report(bool active) {
  if (!active) return "Status: inactive\n";
  return "Status: active\n\nTo                         Action      From\n"
         "--                         ------      ----\n"
         "22/tcp                     ALLOW       Anywhere\n"
         "22/tcp (v6)                ALLOW       Anywhere (v6)\n";
}

}  // namespace

AdminRoutes::AdminRoutes(DeviceState& state) : state_(state) {}

void AdminRoutes::install(httplib::Server& http) const {
  install_users(http);
  install_network(http);
}

void AdminRoutes::install_users(httplib::Server& http) const {
  http.Get(R"(/api/users/([^/]+))", [this](const auto& q, auto& r) { list_users(q, r); });
  // Here the action is group 1, which moves the role to 2 and the user to 3. No group can span a
  // slash, so this three-part path never matches the two-part PUT below.
  http.Put(R"(/api/users/(enable|disable)/([^/]+)/([^/]+))",
           [this](const auto& q, auto& r) { enable_user(q, r); });
  http.Post(R"(/api/users/([^/]+)/([^/]+))",
            [this](const auto& q, auto& r) { put_user(q, r, true); });
  http.Put(R"(/api/users/([^/]+)/([^/]+))",
           [this](const auto& q, auto& r) { put_user(q, r, false); });
  http.Delete(R"(/api/users/([^/]+)/([^/]+))",
              [this](const auto& q, auto& r) { delete_user(q, r); });
}

void AdminRoutes::install_network(httplib::Server& http) const {
  http.Get("/api/network/conf", [](const auto&, auto& res) {
    Reply::ok(res, QJsonObject{
                       {"eth0", QJsonObject{{"inet", "192.168.10.20"},
                                            {"netmask", "255.255.255.0"},
                                            {"gateway", "192.168.10.1"}}},
                       {"wlan0", QJsonObject{{"inet", "10.42.0.1"}, {"netmask", "255.255.255.0"}}},
                   });
  });
  // The request body is not read, and a later GET still returns the fixed addresses above.
  http.Put("/api/network/conf", [](const auto&, auto& res) { Reply::ok(res, "applied"); });
  http.Get("/api/network/ufw", [this](const auto&, auto& res) {
    Reply::ok(res, ufw_report(state_.firewall_active()));
  });
  http.Put("/api/network/ufw/enable", [this](const auto&, auto& res) {
    state_.enable_firewall();
    Reply::ok(res, "Firewall is active and enabled on system startup");
  });
}

void AdminRoutes::list_users(const httplib::Request& req, httplib::Response& res) const {
  const QString role = arg(req, 1);
  if (!DeviceState::is_role(role)) return Reply::error(res, 404, "Unknown role " + role);
  Reply::ok(res, state_.users(role));
}

// Shared by POST, which needs a new user, and PUT, which needs an existing one. The checks run
// from role to key to existence, and the first to fail decides the status, so a short key for an
// existing user gives 400 even on POST, not 409. Nothing is stored until all have passed.
void AdminRoutes::put_user(const httplib::Request& req, httplib::Response& res, bool create) const {
  const QString role = arg(req, 1);
  const QString user = arg(req, 2);
  if (!DeviceState::is_role(role)) return Reply::error(res, 404, "Unknown role " + role);
  if (!req.has_file("key_file")) return Reply::error(res, 400, "Multipart part key_file missing");
  const QString key = QString::fromStdString(req.get_file_value("key_file").content).trimmed();
  if (key.size() < kMinKeyLength) return Reply::error(res, 400, "Access key is too short");
  const bool exists = state_.has_user(role, user);
  if (create && exists) return Reply::error(res, 409, "User " + user + " already exists");
  if (!create && !exists) return Reply::error(res, 404, "No such user " + user);
  state_.put_user(role, user, key);
  Reply::ok(res, user);
}

void AdminRoutes::enable_user(const httplib::Request& req, httplib::Response& res) const {
  const bool enable = arg(req, 1) == "enable";
  const QString user = arg(req, 3);
  // The role is not checked separately here: whenever the state returns false, the answer is 404
  // naming the user.
  if (!state_.set_user_enabled(arg(req, 2), user, enable))
    return Reply::error(res, 404, "No such user " + user);
  Reply::ok(res, user);
}

void AdminRoutes::delete_user(const httplib::Request& req, httplib::Response& res) const {
  const QString user = arg(req, 2);
  // The state's own result decides between success and 404, so no lookup is needed before the
  // removal.
  if (!state_.delete_user(arg(req, 1), user)) return Reply::error(res, 404, "No such user " + user);
  Reply::ok(res, user);
}

}  // namespace corvexa::devsim
