#pragma once
// The communicator of the devices' administrator API (remote port 3400): its own pool and
// connection cache, and the administrator's operations: users and their access keys, network
// and firewall, ONVIF discovery, the service list and immediate service actions.
//
// Every operation is a pair, as for the operator: `_name` blocks and returns a plain value
// (types in oper_shared.h); `name` takes the result callback and the device record first and
// runs `_name` as a job with a fixed job name. `role` is "admin", "operator" or "viewer".
//
// Threads: as GenericAsyncComunicator.

#include <functional>
#include <optional>

#include "api/generic_async_comunicator.h"
#include "api/oper_shared.h"

namespace corvexa::api {

class ApiAdminAsyncComunicator : public GenericAsyncComunicator {
  Q_OBJECT

public:
  static constexpr int DEFAULT_API_PORT = ADMIN_API_PORT;
  static constexpr int MAX_SIZE = 0;  // idle connections kept per device (0 = no limit)

  template <class T>
  using Callback = std::function<void(const T&)>;

  explicit ApiAdminAsyncComunicator(ComunicatorHooks hooks, QObject* parent = nullptr)
      : GenericAsyncComunicator(std::move(hooks), MAX_SIZE, parent) {}

  std::shared_ptr<AuthenticatedConn> getAdminCon(const QJsonObject& device,
                                                 bool allow_exceptions = true) {
    return getCon(device, DEFAULT_API_PORT, allow_exceptions);
  }

  // Users.

  // "Users list": the users of the role; none when refused.
  void users_list(Callback<std::optional<QJsonArray>> callback, const QJsonObject& device,
                  const QString& role);
  std::optional<QJsonArray> _users_list(const QJsonObject& device, const QString& role);

  // "Users all": the three lists in one job, each as users_list gives it.
  void users_all(Callback<UsersAll> callback, const QJsonObject& device);
  UsersAll _users_all(const QJsonObject& device);

  // "Users delete".
  void users_delete(Callback<UserResult> callback, const QJsonObject& device, const QString& user,
                    const QString& role);
  UserResult _users_delete(const QJsonObject& device, const QString& user, const QString& role);

  // "Users enable": enables or disables the user.
  void users_enable(Callback<UserResult> callback, const QJsonObject& device, const QString& user,
                    const QString& role, bool enable);
  UserResult _users_enable(const QJsonObject& device, const QString& user, const QString& role,
                           bool enable);

  // "Users add new": creates the user with its access key, then enables or disables it; the
  // result is that of the second step.
  void users_add(Callback<UserResult> callback, const QJsonObject& device, const QString& user,
                 const QString& role, const QString& access_key, bool enable);
  UserResult _users_add(const QJsonObject& device, const QString& user, const QString& role,
                        const QString& access_key, bool enable);

  // "Users change key".
  void users_change_key(Callback<UserResult> callback, const QJsonObject& device,
                        const QString& user, const QString& role, const QString& access_key);
  UserResult _users_change_key(const QJsonObject& device, const QString& user, const QString& role,
                               const QString& access_key);

  // Cameras and network.

  // "Onvif cameras discovery api": the whole document, a refusal's too; an
  // empty one when the device could not be asked or answered no JSON.
  void onvif_discovery(Callback<QJsonObject> callback, const QJsonObject& device);
  QJsonObject _onvif_discovery(const QJsonObject& device);

  // "Get net status": the detected interface settings; none when refused.
  void network_conf_get(Callback<std::optional<QJsonValue>> callback, const QJsonObject& device);
  std::optional<QJsonValue> _network_conf_get(const QJsonObject& device);

  // "Apply net config": `_status`; none when refused.
  void network_conf_apply(Callback<std::optional<QString>> callback, const QJsonObject& device);
  std::optional<QString> _network_conf_apply(const QJsonObject& device);

  // "Get ufw status": the firewall report; none when refused.
  void network_ufw_get(Callback<std::optional<QJsonValue>> callback, const QJsonObject& device);
  std::optional<QJsonValue> _network_ufw_get(const QJsonObject& device);

  // "Enable ufw".
  void network_ufw_enable(Callback<StatusItems> callback, const QJsonObject& device);
  StatusItems _network_ufw_enable(const QJsonObject& device);

  // Services.

  // "Services list": service → state; the document when not "OK"; a refusal's body as text.
  void services_list(Callback<QJsonValue> callback, const QJsonObject& device);
  QJsonValue _services_list(const QJsonObject& device);

  // "Doing service action with output": the action's output at once (no polling here); the
  // document when not "OK"; a refusal's body as text.
  void service_action_with_output(Callback<QJsonValue> callback, const QJsonObject& device,
                                  const QString& service, const QString& action);
  QJsonValue _service_action_with_output(const QJsonObject& device, const QString& service,
                                         const QString& action);

  // "Getting service status" and "Getting long service status", as the operator's.
  void service_status(Callback<ServiceStatus> callback, const QJsonObject& device,
                      const QString& service);
  ServiceStatus _service_status(const QJsonObject& device, const QString& service);
  void service_status_long(Callback<QString> callback, const QJsonObject& device,
                           const QString& service);
  QString _service_status_long(const QJsonObject& device, const QString& service);

private:
  // The document of a 200 answer; none (after reporting it) for another status.
  std::optional<QJsonObject> accepted_document(const QJsonObject& device, const QByteArray& method,
                                               const QString& path, const ApiResponse& response);
  UserResult user_result(const QJsonObject& device, const QByteArray& method, const QString& path,
                         const ApiResponse& response, const QString& user);
  // A document's `_items` when its `_status` is "OK", else the document; a refusal's body.
  QJsonValue items_or_document(const QJsonObject& device, const QByteArray& method,
                               const QString& path, const ApiResponse& response);
};

}  // namespace corvexa::api
