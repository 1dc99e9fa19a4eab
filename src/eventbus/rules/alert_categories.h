#pragma once
// Alert categories: every alert carries one (`type_spec` of its rule), the
// channels route by them and the dashboards filter by them. The order of the
// table is the order of every category list.

#include <QList>
#include <QString>

namespace corvexa::eventbus {

struct AlertCategory {
  const char* key;
  const char* label;
  const char* icon;
};

inline constexpr const char* ALERT_TYPE_DEFAULT = "notification";

const QList<AlertCategory>& alert_types();
// The category of `key`; an empty or unknown key gives the default one, so
// its icon is the notification icon.
const AlertCategory& alert_category(const QString& key);
bool is_alert_type(const QString& key);
// All keys joined by "," in table order (the routing of a new channel).
QString all_alert_types_text();

}  // namespace corvexa::eventbus
