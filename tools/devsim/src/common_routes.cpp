/*
 * Registers two GET routes that answer from fixed version data and the values given at
 * construction. Apart from the clock nothing is read at request time, so the handlers share no
 * changing state.
 */
#include "common_routes.h"

#include <httplib.h>
#include <QDateTime>
#include <QJsonObject>

#include "reply.h"

namespace corvexa::devsim {

CommonRoutes::CommonRoutes(DeviceIdentity identity, QString api)
    : identity_(std::move(identity)), api_(std::move(api)) {}

void CommonRoutes::install(httplib::Server& http) const {
  http.Get("/api", [api = api_](const httplib::Request&, httplib::Response& res) {
    Reply::ok(res, QJsonObject{{"api", api}, {"version", "2.4.1"}});
  });
  // The optional last slash makes both spellings of the path match.
  http.Get(R"(/api/system/info/?)",
           [identity = identity_](const httplib::Request&, httplib::Response& res) {
             const QJsonObject versions{{"api", "2.4.1"},      {"os", "Ubuntu 20.04.6 LTS"},
                                        {"l4t", "35.4.1"},     {"deepstream", "6.3"},
                                        {"eventbus", "1.9.0"}, {"tampering", "1.2.0"}};
             // The uptime is the epoch time modulo 86400, so it runs from 0 to 86399 and starts
             // again at midnight UTC.
             Reply::ok(res, QJsonObject{{"serial-number", identity.serial},
                                        {"name", identity.name},
                                        {"hostname", identity.name},
                                        {"model", "Corvexa Edge AI-4"},
                                        {"uptime", QDateTime::currentSecsSinceEpoch() % 86400},
                                        {"versions", versions}});
           });
}

}  // namespace corvexa::devsim
