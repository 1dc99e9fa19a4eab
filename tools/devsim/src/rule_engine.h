#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "jsonlogic/json_logic_rule.h"
#include "templating/message_template.h"

namespace corvexa::devsim {

class DeviceTree;

// The device's alerter: the rules in etc/ai/eventbus/base/alerter/rules judge
// every message the device publishes and turn true ones into alert records.
//
// Threads: reload() runs on the API's request threads, evaluate() and expire()
// on the feeder's thread; the rule set and every event's state are guarded by
// one mutex. Templates are rendered under it too (they are cheap).
class RuleEngine {
public:
  // One alert to publish on `topic` and keep for the pull.
  struct Alert {
    QString topic;
    QJsonObject record;
  };

  // time_scale multiplies every rule's frequency and timeout, so that a test
  // or a demo sees a ten-minute repetition within seconds.
  RuleEngine(const DeviceTree& tree, double time_scale);

  // Reads every rule of the folder again. A rule that does not parse or
  // compile is logged (stderr and the alerter's log file) and left out; an
  // event of a rule whose files did not change goes on.
  void reload();
  QStringList rule_names() const;

  // The alerts that a message published on `topic` at now_ms raises.
  std::vector<Alert> evaluate(const QString& topic, const QJsonObject& message, qint64 now_ms);
  // The ends of events that have had no true message for their timeout.
  std::vector<Alert> expire(qint64 now_ms);

  static bool topic_matches(const QString& filter, const QString& topic);
  // pipelines/<p>/... -> pipelines/<p>/alert/<name>; likewise streams/ and
  // statistics/; empty for a topic of none of these.
  static QString alert_topic(const QString& topic, const QString& name);
  // The evaluation time the rules read as _data.dt (local time, 0 = Monday).
  static QJsonObject date_time(qint64 now_ms);

  static constexpr const char* kFolder = "etc/ai/eventbus/base/alerter/rules";
  static constexpr const char* kLog = "var/log/ai/eventbus/alerter.log";

private:
  struct Rule {
    QString name;
    QByteArray source;  // the files' bytes, to tell an unchanged rule on reload
    QString topic;
    QString title;
    QString type_spec;
    QJsonObject user_tags;
    int event_mode = 2;
    qint64 frequency_ms = 600000;
    qint64 timeout_ms = 60000;
    jsonlogic::JsonLogicRule condition;
    templating::MessageTemplate beg;
    templating::MessageTemplate con;
    templating::MessageTemplate end;
  };
  struct Event {
    bool active = false;
    qint64 last_true_ms = 0;
    qint64 last_sent_ms = 0;
    QString topic;        // the topic of the message that began or last continued it
    QJsonObject message;  // the last true message, for the end template
  };

  std::optional<Rule> load(const QString& name, const QStringList& files, QString* error) const;
  std::optional<QString> template_text(const QString& name, const QString& kind,
                                       const QStringList& files) const;
  Alert make_alert(const Rule& rule, const QString& kind, const QString& topic,
                   const QJsonObject& message, qint64 now_ms);
  void log(const char* level, const QString& text) const;

  const DeviceTree& tree_;
  const double time_scale_;
  mutable std::mutex mutex_;
  std::map<QString, Rule> rules_;
  std::map<QString, Event> events_;
};

}  // namespace corvexa::devsim
