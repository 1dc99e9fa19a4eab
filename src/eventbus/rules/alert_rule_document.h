#pragma once
// One alert rule document (N.json): read with the defaults of its keys,
// created in the order a new rule is written, rewritten from the settings
// tab in the fixed key order, and edited one message type at a time with
// every other key kept where it was.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "eventbus/rules/alert_event_modes.h"
#include "eventbus/rules/ordered_json.h"

namespace corvexa::eventbus {

inline constexpr int ALERT_DEFAULT_TIMEOUT = 60;
inline constexpr int ALERT_DEFAULT_FREQUENCY = 600;

// What the settings tab writes, in the order it writes it.
struct AlertRuleFields {
  QString topic;
  QJsonValue rule = QJsonObject{};
  QString type_spec;
  QString title;
  bool per_pipeline = false;
  int event_mode = 2;
  QList<int> frequency;
  int timeout = ALERT_DEFAULT_TIMEOUT;
  QJsonObject user_tags;
  bool enabled = true;
  bool gui_basic_mode = false;
  std::optional<QJsonObject> gui_basic_mode_data;
  QJsonObject schedule;  // empty: not written, always active
  QString beg_type = MESSAGE_TYPE_DEFAULT;
  QString con_type = MESSAGE_TYPE_DEFAULT;
  QString end_type = MESSAGE_TYPE_DEFAULT;
};

class AlertRuleDocument {
public:
  // A rule file's text; an error (not JSON, not an object) says why.
  static std::optional<AlertRuleDocument> parse(const QByteArray& text, QString* error = nullptr);
  // The document of a new rule: the creation dialog's values in the new
  // rule's key order, without message types or schedule.
  static AlertRuleDocument new_rule(const QString& title, const QString& type_spec,
                                    const QJsonValue& rule, const QString& topic, bool basic_mode,
                                    const std::optional<QJsonObject>& basic_mode_data);
  // A fresh document from the settings tab; keys outside the table are gone.
  static AlertRuleDocument from_fields(const AlertRuleFields& fields);

  QString topic() const;
  // `rule`, else an older document's `rules`, else {}.
  QJsonValue rule() const;
  QString type_spec() const;
  QString title() const;
  bool per_pipeline() const;
  int event_mode() const;
  QList<int> frequency() const;
  int timeout() const;
  QJsonObject user_tags() const;
  bool enabled() const;
  bool gui_basic_mode() const;
  std::optional<QJsonObject> gui_basic_mode_data() const;
  QJsonObject schedule() const;
  QString message_type(TemplateKind kind) const;
  // The fields as the settings tab shows them, defaults applied.
  AlertRuleFields fields() const;

  // Changes or appends the kind's message-type key, keeping the order.
  void set_message_type(TemplateKind kind, const QString& type);

  QJsonValue value(const QString& key) const;
  QStringList keys() const;
  QByteArray to_text() const;

private:
  void set(const QString& key, const QJsonValue& value);
  OrderedMembers members_;
};

QString message_type_key(TemplateKind kind);

}  // namespace corvexa::eventbus
