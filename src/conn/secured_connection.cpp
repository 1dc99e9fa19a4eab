/*
 * Keeps and prints the record of one device's tunnel. An attempt fills the fields in,
 * reset_values() clears those that belong to a single connection, and dump_str() turns the current
 * state into text. Port numbers pass between the five separate optionals and one TunnelPorts value
 * through ports() and set_ports(). Nothing here locks, so a shared record must be guarded by
 * whoever holds it.
 */
#include "conn/secured_connection.h"

#include <QJsonDocument>

namespace corvexa::conn {

namespace {

QString or_none(const std::optional<QString>& value) {
  return value ? *value : QStringLiteral("None");
}
QString or_none(const std::optional<int>& value) {
  return value ? QString::number(*value) : QStringLiteral("None");
}
QString or_none(const std::optional<QDateTime>& value) {
  if (!value) return QStringLiteral("None");
  const QDateTime local = value->toLocalTime();
  // In ISO form Qt prints a local time without its offset; converting to a fixed offset first
  // makes it visible, as in 14:00:00+02:00.
  return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

}  // namespace

void SecuredConnection::reset_values(ConnectionStatus status) {
  // The optionals end up holding the default port values rather than being empty, so dump_str()
  // then prints numbers where a record that was never used prints None.
  set_ports(TunnelPorts{});
  connection_params.reset();
  user_role.reset();
  ip.reset();
  device_info.reset();
  connection_name.reset();
  err_msg.clear();
  connection_status = status;
}

std::optional<QString> SecuredConnection::serial_number() const {
  if (!device_info) return std::nullopt;
  // A missing key gives an undefined value, which the isString() test turns away along with
  // numbers and null.
  const QJsonValue serial = device_info->value("serial-number");
  if (!serial.isString()) return std::nullopt;
  return serial.toString();
}

TunnelPorts SecuredConnection::ports() const {
  return TunnelPorts{local_guest_api_port.value_or(-1), local_oper_api_port.value_or(-1),
                     local_admin_api_port.value_or(-1), local_rtsp_port.value_or(-1),
                     local_mqtt_port.value_or(-1)};
}

void SecuredConnection::set_ports(const TunnelPorts& ports) {
  local_guest_api_port = ports.guest_api;
  local_oper_api_port = ports.oper_api;
  local_admin_api_port = ports.admin_api;
  local_rtsp_port = ports.rtsp;
  local_mqtt_port = ports.mqtt;
}

QString SecuredConnection::dump_str() const {
  QString text;
  const auto line = [&text](const QString& content) { text += content + "\n"; };
  line("name: " + or_none(connection_name));
  line("connection_status: " + status_name(connection_status));
  line("ip: " + or_none(ip));
  for (const QString& message : err_msg) line("msg: " + message);
  line({});
  line("device_info: " +
       (device_info ? QString::fromUtf8(QJsonDocument(*device_info).toJson(QJsonDocument::Compact))
                    : QStringLiteral("NOT DETECTED")));
  line({});
  line("err_retry_count: " + QString::number(err_retry_count));
  line("last connection attempt: " + or_none(last_connection_attempt));
  line("user_role: " + or_none(user_role));
  line({});
  line("local_guest_api_port: " + or_none(local_guest_api_port));
  line("local_oper_api_port: " + or_none(local_oper_api_port));
  line("local_admin_api_port: " + or_none(local_admin_api_port));
  line("local_rtsp_port: " + or_none(local_rtsp_port));
  line("local_mqtt_port: " + or_none(local_mqtt_port));
  return text;
}

}  // namespace corvexa::conn
