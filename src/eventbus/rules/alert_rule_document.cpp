/*
 * Reads, builds and edits a rule as an ordered list of JSON members. parse(), new_rule() and
 * from_fields() each fill members_, the getters look keys up there and apply defaults for missing
 * or wrongly typed values, and to_text() hands the list on for writing. Defaults are applied on
 * reading and not stored, so a parsed document keeps its own keys and values until set() changes
 * one. Going through fields() and from_fields() instead rebuilds the document: defaults become
 * real members and unknown keys drop out.
 */
#include "eventbus/rules/alert_rule_document.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "eventbus/rules/alert_categories.h"

namespace corvexa::eventbus {
namespace {

QJsonArray to_array(const QList<int>& numbers) {
  QJsonArray array;
  for (int number : numbers) array.append(number);
  return array;
}

}  // namespace

QString message_type_key(TemplateKind kind) { return template_suffix(kind) + "_type"; }

std::optional<AlertRuleDocument> AlertRuleDocument::parse(const QByteArray& text, QString* error) {
  QJsonParseError parse_error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parse_error);
  // Text such as [1] parses without error but is no object, so it needs the second message. A
  // caller that does not want the reason may pass no error string.
  if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error)
      *error = parse_error.error != QJsonParseError::NoError
                   ? QStringLiteral("%1 at offset %2")
                         .arg(parse_error.errorString())
                         .arg(parse_error.offset)
                   : QStringLiteral("the rule is not a JSON object");
    return std::nullopt;
  }
  const QJsonObject object = doc.object();
  AlertRuleDocument document;
  // QJsonObject sorts its keys, so the order is taken from the text itself and the object supplies
  // just the values.
  for (const QString& key : top_level_keys(text)) document.members_.append({key, object[key]});
  return document;
}

// Message types are not written, so message_type() reads them as "text". The frequency is written
// as an empty array, which reads back as an empty list and not as the default 600.
AlertRuleDocument AlertRuleDocument::new_rule(const QString& title, const QString& type_spec,
                                              const QJsonValue& rule, const QString& topic,
                                              bool basic_mode,
                                              const std::optional<QJsonObject>& basic_mode_data) {
  AlertRuleDocument document;
  document.members_ = {{"topic", topic},
                       {"rule", rule.isObject() ? rule : QJsonValue(QJsonObject{})},
                       {"type_spec", type_spec},
                       {"title", title},
                       {"per_pipeline", false},
                       {"event_mode", static_cast<int>(ALERT_EVENT_MODE_DEFAULT)},
                       {"frequency", QJsonArray{}},
                       {"timeout", ALERT_DEFAULT_TIMEOUT},
                       {"user_tags", QJsonObject{}},
                       {"enabled", true},
                       {"gui_basic_mode", basic_mode}};
  // Data passed with basic_mode false is dropped; from_fields(), by contrast, writes the data
  // whenever it is set.
  if (basic_mode && basic_mode_data)
    document.members_.append({"gui_basic_mode_data", *basic_mode_data});
  return document;
}

AlertRuleDocument AlertRuleDocument::from_fields(const AlertRuleFields& fields) {
  AlertRuleDocument document;
  document.members_ = {{"topic", fields.topic},
                       {"rule", fields.rule},
                       {"type_spec", fields.type_spec},
                       {"title", fields.title},
                       {"per_pipeline", fields.per_pipeline},
                       {"event_mode", fields.event_mode},
                       {"frequency", to_array(fields.frequency)},
                       {"timeout", fields.timeout},
                       {"user_tags", fields.user_tags},
                       {"enabled", fields.enabled},
                       {"gui_basic_mode", fields.gui_basic_mode}};
  if (fields.gui_basic_mode_data)
    document.members_.append({"gui_basic_mode_data", *fields.gui_basic_mode_data});
  // Leaving the key out loses nothing, because schedule() reads a missing key as an empty object.
  if (!fields.schedule.isEmpty()) document.members_.append({"schedule", fields.schedule});
  document.members_.append({"beg_type", fields.beg_type});
  document.members_.append({"con_type", fields.con_type});
  document.members_.append({"end_type", fields.end_type});
  return document;
}

// Undefined means the key is missing, which the getters can tell from a stored null.
QJsonValue AlertRuleDocument::value(const QString& key) const {
  for (const auto& [name, value] : members_)
    if (name == key) return value;
  return QJsonValue(QJsonValue::Undefined);
}

QStringList AlertRuleDocument::keys() const {
  QStringList names;
  for (const auto& member : members_) names << member.first;
  return names;
}

QString AlertRuleDocument::topic() const { return value("topic").toString(); }

QJsonValue AlertRuleDocument::rule() const {
  const QJsonValue rule = value("rule");
  // Only a missing `rule` falls back to `rules`; a `rule` that holds null is returned as null.
  if (!rule.isUndefined()) return rule;
  const QJsonValue older = value("rules");
  return older.isUndefined() ? QJsonValue(QJsonObject{}) : older;
}

// An unknown string is returned as it stands; alert_category() is what maps it to the default
// category.
QString AlertRuleDocument::type_spec() const {
  const QJsonValue type = value("type_spec");
  return type.isString() ? type.toString() : QString::fromLatin1(ALERT_TYPE_DEFAULT);
}

QString AlertRuleDocument::title() const { return value("title").toString(); }
bool AlertRuleDocument::per_pipeline() const { return value("per_pipeline").toBool(false); }

// The range is not checked: a stored 9 comes back as 9, and alert_event_mode() turns it into the
// default mode.
int AlertRuleDocument::event_mode() const {
  const QJsonValue mode = value("event_mode");
  return mode.isDouble() ? mode.toInt() : static_cast<int>(ALERT_EVENT_MODE_DEFAULT);
}

// A missing key gives {600}, [] gives an empty list, [300, 900] gives both numbers and a bare 300
// gives {300}. A null or a string gives an empty list, not the default.
QList<int> AlertRuleDocument::frequency() const {
  const QJsonValue stored = value("frequency");
  if (stored.isUndefined()) return {ALERT_DEFAULT_FREQUENCY};
  QList<int> numbers;
  if (stored.isArray()) {
    // Items that are not numbers become 0, so the list keeps the length of the array.
    for (const QJsonValue& item : stored.toArray()) numbers << item.toInt();
  } else if (stored.isDouble()) {
    numbers << stored.toInt();  // an older single number
  }
  return numbers;
}

int AlertRuleDocument::timeout() const {
  const QJsonValue stored = value("timeout");
  // Numbers only: a stored string "90" gives 60.
  return stored.isDouble() ? stored.toInt() : ALERT_DEFAULT_TIMEOUT;
}

QJsonObject AlertRuleDocument::user_tags() const { return value("user_tags").toObject(); }
// A missing or non-boolean value counts as enabled, so a rule is off only when it says false.
bool AlertRuleDocument::enabled() const { return value("enabled").toBool(true); }
bool AlertRuleDocument::gui_basic_mode() const { return value("gui_basic_mode").toBool(false); }

std::optional<QJsonObject> AlertRuleDocument::gui_basic_mode_data() const {
  const QJsonValue data = value("gui_basic_mode_data");
  // An empty object is still data; only a missing or non-object value gives nullopt.
  if (!data.isObject()) return std::nullopt;
  return data.toObject();
}

QJsonObject AlertRuleDocument::schedule() const { return value("schedule").toObject(); }

QString AlertRuleDocument::message_type(TemplateKind kind) const {
  const QJsonValue type = value(message_type_key(kind));
  return type.isString() ? type.toString() : QString::fromLatin1(MESSAGE_TYPE_DEFAULT);
}

// Passing the result to from_fields() also moves an older `rules` value to `rule` and writes a
// missing frequency as [600].
AlertRuleFields AlertRuleDocument::fields() const {
  AlertRuleFields fields;
  fields.topic = topic();
  fields.rule = rule();
  fields.type_spec = type_spec();
  fields.title = title();
  fields.per_pipeline = per_pipeline();
  fields.event_mode = event_mode();
  fields.frequency = frequency();
  fields.timeout = timeout();
  fields.user_tags = user_tags();
  fields.enabled = enabled();
  fields.gui_basic_mode = gui_basic_mode();
  fields.gui_basic_mode_data = gui_basic_mode_data();
  fields.schedule = schedule();
  fields.beg_type = message_type(TemplateKind::BEGIN);
  fields.con_type = message_type(TemplateKind::CONTINUE);
  fields.end_type = message_type(TemplateKind::END);
  return fields;
}

void AlertRuleDocument::set_message_type(TemplateKind kind, const QString& type) {
  set(message_type_key(kind), type);
}

// An existing key keeps its position and gets the new value; a missing one goes to the end. This
// is what leaves the other members untouched when one message type changes.
void AlertRuleDocument::set(const QString& key, const QJsonValue& value) {
  for (auto& member : members_) {
    if (member.first == key) {
      member.second = value;
      return;
    }
  }
  members_.append({key, value});
}

QByteArray AlertRuleDocument::to_text() const { return write_indented_ascii(members_); }

}  // namespace corvexa::eventbus
