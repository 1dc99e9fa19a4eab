/*
 * Words an interface's configured and detected settings for the overview steps, each text paired
 * with a status. Both paths put missing values through the same helper, so they read alike.
 */
#include "system/network/interface_step_text.h"

namespace corvexa::system {
namespace {

// Only an absent value gets the placeholder; an empty string is shown as empty.
QString shown(const std::optional<QString>& value) {
  return value.value_or(QStringLiteral("Not defined"));
}

// A number, a null or a missing key all count as absent.
std::optional<QString> detected_value(const QJsonObject& interface_settings, const char* key) {
  const QJsonValue value = interface_settings.value(QLatin1String(key));
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

}  // namespace

StepText configured_step_text(const std::optional<InterfaceSettings>& settings) {
  if (!settings)
    return {QStringLiteral("Interface is not configurable by this tool"), StepStatus::error};
  if (!settings->static_ip) return {QStringLiteral("DHCP settings"), StepStatus::ok};
  // All values go in through one arg() call, so a percent sign in one of them is not taken for a
  // placeholder.
  return {QStringLiteral("Address: %1 \nNetmask: %2 \nGateway: %3 \nNameservers: %4")
              .arg(shown(settings->address), shown(settings->netmask), shown(settings->gateway),
                   shown(settings->dns_nameservers)),
          StepStatus::ok};
}

StepText detected_step_text(const QJsonObject& detected, const QString& interface_name) {
  // An unknown name gives an undefined value, which is no object and so ends in the warning.
  const QJsonValue interface_value = detected.value(interface_name);
  if (!interface_value.isObject())
    return {QString::fromLatin1(DETECTED_NOT_DETECTED), StepStatus::warning};
  const QJsonObject settings = interface_value.toObject();
  return {
      QStringLiteral("Address: %1 \nNetmask: %2 \nGateway: %3")
          .arg(shown(detected_value(settings, "inet")), shown(detected_value(settings, "netmask")),
               shown(detected_value(settings, "gateway"))),
      StepStatus::ok};
}

bool is_remote_access_interface(const QString& interface_name) {
  // Only the start of the name counts: "TAP1" matches, "mytun0" does not.
  return interface_name.startsWith(QLatin1String("tun"), Qt::CaseInsensitive) ||
         interface_name.startsWith(QLatin1String("tap"), Qt::CaseInsensitive);
}

}  // namespace corvexa::system
