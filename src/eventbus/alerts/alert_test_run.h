#pragma once
// One run of the alert tester: the sample completed the way the device's
// evaluator completes a message (`_data`, `_data_ts`, `_data.dt`), the
// rule's three templates rendered with it (HTML-escaped, for the rich-text
// outputs) and its JsonLogic condition evaluated on it. Event-loop thread.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace corvexa::eventbus {

struct AlertTestInput {
  QString sample_text;   // the event message as JSON text
  QByteArray rule_text;  // the cached N.json
  QString templates[3];  // begin, continue, end
  QDateTime local_now;   // the console's local clock
};

struct AlertTestResult {
  // Set when the run stopped before any output (sample or rule unreadable).
  QString error;
  QString rule_output;
  QString template_outputs[3];
  QJsonObject message;  // the completed event message
};

class AlertTestRun {
public:
  static AlertTestResult run(const AlertTestInput& input);
  // `_data` and `_data_ts` added when missing, `_data.dt` set from the clock.
  static QJsonObject completed_message(QJsonObject message, const QDateTime& local_now);

private:
  static QString render(const QString& text, const QJsonObject& message);
  static QString evaluate(const QJsonValue& rule, const QJsonObject& message);
};

inline constexpr const char* PROBLEM_TEXT = "There is a problem:";

}  // namespace corvexa::eventbus
