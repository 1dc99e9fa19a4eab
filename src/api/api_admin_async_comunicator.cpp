/*
 * Sends administration requests about users, cameras, network and services to a device and turns
 * the HTTP answers into small result values. Each call that takes a callback passes communicate a
 * title, its underscore twin, the callback and the arguments; the twin makes the request through
 * getAdminCon and hands back its result by returning it. Two helpers decide what an answer other
 * than 200 becomes: accepted_document drops it, while items_or_document passes its text on. Some
 * calls need several requests in a row, such as adding a user, which uploads the key and then sets
 * the enabled state.
 */
#include "api/api_admin_async_comunicator.h"

#include <QUrl>

#include "api/api_logging.h"

namespace corvexa::api {

using oper_detail::document_of;
using oper_detail::status_of;

namespace {

// A user name may hold blanks and "@"; whatever a name holds stays one path
// segment of the request.
QString segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Both parts are filled in by one arg call on purpose. Encoded text contains percent signs, and a
// second, chained arg could take the "%20" of the first part for a place marker. User "a b@c" with
// role "viewer" gives /api/users/viewer/a%20b%40c.
QString user_url(const QString& role, const QString& user) {
  return QStringLiteral("/api/users/%1/%2").arg(segment(role), segment(user));
}

}  // namespace

// Only status 200 counts as accepted; any other code, 201 and 204 included, is passed to
// format_err_response and gives nullopt. The status word inside the document is not looked at
// here, so a caller that cares must read it with status_of.
std::optional<QJsonObject> ApiAdminAsyncComunicator::accepted_document(
    const QJsonObject& device, const QByteArray& method, const QString& path,
    const ApiResponse& response) {
  if (response.status != 200) {
    format_err_response(response);
    return std::nullopt;
  }
  // Method and path serve only to name the request for document_of, for example "GET
  // /api/network/conf".
  return document_of(response, device, QString::fromLatin1(method) + ' ' + path);
}

// Pairs the outcome with the user's name, so that a callback can tell which user it is about. A
// missing status means the answer was not 200; a status other than OK is the device's own word and
// is passed on as it is.
UserResult ApiAdminAsyncComunicator::user_result(const QJsonObject& device,
                                                 const QByteArray& method, const QString& path,
                                                 const ApiResponse& response, const QString& user) {
  const std::optional<QJsonObject> document = accepted_document(device, method, path, response);
  if (!document) return {std::nullopt, user};
  return {status_of(*document), user};
}

// Has three kinds of result, which the receiver must tell apart by JSON type and content: the raw
// body as a string when the status is not 200, the "_items" value when the document says OK, and
// otherwise the whole document.
QJsonValue ApiAdminAsyncComunicator::items_or_document(const QJsonObject& device,
                                                       const QByteArray& method,
                                                       const QString& path,
                                                       const ApiResponse& response) {
  if (response.status != 200) {
    format_err_response(response);
    return QString::fromUtf8(response.body);
  }
  const QJsonObject document =
      document_of(response, device, QString::fromLatin1(method) + ' ' + path);
  // Anything but OK falls through to the whole document, so that whatever the device put beside
  // its status still reaches the caller.
  if (status_of(document) == QStringLiteral("OK")) return document.value(QStringLiteral("_items"));
  return document;
}

// Users -----------------------------------------------------------------------------------------

void ApiAdminAsyncComunicator::users_list(Callback<std::optional<QJsonArray>> callback,
                                          const QJsonObject& device, const QString& role) {
  // The arguments after this must match the parameters of the underscore method in order and
  // number; the same holds for the other communicate calls below.
  communicate(QStringLiteral("Users list"), &ApiAdminAsyncComunicator::_users_list,
              std::move(callback), this, device, role);
}

// Keeps a refusal apart from an empty list: nullopt means the answer was not 200, while an
// accepted document without an "_items" array gives an empty array through toArray.
std::optional<QJsonArray> ApiAdminAsyncComunicator::_users_list(const QJsonObject& device,
                                                                const QString& role) {
  const QString path = QStringLiteral("/api/users/") + role;
  const std::optional<QJsonObject> document =
      accepted_document(device, "GET", path, getAdminCon(device)->get_request(path));
  if (!document) return std::nullopt;
  return document->value(QStringLiteral("_items")).toArray();
}

void ApiAdminAsyncComunicator::users_all(Callback<UsersAll> callback, const QJsonObject& device) {
  communicate(QStringLiteral("Users all"), &ApiAdminAsyncComunicator::_users_all,
              std::move(callback), this, device);
}

// Asks for the three roles one after another. Each list is optional on its own, so a refused
// viewer request leaves viewers unset and the other two filled. An ApiError is not caught here, so
// one raised by any of the three ends the call without a partial result.
UsersAll ApiAdminAsyncComunicator::_users_all(const QJsonObject& device) {
  UsersAll all;
  all.admins = _users_list(device, QStringLiteral("admin"));
  all.operators = _users_list(device, QStringLiteral("operator"));
  all.viewers = _users_list(device, QStringLiteral("viewer"));
  return all;
}

void ApiAdminAsyncComunicator::users_delete(Callback<UserResult> callback,
                                            const QJsonObject& device, const QString& user,
                                            const QString& role) {
  communicate(QStringLiteral("Users delete"), &ApiAdminAsyncComunicator::_users_delete,
              std::move(callback), this, device, user, role);
}

UserResult ApiAdminAsyncComunicator::_users_delete(const QJsonObject& device, const QString& user,
                                                   const QString& role) {
  const QString path = user_url(role, user);
  // The same path goes into the request and into user_result, so that the two cannot name
  // different requests.
  return user_result(device, "DELETE", path, getAdminCon(device)->delete_request(path), user);
}

void ApiAdminAsyncComunicator::users_enable(Callback<UserResult> callback,
                                            const QJsonObject& device, const QString& user,
                                            const QString& role, bool enable) {
  communicate(QStringLiteral("Users enable"), &ApiAdminAsyncComunicator::_users_enable,
              std::move(callback), this, device, user, role, enable);
}

UserResult ApiAdminAsyncComunicator::_users_enable(const QJsonObject& device, const QString& user,
                                                   const QString& role, bool enable) {
  // The action stands before the role here, unlike in user_url: enabling "anna" as a viewer gives
  // /api/users/enable/viewer/anna. Role and name are encoded and filled in by one arg call, for
  // the same reason as there.
  const QString path = QStringLiteral("/api/users/%1/%2/%3")
                           .arg(enable ? QStringLiteral("enable") : QStringLiteral("disable"),
                                segment(role), segment(user));
  // The path says everything, so the body is just an empty JSON object.
  return user_result(device, "PUT", path, getAdminCon(device)->put_request(path, "{}"), user);
}

void ApiAdminAsyncComunicator::users_add(Callback<UserResult> callback, const QJsonObject& device,
                                         const QString& user, const QString& role,
                                         const QString& access_key, bool enable) {
  communicate(QStringLiteral("Users add new"), &ApiAdminAsyncComunicator::_users_add,
              std::move(callback), this, device, user, role, access_key, enable);
}

// Works in two steps, and the result is that of the second one. A missing status can therefore
// mean that the upload was refused, or that the user was created and only the enable or disable
// request was refused.
UserResult ApiAdminAsyncComunicator::_users_add(const QJsonObject& device, const QString& user,
                                                const QString& role, const QString& access_key,
                                                bool enable) {
  const QString path = user_url(role, user);
  const ApiResponse response = getAdminCon(device)->upload_file_request(
      "POST", path, "key_file", access_key.toUtf8(), QStringLiteral("key_file"), "text/plain");
  // Stops before the second step if the upload was refused, as there would be no new user to
  // enable or disable.
  if (!accepted_document(device, "POST", path, response)) return {std::nullopt, user};
  // A new user starts disabled on the device; the second step sets what the caller asked for.
  return _users_enable(device, user, role, enable);
}

void ApiAdminAsyncComunicator::users_change_key(Callback<UserResult> callback,
                                                const QJsonObject& device, const QString& user,
                                                const QString& role, const QString& access_key) {
  communicate(QStringLiteral("Users change key"), &ApiAdminAsyncComunicator::_users_change_key,
              std::move(callback), this, device, user, role, access_key);
}

// Uses the same path and upload as _users_add; only the method differs, PUT in place of POST. No
// enable request follows, so this call sends nothing about the enabled state.
UserResult ApiAdminAsyncComunicator::_users_change_key(const QJsonObject& device,
                                                       const QString& user, const QString& role,
                                                       const QString& access_key) {
  const QString path = user_url(role, user);
  const ApiResponse response = getAdminCon(device)->upload_file_request(
      "PUT", path, "key_file", access_key.toUtf8(), QStringLiteral("key_file"), "text/plain");
  return user_result(device, "PUT", path, response, user);
}

// Cameras and network ---------------------------------------------------------------------------

void ApiAdminAsyncComunicator::onvif_discovery(Callback<QJsonObject> callback,
                                               const QJsonObject& device) {
  communicate(QStringLiteral("Onvif cameras discovery api"),
              &ApiAdminAsyncComunicator::_onvif_discovery, std::move(callback), this, device);
}

// Returns a document whatever the HTTP status, so the receiver must read the outcome from its
// contents. An empty object is what it gets after an ApiError. This is the one request method here
// with its own catch.
QJsonObject ApiAdminAsyncComunicator::_onvif_discovery(const QJsonObject& device) {
  const QString path = QStringLiteral("/api/onvif_discovery/discovery");
  try {
    const ApiResponse response = getAdminCon(device)->get_request(path);
    // The camera assistant shows the device's own words either way.
    if (response.status != 200) format_err_response(response);
    // Called for refused answers too, which is why this method does not go through
    // accepted_document.
    return document_of(response, device, QStringLiteral("GET ") + path);
  } catch (const ApiError& error) {
    // The assistant holds its search until an answer comes: no answer at all
    // must reach it too.
    qCWarning(LOG_API).noquote() << error.what();
    return {};
  }
}

void ApiAdminAsyncComunicator::network_conf_get(Callback<std::optional<QJsonValue>> callback,
                                                const QJsonObject& device) {
  communicate(QStringLiteral("Get net status"), &ApiAdminAsyncComunicator::_network_conf_get,
              std::move(callback), this, device);
}

// The outer optional tells only whether the answer was accepted. If the document has no "_items",
// the optional is set but holds an undefined QJsonValue, so both levels need checking.
std::optional<QJsonValue> ApiAdminAsyncComunicator::_network_conf_get(const QJsonObject& device) {
  const QString path = QStringLiteral("/api/network/conf");
  const auto document =
      accepted_document(device, "GET", path, getAdminCon(device)->get_request(path));
  if (!document) return std::nullopt;
  return document->value(QStringLiteral("_items"));
}

void ApiAdminAsyncComunicator::network_conf_apply(Callback<std::optional<QString>> callback,
                                                  const QJsonObject& device) {
  communicate(QStringLiteral("Apply net config"), &ApiAdminAsyncComunicator::_network_conf_apply,
              std::move(callback), this, device);
}

// Uses the same path as reading the configuration, with PUT in place of GET. The body is an empty
// object, so no settings travel with this call.
std::optional<QString> ApiAdminAsyncComunicator::_network_conf_apply(const QJsonObject& device) {
  const QString path = QStringLiteral("/api/network/conf");
  const auto document =
      accepted_document(device, "PUT", path, getAdminCon(device)->put_request(path, "{}"));
  if (!document) return std::nullopt;
  // A set value is not yet a success: it is the status word of an accepted document, and the
  // caller has to compare it.
  return status_of(*document);
}

void ApiAdminAsyncComunicator::network_ufw_get(Callback<std::optional<QJsonValue>> callback,
                                               const QJsonObject& device) {
  communicate(QStringLiteral("Get ufw status"), &ApiAdminAsyncComunicator::_network_ufw_get,
              std::move(callback), this, device);
}

// Follows the same rule as _network_conf_get: nullopt for a refused request, and an undefined
// value inside a set optional when "_items" is absent.
std::optional<QJsonValue> ApiAdminAsyncComunicator::_network_ufw_get(const QJsonObject& device) {
  const QString path = QStringLiteral("/api/network/ufw");
  const auto document =
      accepted_document(device, "GET", path, getAdminCon(device)->get_request(path));
  if (!document) return std::nullopt;
  return document->value(QStringLiteral("_items"));
}

void ApiAdminAsyncComunicator::network_ufw_enable(Callback<StatusItems> callback,
                                                  const QJsonObject& device) {
  communicate(QStringLiteral("Enable ufw"), &ApiAdminAsyncComunicator::_network_ufw_enable,
              std::move(callback), this, device);
}

// Gives back both the status word and the items, since an accepted answer may still carry a status
// other than OK. A refused request gives a default StatusItems with neither filled in from the
// device.
StatusItems ApiAdminAsyncComunicator::_network_ufw_enable(const QJsonObject& device) {
  const QString path = QStringLiteral("/api/network/ufw/enable");
  const auto document =
      accepted_document(device, "PUT", path, getAdminCon(device)->put_request(path, "{}"));
  if (!document) return {};
  return {status_of(*document), document->value(QStringLiteral("_items"))};
}

// Services --------------------------------------------------------------------------------------

void ApiAdminAsyncComunicator::services_list(Callback<QJsonValue> callback,
                                             const QJsonObject& device) {
  communicate(QStringLiteral("Services list"), &ApiAdminAsyncComunicator::_services_list,
              std::move(callback), this, device);
}

// Goes through items_or_document, so a refusal arrives as a string where the list was expected;
// the receiver should check the type before reading entries.
QJsonValue ApiAdminAsyncComunicator::_services_list(const QJsonObject& device) {
  const QString path = QStringLiteral("/api/services/list");
  return items_or_document(device, "GET", path, getAdminCon(device)->get_request(path));
}

void ApiAdminAsyncComunicator::service_action_with_output(Callback<QJsonValue> callback,
                                                          const QJsonObject& device,
                                                          const QString& service,
                                                          const QString& action) {
  communicate(QStringLiteral("Doing service action with output"),
              &ApiAdminAsyncComunicator::_service_action_with_output, std::move(callback), this,
              device, service, action);
}

QJsonValue ApiAdminAsyncComunicator::_service_action_with_output(const QJsonObject& device,
                                                                 const QString& service,
                                                                 const QString& action) {
  // Both values are put in by a single arg call, so a "%2" inside a service name is not replaced
  // by the action.
  const QString path = QStringLiteral("/api/services/%1/%2").arg(service, action);
  // Sends a truly empty body, unlike the other PUT requests here, which send an empty JSON object.
  // The result follows the three cases of items_or_document, so a failed action still brings text
  // back to show.
  return items_or_document(device, "PUT", path,
                           getAdminCon(device)->put_request(path, QByteArray()));
}

void ApiAdminAsyncComunicator::service_status(Callback<ServiceStatus> callback,
                                              const QJsonObject& device, const QString& service) {
  communicate(QStringLiteral("Getting service status"), &ApiAdminAsyncComunicator::_service_status,
              std::move(callback), this, device, service);
}

// Makes no request of its own: it passes this object and the default API port to the oper_detail
// function and returns what that gives, so changes to the status logic belong there.
ServiceStatus ApiAdminAsyncComunicator::_service_status(const QJsonObject& device,
                                                        const QString& service) {
  return oper_detail::service_status(*this, DEFAULT_API_PORT, device, service);
}

void ApiAdminAsyncComunicator::service_status_long(Callback<QString> callback,
                                                   const QJsonObject& device,
                                                   const QString& service) {
  communicate(QStringLiteral("Getting long service status"),
              &ApiAdminAsyncComunicator::_service_status_long, std::move(callback), this, device,
              service);
}

// Delegates in the same way as _service_status, but its result is plain text, with no separate
// value here for a failed request.
QString ApiAdminAsyncComunicator::_service_status_long(const QJsonObject& device,
                                                       const QString& service) {
  return oper_detail::service_status_long(*this, DEFAULT_API_PORT, device, service);
}

}  // namespace corvexa::api
