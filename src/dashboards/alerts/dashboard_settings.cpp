/*
 * Translates between the plain text of a configuration document and a DashboardSettings value.
 * Reading is tolerant, so a missing key or an out-of-range volume still gives a usable value;
 * writing stores the fields as they stand. Both go through the document's default section and work
 * only on the document in memory.
 */
#include "dashboards/alerts/dashboard_settings.h"

#include "config/raw_config_parser_notifable.h"

namespace corvexa::dashboards {

namespace {

QString value(const config::RawConfigParserNotifable& document, const char* key,
              const QString& fallback = {}) {
  return document.get(QString::fromLatin1(config::DEFAULT_SECTION), QString::fromLatin1(key),
                      fallback);
}

// Keeps the first occurrence of each serial in the order of the text: "A1, ,B2,A1" gives A1, B2.
QStringList serials_of(const QString& text) {
  QStringList serials;
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString serial = part.trimmed();
    if (!serial.isEmpty() && !serials.contains(serial)) serials.append(serial);
  }
  return serials;
}

}  // namespace

DashboardSettings read_dashboard_settings(const config::RawConfigParserNotifable& document) {
  DashboardSettings settings;
  settings.name = value(document, "name");
  settings.devices = serials_of(value(document, "devices"));
  settings.alert_types = value(document, "alert_types");
  // Only "0" after trimming turns the sound off; a missing key or any other text leaves it on.
  settings.sound_on = value(document, "notification-play", QStringLiteral("1")).trimmed() != "0";
  settings.sound_name = value(document, "notification-sound", settings.sound_name).trimmed();
  bool ok = false;
  const int volume = value(document, "notification-volume", QStringLiteral("100")).toInt(&ok);
  // Text that is not an integer gives 100, and numbers are clamped: "150" becomes 100 and "-5"
  // becomes 0.
  settings.volume = ok ? qBound(0, volume, 100) : 100;
  return settings;
}

void write_dashboard_settings(config::RawConfigParserNotifable& document,
                              const DashboardSettings& settings) {
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  document.set(section, QStringLiteral("devices"), settings.devices_text());
  document.set(section, QStringLiteral("alert_types"), settings.alert_types);
  document.set(section, QStringLiteral("name"), settings.name);
  document.set(section, QStringLiteral("notification-play"),
               settings.sound_on ? QStringLiteral("1") : QStringLiteral("0"));
  document.set(section, QStringLiteral("notification-sound"), settings.sound_name);
  document.set(section, QStringLiteral("notification-volume"), QString::number(settings.volume));
}

}  // namespace corvexa::dashboards
