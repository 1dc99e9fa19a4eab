#pragma once
// The rule operations of the event-bus window over its configuration
// manager: a rule N is N.json and its templates N.beg, N.con and N.end in the
// rule folder of the local cache (an older rule may have one template N).
// Files are written into the local cache and registered, so the window's
// save uploads them; deletions are registered for the device.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "eventbus/rules/alert_event_modes.h"
#include "eventbus/rules/alert_rule_document.h"

class QObject;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::eventbus {

struct NewAlertRule {
  QString title;
  QString type_spec;
  QString topic;
  QJsonValue rule = QJsonObject{};
  bool basic_mode = false;
  std::optional<QJsonObject> basic_mode_data;
  QString begin_template, continue_template, end_template;
};

// The new rule's name, or the reason it could not be written.
struct RuleWriteResult {
  QString name;
  QString error;
  bool ok() const { return error.isEmpty() && !name.isEmpty(); }
};

class AlertRuleStore {
public:
  explicit AlertRuleStore(config::ConfigurationManager* manager) : manager_(manager) {}

  RuleWriteResult create(const NewAlertRule& rule);
  RuleWriteResult clone(const QString& name);
  void remove(const QString& name);

  // The names of the rules whose N.json is a JSON object, in name order;
  // the others are logged and left out.
  QStringList rule_names() const;
  std::optional<AlertRuleDocument> read(const QString& name, QString* error = nullptr) const;
  // Replaces the cached N.json and announces it with `origin`.
  void write(const QString& name, const AlertRuleDocument& document, QObject* origin);

  // The relative path of N's template of `kind` (N.<kind>, or an older N).
  QString template_name(const QString& name, TemplateKind kind) const;
  QString template_text(const QString& name, TemplateKind kind) const;
  void set_template_text(const QString& name, TemplateKind kind, const QString& text,
                         QObject* origin);

private:
  std::optional<QString> new_name();
  QString json_name(const QString& name) const;
  // Writes a text file into the local rule folder and registers it.
  std::optional<QString> write_local(const QString& relative, const QByteArray& content);

  config::ConfigurationManager* manager_;
};

}  // namespace corvexa::eventbus
