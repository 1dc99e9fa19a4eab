#pragma once
// Turns an alert record as a device sends it (pulled or live) into the row
// the alerts table stores, refusing records that are not fit to store.
// Any thread; no state.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "dashboards/store/alerts_database.h"

namespace corvexa::dashboards {

// The member of a device's alert record that holds the alert's category key;
// the device names it so.
inline constexpr const char* ALERT_CATEGORY_MEMBER = "_type_spec";

class AlertRowBuilder {
public:
  // The declared sizes of the text columns; longer texts are refused rather
  // than cut, so nothing shown differs from what the device raised.
  static constexpr qsizetype MAX_TITLE = 128;
  static constexpr qsizetype MAX_MESSAGE = 512;
  static constexpr qsizetype MAX_ALERT_TYPE = 128;
  static constexpr qsizetype MAX_JSON_TEXT = 64 * 1024;  // tags, attachment list
  static constexpr qsizetype MAX_ATTACHMENTS = 64;
  // Milliseconds since 1970; anything outside is not a device's clock.
  static constexpr double MAX_TIMESTAMP = 32503680000000.0;  // year 3000

  // None, with the reason in `problem`, for a record that cannot be stored.
  static std::optional<AlertRow> build(const QString& serial, const QString& device_name,
                                       const QJsonObject& record, const QDateTime& received_at,
                                       QString* problem);

  // created_at: the local date-time of the timestamp's whole seconds.
  static QDateTime created_at(double created_timestamp);
};

}  // namespace corvexa::dashboards
