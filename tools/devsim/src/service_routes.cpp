#include "service_routes.h"

#include <httplib.h>
#include <QJsonArray>
#include <QJsonObject>

#include "device_state.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

QString arg(const httplib::Request& req, int n) {
  return QString::fromStdString(req.matches[n].str());
}

QJsonObject out_lines(const QString& text) {
  return {{"out", QJsonArray::fromStringList(text.split('\n', Qt::SkipEmptyParts))},
          {"err", QJsonArray{}},
          {"rc", 0}};
}

}  // namespace

ServiceRoutes::ServiceRoutes(DeviceState& state) : state_(state) {}

void ServiceRoutes::install(httplib::Server& http) const {
  http.Get("/api/services/list", [this](const auto&, auto& r) { list(r); });
  http.Get(R"(/api/services/output/([^/]+))", [this](const auto& q, auto& r) { output(q, r); });
  http.Get(R"(/api/services/([^/]+)/(is-active|is-enabled|status))",
           [this](const auto& q, auto& r) { query(q, r); });
  http.Post(R"(/api/services/([^/]+)/([^/]+))",
            [this](const auto& q, auto& r) { action(q, r, false); });
  http.Put(R"(/api/services/([^/]+)/([^/]+))",
           [this](const auto& q, auto& r) { action(q, r, true); });
}

void ServiceRoutes::query(const httplib::Request& req, httplib::Response& res) const {
  const QString name = arg(req, 1);
  const QString what = arg(req, 2);
  const auto service = state_.service(name);
  if (!service) return Reply::error(res, 404, "Unit " + name + ".service could not be found.");
  if (what == "is-active") return Reply::ok(res, out_lines(service->active_state));
  if (what == "is-enabled")
    return Reply::ok(res, out_lines(service->enabled ? "enabled" : "disabled"));
  QJsonObject status = out_lines(state_.status_text(name));
  status["out"] = state_.status_text(name);
  Reply::ok(res, status);
}

void ServiceRoutes::action(const httplib::Request& req, httplib::Response& res,
                           bool immediate) const {
  const QString name = arg(req, 1);
  const QString act = arg(req, 2);
  const auto id = state_.run_action(name, act);
  if (!id) return Reply::error(res, 404, QString("Cannot %1 unknown service %2").arg(act, name));
  if (immediate) return Reply::ok(res, state_.action_result(name, act));
  Reply::ok(res, *id);
}

void ServiceRoutes::output(const httplib::Request& req, httplib::Response& res) const {
  const auto out = state_.output(arg(req, 1));
  if (!out) return Reply::error(res, 404, "No such output request");
  if (out->isEmpty()) return Reply::status(res, "PENDING", QJsonValue());
  Reply::ok(res, *out);
}

void ServiceRoutes::list(httplib::Response& res) const {
  QJsonObject services;
  const auto states = state_.service_states();
  for (auto it = states.cbegin(); it != states.cend(); ++it) services.insert(it.key(), *it);
  Reply::ok(res, services);
}

}  // namespace corvexa::devsim
