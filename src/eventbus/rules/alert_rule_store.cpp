/*
 * Creates, copies, deletes, lists and edits rules, each a JSON document plus up to three template
 * files under a common base name. New files go through write_local(), which writes to the local
 * cache and then tells the configuration manager. Existing ones are read and changed through the
 * manager's text configurations, with a change notice after each edit. No state is kept here
 * besides what the manager holds, so each read parses the document again.
 */
#include "eventbus/rules/alert_rule_store.h"

#include <QFile>
#include <QSaveFile>

#include "config/configuration_manager.h"
#include "config/text_config_notifable.h"
#include "eventbus/eventbus_logging.h"

namespace corvexa::eventbus {

// Names have one-second resolution: a second rule made within the same
// second gets a numbered name instead of writing over the first one's files.
std::optional<QString> AlertRuleStore::new_name() {
  const auto proposed = manager_->get_configuration_alert_proposed_filename();
  if (!proposed) return std::nullopt;
  QString name = proposed->relative;
  // If the JSON file of the proposed name N exists, N-2 is tried, then N-3 and so on. Only the
  // JSON file is tested, so it is the file that marks a name as taken.
  for (int number = 2; QFile::exists(manager_->local_cache().absolute(json_name(name))); ++number)
    name = proposed->relative + "-" + QString::number(number);
  return name;
}

QString AlertRuleStore::json_name(const QString& name) const {
  return manager_->get_configuration_alert_fullname(name) + ".json";
}

// Returns the error text, so an empty optional means success and a true result in the callers'
// conditions means failure.
std::optional<QString> AlertRuleStore::write_local(const QString& relative,
                                                   const QByteArray& content) {
  QSaveFile file(manager_->local_cache().absolute(relative));
  // QSaveFile replaces the target only at commit(), so a failed or short write leaves an earlier
  // file as it was. The manager is told after the commit, when the content is in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
    return QStringLiteral("cannot write %1: %2").arg(relative, file.errorString());
  manager_->local_file_created(relative, false, true);
  return std::nullopt;
}

RuleWriteResult AlertRuleStore::create(const NewAlertRule& rule) {
  const auto proposed = new_name();
  if (!proposed) return {{}, QStringLiteral("no name for the new rule")};
  const QString name = *proposed;
  const AlertRuleDocument document = AlertRuleDocument::new_rule(
      rule.title, rule.type_spec, rule.rule, rule.topic, rule.basic_mode, rule.basic_mode_data);
  // Written first because it claims the name for new_name(). If a later template fails, the files
  // already written stay, and the result carries both the name and the error.
  if (const auto error = write_local(json_name(name), document.to_text())) return {name, *error};
  const QString base = manager_->get_configuration_alert_fullname(name);
  // Must follow the order of TemplateKind, whose value is the index below.
  const QString texts[] = {rule.begin_template, rule.continue_template, rule.end_template};
  for (TemplateKind kind : template_kinds()) {
    const QString& text = texts[static_cast<int>(kind)];
    // An empty template still gets its file, as writing zero bytes counts as success.
    if (const auto error = write_local(base + "." + template_suffix(kind), text.toUtf8()))
      return {name, *error};
  }
  qCInfo(LOG_RULES).noquote() << "Rule" << name << "created";
  return {name, {}};
}

RuleWriteResult AlertRuleStore::clone(const QString& name) {
  auto* source = manager_->get_text_configuration(json_name(name));
  if (!source) return {{}, QStringLiteral("rule %1 has no document").arg(name)};
  // Copied before anything is written, so the source pointer is not used after write_local() has
  // notified the manager.
  const QString source_text = source->data();
  const auto proposed = new_name();
  if (!proposed) return {{}, QStringLiteral("no name for the copy")};
  const QString copy = *proposed;
  // The copy keeps the document as it is, title included.
  if (const auto error = write_local(json_name(copy), source_text.toUtf8())) return {copy, *error};
  const QString base = manager_->get_configuration_alert_fullname(copy);
  for (TemplateKind kind : template_kinds()) {
    auto* text = manager_->get_text_configuration(template_name(name, kind));
    // A template the source lacks is skipped without an error, so the copy lacks it too.
    if (!text) continue;
    if (const auto error = write_local(base + "." + template_suffix(kind), text->data().toUtf8()))
      return {copy, *error};
  }
  qCInfo(LOG_RULES).noquote() << "Rule" << name << "cloned as" << copy;
  return {copy, {}};
}

void AlertRuleStore::remove(const QString& name) {
  const QString base = manager_->get_configuration_alert_fullname(name);
  // The template suffixes are spelled out here and must match template_suffix(). Each name is
  // reported as deleted without checking that the file exists.
  for (const QString& suffix : {QString(), QStringLiteral(".beg"), QStringLiteral(".con"),
                                QStringLiteral(".end"), QStringLiteral(".json")})
    manager_->local_file_deleted(base + suffix);
  qCInfo(LOG_RULES).noquote() << "Rule" << name << "deleted";
}

QStringList AlertRuleStore::rule_names() const {
  QStringList names;
  const QString suffix = QStringLiteral(".json");
  QStringList files = manager_->get_configuration_alerts_all_names();
  // Sorted as text with the suffix still on: "A-10.json", "A-2.json", "A.json", because "-" sorts
  // before ".". Numbered names therefore come before their base name.
  files.sort();
  for (const QString& file : files) {
    if (!file.endsWith(suffix)) continue;
    const QString name = file.chopped(suffix.size());
    QString error;
    // The document is parsed just to see that it can be, so callers get no names of unreadable
    // rules; the reason goes to the log.
    if (read(name, &error)) {
      names << name;
    } else {
      qCWarning(LOG_RULES).noquote() << "Rule" << name << "left out:" << error;
    }
  }
  return names;
}

std::optional<AlertRuleDocument> AlertRuleStore::read(const QString& name, QString* error) const {
  auto* document = manager_->get_text_configuration(json_name(name));
  if (!document) {
    if (error) *error = QStringLiteral("no document %1").arg(json_name(name));
    return std::nullopt;
  }
  return AlertRuleDocument::parse(document->data().toUtf8(), error);
}

void AlertRuleStore::write(const QString& name, const AlertRuleDocument& document,
                           QObject* origin) {
  auto* text = manager_->get_text_configuration(json_name(name));
  // A rule without a document is left alone and the caller is not told; this changes existing
  // rules and never creates one.
  if (!text) return;
  // The data is set before the notice, so whoever reacts to it finds the new text.
  text->set_data(QString::fromUtf8(document.to_text()));
  text->notify_changed(QString(), origin);
}

// The suffix is passed without a dot, unlike in create() and clone(), which build the file name
// themselves.
QString AlertRuleStore::template_name(const QString& name, TemplateKind kind) const {
  return manager_->get_configuration_alert_template_name(name, template_suffix(kind));
}

QString AlertRuleStore::template_text(const QString& name, TemplateKind kind) const {
  auto* text = manager_->get_text_configuration(template_name(name, kind));
  // A missing template reads as empty text, just like a template that is empty.
  return text ? text->data() : QString();
}

void AlertRuleStore::set_template_text(const QString& name, TemplateKind kind, const QString& text,
                                       QObject* origin) {
  auto* document = manager_->get_text_configuration(template_name(name, kind));
  // As in write(), a missing template is not created, and the new text is dropped.
  if (!document) return;
  document->set_data(text);
  document->notify_changed(QString(), origin);
}

}  // namespace corvexa::eventbus
