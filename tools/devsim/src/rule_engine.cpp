/*
 * Runs the alert rules stored as files in the device tree against incoming messages. reload reads
 * and compiles the rules, evaluate begins or continues an event when a message makes a rule's
 * condition true, and expire ends events that have had no true message for the rule's timeout.
 * Rules and events share the rule's name as their key and are guarded by one mutex. Alerts are
 * returned to the caller, not sent from here.
 */
#include "rule_engine.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstdio>

#include "device_tree.h"
#include "jsonlogic/json_logic_values.h"

namespace corvexa::devsim {

namespace {

// Defaults of a rule document without the key (the console reads the same).
constexpr qint64 kDefaultFrequencySeconds = 600;
constexpr qint64 kDefaultTimeoutSeconds = 60;

QString base_name(const QString& path) { return path.section('/', -1); }

// Scales times for faster tests: 600 s at a scale of 0.01 becomes 6000 ms. Negative times become
// 0.
qint64 scaled_ms(qint64 seconds, double scale) {
  return std::max<qint64>(0, std::llround(static_cast<double>(seconds) * 1000.0 * scale));
}

// The message as the rules see it: the same object with _data.dt added.
QJsonObject with_date_time(const QJsonObject& message, qint64 now_ms) {
  QJsonObject data = message.value("_data").toObject();
  data.insert("dt", RuleEngine::date_time(now_ms));
  QJsonObject copy = message;
  copy.insert("_data", data);
  return copy;
}

}  // namespace

RuleEngine::RuleEngine(const DeviceTree& tree, double time_scale)
    : tree_(tree), time_scale_(time_scale) {}

// Compares level by level as MQTT filters do: "+" stands for one level and a final "#" for the
// rest. "streams/#" also matches plain "streams", because "#" is tested before the topic's length.
bool RuleEngine::topic_matches(const QString& filter, const QString& topic) {
  const QStringList want = filter.split('/');
  const QStringList have = topic.split('/');
  for (qsizetype i = 0; i < want.size(); ++i) {
    if (want[i] == "#") return i == want.size() - 1;
    if (i >= have.size()) return false;
    if (want[i] != "+" && want[i] != have[i]) return false;
  }
  return want.size() == have.size();
}

// Rule "night" on "streams/cam1/motion" gives "streams/cam1/alert/night". Other roots, or an empty
// second level, give an empty topic.
QString RuleEngine::alert_topic(const QString& topic, const QString& name) {
  const QStringList levels = topic.split('/');
  if (levels.size() < 2 || levels[1].isEmpty()) return {};
  if (levels[0] != "pipelines" && levels[0] != "streams" && levels[0] != "statistics") return {};
  return levels[0] + "/" + levels[1] + "/alert/" + name;
}

// Uses local time. Qt counts Monday as 1, so after the subtraction Monday is 0 and Sunday 6.
QJsonObject RuleEngine::date_time(qint64 now_ms) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(now_ms);
  return {{"year", t.date().year()},        {"month", t.date().month()},
          {"day_of_month", t.date().day()}, {"day_of_week", t.date().dayOfWeek() - 1},
          {"hour", t.time().hour()},        {"minute", t.time().minute()},
          {"second", t.time().second()}};
}

// Reads and compiles without the lock, so that evaluate is not held up by file access; the lock
// covers only the exchange. Without a listing the new set is empty, and all rules and events go.
void RuleEngine::reload() {
  const auto listing = tree_.list(kFolder);
  QStringList files;
  if (listing) {
    for (const QString& path : listing->files)
      if (path.section('/', 0, -2) == kFolder) files.append(base_name(path));
  }
  std::map<QString, Rule> loaded;
  for (const QString& file : files) {
    if (!file.endsWith(".json")) continue;
    const QString name = file.chopped(5);
    QString error;
    auto rule = load(name, files, &error);
    // No rule and no error means that the rule is disabled, which is not logged.
    if (rule) {
      loaded.emplace(name, std::move(*rule));
    } else if (!error.isEmpty()) {
      log("ERROR", "rule " + name + " skipped: " + error);
    }
  }
  std::lock_guard lock(mutex_);
  // An event survives only if its rule file is byte for byte the same, so an edited rule starts
  // afresh. A changed template alone does not end it, as source holds just the JSON file. This
  // must run before rules_ is replaced, since it compares old with new.
  for (auto it = events_.begin(); it != events_.end();) {
    const auto old_rule = rules_.find(it->first);
    const auto new_rule = loaded.find(it->first);
    const bool unchanged = old_rule != rules_.end() && new_rule != loaded.end() &&
                           old_rule->second.source == new_rule->second.source;
    it = unchanged ? std::next(it) : events_.erase(it);
  }
  rules_ = std::move(loaded);
  log("INFO", QString("loaded %1 rule(s)").arg(rules_.size()));
}

QStringList RuleEngine::rule_names() const {
  std::lock_guard lock(mutex_);
  QStringList names;
  for (const auto& entry : rules_) names.append(entry.first);
  return names;
}

std::optional<QString> RuleEngine::template_text(const QString& name, const QString& kind,
                                                 const QStringList& files) const {
  // An older rule keeps one template, N, for all three kinds.
  for (const QString& file : {name + "." + kind, name}) {
    // A listed file that cannot be read also falls through to the next candidate.
    if (!files.contains(file)) continue;
    if (const auto bytes = tree_.read(QString(kFolder) + "/" + file))
      return QString::fromUtf8(*bytes);
  }
  return std::nullopt;
}

std::optional<RuleEngine::Rule> RuleEngine::load(const QString& name, const QStringList& files,
                                                 QString* error) const {
  const auto bytes = tree_.read(QString(kFolder) + "/" + name + ".json");
  if (!bytes) {
    *error = "cannot read " + name + ".json";
    return std::nullopt;
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parse);
  if (!doc.isObject()) {
    *error = parse.error != QJsonParseError::NoError
                 ? name + ".json is not JSON: " + parse.errorString()
                 : name + ".json is not a JSON object";
    return std::nullopt;
  }
  const QJsonObject o = doc.object();
  // A missing or non-boolean "enabled" counts as true.
  if (!o.value("enabled").toBool(true)) return std::nullopt;
  Rule rule;
  rule.name = name;
  rule.source = *bytes;
  rule.topic = o.value("topic").toString();
  if (rule.topic.isEmpty()) {
    *error = "no topic";
    return std::nullopt;
  }
  rule.title = o.value("title").toString();
  rule.type_spec = o.value("type_spec").toString("notification");
  rule.user_tags = o.value("user_tags").toObject();
  // Mode 1 reports only the beginning, 2 adds repeats, 3 adds the end, and 4 has all three;
  // evaluate and expire act on these numbers.
  rule.event_mode = o.value("event_mode").toInt(2);
  if (rule.event_mode < 1 || rule.event_mode > 4) {
    *error = QString("event_mode %1 is not 1 to 4").arg(rule.event_mode);
    return std::nullopt;
  }
  qint64 frequency = kDefaultFrequencySeconds;
  // Either a number or a list whose first element counts: [300] gives 300 s. Anything else keeps
  // the default.
  const QJsonValue f = o.value("frequency");
  if (f.isArray() && !f.toArray().isEmpty())
    frequency = f.toArray().first().toInteger(frequency);
  else if (f.isDouble())
    frequency = f.toInteger(frequency);
  rule.frequency_ms = scaled_ms(frequency, time_scale_);
  rule.timeout_ms = scaled_ms(o.value("timeout").toInteger(kDefaultTimeoutSeconds), time_scale_);
  const QJsonValue condition =
      o.contains("rule") ? o.value("rule") : o.value("rules").toObject(QJsonObject{});
  try {
    // Compiling here rejects a bad condition once, at load, instead of at each message.
    rule.condition = jsonlogic::JsonLogicRule::compile(condition);
  } catch (const jsonlogic::JsonLogicError& e) {
    *error = "its condition does not compile: " + e.message();
    return std::nullopt;
  }
  for (const char* kind : {"beg", "con", "end"}) {
    // A missing template is parsed as empty text, so the rule still works and its alerts have an
    // empty message.
    const auto text = template_text(name, kind, files);
    auto parsed = templating::MessageTemplate::parse(text.value_or(QString()));
    for (const QString& warning : parsed.warnings())
      log("WARNING", "rule " + name + "." + kind + ": " + warning);
    if (QString(kind) == "beg")
      rule.beg = std::move(parsed);
    else if (QString(kind) == "con")
      rule.con = std::move(parsed);
    else
      rule.end = std::move(parsed);
  }
  return rule;
}

// Renders the template for the kind and wraps it in the record to publish. The record says "begin"
// and "continue" where the template files say "beg" and "con".
RuleEngine::Alert RuleEngine::make_alert(const Rule& rule, const QString& kind,
                                         const QString& topic, const QJsonObject& message,
                                         qint64 now_ms) {
  const templating::MessageTemplate& text =
      kind == "begin" ? rule.beg : (kind == "continue" ? rule.con : rule.end);
  // Template files end with a line break, which has no place in a record.
  QString rendered = text.render(message).text;
  while (rendered.endsWith('\n') || rendered.endsWith('\r')) rendered.chop(1);
  const QJsonObject message_tags = message.value("_data").toObject().value("tags").toObject();
  QString pipeline = message_tags.value("pipeline").toString();
  // Without a pipeline tag the name comes from the topic: "pipelines/p1/state" gives "p1". For
  // other topics it stays empty.
  if (pipeline.isEmpty() && topic.startsWith("pipelines/")) pipeline = topic.section('/', 1, 1);
  QJsonObject tags{{"pipeline", pipeline},
                   {"source", message_tags.value("source").toString()},
                   {"rule", rule.name},
                   {"event_type", kind}};
  const QJsonObject record{
      {"_data_ts", now_ms},
      {"title", rule.title},
      {"message", rendered},
      {"_type_spec", rule.type_spec},
      {"_data",
       QJsonObject{{"tags", tags}, {"user_tags", rule.user_tags}, {"attachments", QJsonArray{}}}}};
  return {alert_topic(topic, rule.name), record};
}

std::vector<RuleEngine::Alert> RuleEngine::evaluate(const QString& topic,
                                                    const QJsonObject& message, qint64 now_ms) {
  std::vector<Alert> raised;
  std::lock_guard lock(mutex_);
  if (rules_.empty()) return raised;
  // Condition, templates and the stored event all use this copy, so they agree on the time.
  const QJsonObject data = with_date_time(message, now_ms);
  for (const auto& [name, rule] : rules_) {
    if (!topic_matches(rule.topic, topic)) continue;
    if (!jsonlogic::jsonlogic_truthy(rule.condition.apply(data))) continue;
    // There is one event per rule, not per topic: with the filter "streams/+/motion", messages of
    // two streams feed the same event.
    Event& event = events_[name];
    if (!event.active) {
      event = Event{true, now_ms, now_ms, topic, data};
      raised.push_back(make_alert(rule, "begin", topic, data, now_ms));
      continue;
    }
    // Only true messages move this time on. A false one does not end the event; that is left to
    // expire.
    event.last_true_ms = now_ms;
    event.message = data;
    const bool repeats = rule.event_mode == 2 || rule.event_mode == 4;
    // Counted from the last alert sent, the first one included. With 600 s and a true message
    // every 250 s, the alert begun at 0 repeats at 750 s and then at 1500 s.
    if (repeats && now_ms - event.last_sent_ms >= rule.frequency_ms) {
      event.last_sent_ms = now_ms;
      event.topic = topic;
      raised.push_back(make_alert(rule, "continue", topic, data, now_ms));
    }
  }
  return raised;
}

// Has to be called as time passes, since an event ends through the absence of messages. With a
// timeout of 60 s and the last true message at 100 s, the event ends at the first call from 160 s
// on.
std::vector<RuleEngine::Alert> RuleEngine::expire(qint64 now_ms) {
  std::vector<Alert> raised;
  std::lock_guard lock(mutex_);
  for (auto& [name, event] : events_) {
    const auto rule = rules_.find(name);
    if (!event.active || rule == rules_.end()) continue;
    if (now_ms - event.last_true_ms < rule->second.timeout_ms) continue;
    // Modes 1 and 2 end their events silently, so that a later true message
    // begins a new one.
    event.active = false;
    const int mode = rule->second.event_mode;
    // The end alert uses the topic of the last alert sent and the last message that was true, as
    // there is no current message.
    if (mode == 3 || mode == 4)
      raised.push_back(make_alert(rule->second, "end", event.topic, event.message, now_ms));
  }
  return raised;
}

// Must not take mutex_, because reload calls it while holding that lock. The line reaches stderr
// even when the log file cannot be resolved or opened.
void RuleEngine::log(const char* level, const QString& text) const {
  const QString line =
      QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + " " + level + " " + text;
  std::fprintf(stderr, "devsim: alerter: %s\n", qPrintable(text));
  if (const auto path = tree_.resolve(kLog)) {
    QFile file(*path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line.toUtf8() + '\n');
  }
}

}  // namespace corvexa::devsim
