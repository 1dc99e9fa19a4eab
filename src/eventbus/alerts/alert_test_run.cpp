/*
 * Turns a sample text and a rule into test results: both are parsed, the sample is completed into
 * an event message, and the templates and the condition then work on that same message. An
 * unreadable sample or rule stops the run with only the error set. A failing template or condition
 * instead puts its problem into its own output, so the other outputs still appear. Nothing is kept
 * between runs, and the clock comes in with the input.
 */
#include "eventbus/alerts/alert_test_run.h"

#include <QJsonDocument>

#include "eventbus/alerts/jsonlogic_formatter.h"
#include "eventbus/rules/alert_rule_document.h"
#include "jsonlogic/json_logic_rule.h"
#include "templating/message_template.h"

namespace corvexa::eventbus {

QJsonObject AlertTestRun::completed_message(QJsonObject message, const QDateTime& local_now) {
  if (!message.contains(QLatin1String("_data")))
    message.insert(QStringLiteral("_data"), QJsonObject{});
  // Milliseconds are divided by 1000.0 to give fractional seconds: 1500 ms becomes 1.5. A
  // timestamp in the sample is left as it is.
  if (!message.contains(QLatin1String("_data_ts")))
    message.insert(QStringLiteral("_data_ts"), local_now.toMSecsSinceEpoch() / 1000.0);
  QJsonValue data = message.value(QLatin1String("_data"));
  // A `_data` that is not an object has no room for the clock; the rule
  // sees it as the sample gave it.
  if (data.isObject()) {
    // toObject returns a copy, so the changed object has to be inserted into the message again
    // below. A `dt` already in the sample is replaced.
    QJsonObject with_clock = data.toObject();
    const QDate date = local_now.date();
    const QTime time = local_now.time();
    // Qt counts weekdays from Monday = 1 to Sunday = 7; subtracting one gives 0 to 6, so a Sunday
    // is stored as 6.
    with_clock.insert(QStringLiteral("dt"), QJsonObject{{"year", date.year()},
                                                        {"month", date.month()},
                                                        {"day_of_month", date.day()},
                                                        {"day_of_week", date.dayOfWeek() - 1},
                                                        {"hour", time.hour()},
                                                        {"minute", time.minute()},
                                                        {"second", time.second()}});
    message.insert(QStringLiteral("_data"), with_clock);
  }
  return message;
}

QString AlertTestRun::render(const QString& text, const QJsonObject& message) {
  const templating::RenderResult result =
      templating::MessageTemplate::parse(text).render(message, {.escape_html = true});
  // On any error the partly rendered text is dropped, and the output lists the errors one per line
  // under the problem heading.
  if (result.ok()) return result.text;
  return QString::fromLatin1(PROBLEM_TEXT) + QLatin1Char('\n') +
         result.errors.join(QLatin1Char('\n'));
}

// A boolean result is spelled True or False; every other value is shown as compact JSON.
// Exceptions are turned into text here, so a failing condition does not cost the caller the
// template outputs already rendered.
QString AlertTestRun::evaluate(const QJsonValue& rule, const QJsonObject& message) {
  try {
    const QJsonValue value = jsonlogic::jsonlogic_apply(rule, message);
    if (value.isBool()) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return JsonlogicFormatter::compact(value);
  } catch (const jsonlogic::JsonLogicError& error) {
    return QString::fromLatin1(PROBLEM_TEXT) + error.message();
  } catch (const std::exception& error) {
    return QString::fromLatin1(PROBLEM_TEXT) + QString::fromUtf8(error.what());
  }
}

AlertTestResult AlertTestRun::run(const AlertTestInput& input) {
  AlertTestResult result;
  QJsonParseError parse_error;
  const QJsonDocument sample = QJsonDocument::fromJson(input.sample_text.toUtf8(), &parse_error);
  // Two failures are told apart: broken syntax is reported with its offset, while a text such as
  // [1, 2] parses without error but is refused because an event message must be an object.
  if (parse_error.error != QJsonParseError::NoError || !sample.isObject()) {
    result.error = parse_error.error != QJsonParseError::NoError
                       ? QStringLiteral("The test data is not JSON: %1 at offset %2")
                             .arg(parse_error.errorString())
                             .arg(parse_error.offset)
                       : QStringLiteral("The test data is not a JSON object");
    return result;
  }
  QString rule_error;
  const auto document = AlertRuleDocument::parse(input.rule_text, &rule_error);
  if (!document) {
    result.error = QStringLiteral("The rule cannot be read: ") + rule_error;
    return result;
  }
  result.message = completed_message(sample.object(), input.local_now);
  // Outputs keep the index order of the input templates, and the tester tab relies on it when it
  // fills its three fields.
  for (int i = 0; i < 3; ++i)
    result.template_outputs[i] = render(input.templates[i], result.message);
  result.rule_output = evaluate(document->rule(), result.message);
  return result;
}

}  // namespace corvexa::eventbus
