/*
 * Holds the fixed table of alert categories and answers lookups from it by linear search. The
 * table is built at the first call and lives until the program ends, so the references handed out
 * stay valid. Both lookups compare keys exactly, case included.
 */
#include "eventbus/rules/alert_categories.h"

#include <QStringList>

namespace corvexa::eventbus {

// The key identifies a category: labels do not follow from keys ("system" reads "Device alert"),
// and two entries share one icon.
const QList<AlertCategory>& alert_types() {
  static const QList<AlertCategory> types{
      {"alert", "Alert", "notification_important_FILL0_wght400_GRAD0_opsz48.svg"},
      {"crisis", "Crisis", "crisis_alert_FILL0_wght400_GRAD0_opsz48.svg"},
      {"emergency", "Emergency", "emergency_FILL0_wght400_GRAD0_opsz48.svg"},
      {"emergency_home", "Emergency home", "emergency_home_FILL0_wght400_GRAD0_opsz48.svg"},
      {"error", "Error", "error_FILL0_wght400_GRAD0_opsz48.svg"},
      {"error_nearby", "Error nearby", "error_nearby_FILL0_wght400_GRAD0_opsz48.svg"},
      {"info", "Info", "info_FILL0_wght400_GRAD0_opsz48.svg"},
      {"notification", "Notification", "notification_FILL0_wght400_GRAD0_opsz48.svg"},
      {"notification_important", "Notification important",
       "notification_important_FILL0_wght400_GRAD0_opsz48.svg"},
      {"problem", "Problem", "problem_FILL0_wght400_GRAD0_opsz48.svg"},
      {"report", "Report", "report_FILL0_wght400_GRAD0_opsz48.svg"},
      {"security_problem", "Security problem", "security_problem_FILL0_wght400_GRAD0_opsz48.svg"},
      {"warning", "Warning", "warning_FILL0_wght400_GRAD0_opsz48.svg"},
      {"zone_person_alert", "Zone person alert",
       "zone_person_alert_FILL0_wght400_GRAD0_opsz48.svg"},
      {"zone_person", "Zone person", "zone_person_FILL0_wght400_GRAD0_opsz48.svg"},
      {"zone_person_urgent", "Zone person urgent",
       "zone_person_urgent_FILL0_wght400_GRAD0_opsz48.svg"},
      {"system", "Device alert", "browse_activity_FILL0_wght400_GRAD0_opsz48.svg"},
  };
  return types;
}

const AlertCategory& alert_category(const QString& key) {
  const QList<AlertCategory>& types = alert_types();
  for (const AlertCategory& type : types)
    if (key == QLatin1String(type.key)) return type;
  // The recursion ends after one step because "notification" is in the table. Removing or renaming
  // that entry without changing ALERT_TYPE_DEFAULT would make it endless.
  return alert_category(QString::fromLatin1(ALERT_TYPE_DEFAULT));
}

// Tells an unknown key from a known one, which alert_category() hides behind its default: "Alert"
// gives false here.
bool is_alert_type(const QString& key) {
  for (const AlertCategory& type : alert_types())
    if (key == QLatin1String(type.key)) return true;
  return false;
}

// Gives "alert,crisis,emergency,..."; a new key must contain no comma, or the text could not be
// split back into keys.
QString all_alert_types_text() {
  QStringList keys;
  for (const AlertCategory& type : alert_types()) keys << QString::fromLatin1(type.key);
  return keys.join(',');
}

}  // namespace corvexa::eventbus
