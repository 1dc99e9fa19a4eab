/*
 * Ties a control to one option, a property within a section of a named configuration, in both
 * directions. The manager's signals lead to reload_ui, which has show_value put the document's
 * value on screen; store writes a new value back and notifies the change with itself as origin, so
 * that on_config_changed can skip the echo. Stored text that cannot be shown stays in the
 * document, and the editor is in an invalid state until a later show or store succeeds.
 */
#include "config/bound_editor.h"

#include "config/config_error.h"
#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "config/raw_config_parser_notifable.h"
#include "core/logging.h"

namespace corvexa::config {

BoundEditor::BoundEditor(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
                         const QString& section, const QString& prop, const QVariant& fallback)
    : QWidget(parent),
      manager_(manager),
      my_config_(config_name),
      section_(section),
      prop_(prop),
      fallback_(fallback) {
  if (manager) {
    connect(manager, &ConfigurationManager::configuration_changed, this,
            &BoundEditor::on_config_changed);
    connect(manager, &ConfigurationManager::configuration_file_loaded, this,
            &BoundEditor::on_config_loaded);
  }
}

void BoundEditor::stop() {
  disconnect_signals(manager_.data(), &ConfigurationManager::configuration_changed, this,
                     &BoundEditor::on_config_changed);
  disconnect_signals(manager_.data(), &ConfigurationManager::configuration_file_loaded, this,
                     &BoundEditor::on_config_loaded);
}

RawConfigParserNotifable* BoundEditor::document() const {
  // Null once deletion is pending or the manager is gone, so callers test the result before each
  // use.
  if (waiting_to_delete_ || !manager_) return nullptr;
  return manager_->get_configuration(my_config_);
}

void BoundEditor::reload_ui() {
  RawConfigParserNotifable* doc = document();
  if (!doc) return;
  try {
    // A missing section is added before showing; the default section is exempt.
    if (section_ != QLatin1String(DEFAULT_SECTION) && !doc->has_section(section_))
      doc->add_section(section_);
    show_value(*doc);
    // Reached only when show_value did not throw.
    leave_invalid_state();
  } catch (const ConfigError& error) {
    // Only a Value error means text that cannot be shown; other kinds are logged and leave the
    // invalid state as it was.
    if (error.kind() != ConfigError::Kind::Value) {
      qCWarning(LOG_APP).noquote()
          << "cannot show" << my_config_ << section_ << prop_ << ":" << error.message();
      return;
    }
    enter_invalid_state(doc->get(section_, prop_, QString()), error.message());
  } catch (const std::exception& error) {
    qCWarning(LOG_APP).noquote() << "cannot show" << my_config_ << section_ << prop_ << ":"
                                 << error.what();
  }
}

void BoundEditor::enter_invalid_state(const QString& text, const QString& reason) {
  qCWarning(LOG_APP).noquote() << QStringLiteral(
                                      "%1 [%2] %3: the stored text \"%4\" cannot be shown (%5); "
                                      "it is kept until a value is set")
                                      .arg(my_config_, section_, prop_, text, reason);
  invalid_value_ = text;
  setProperty("invalid_value", true);
  show_invalid_value(text);
}

void BoundEditor::leave_invalid_state() {
  // Without this guard, each successful reload would run clear_invalid_value, which blanks
  // whatever tooltip is there.
  if (!invalid_value_) return;
  invalid_value_.reset();
  setProperty("invalid_value", false);
  clear_invalid_value();
}

QString BoundEditor::invalid_value_text(const QString& text) {
  return tr("invalid value \"%1\"").arg(text);
}

void BoundEditor::show_invalid_value(const QString& text) {
  setToolTip(tr("The file holds \"%1\", which this control cannot show. It is kept as it is "
                "until you set a value here.")
                 .arg(text));
}

void BoundEditor::clear_invalid_value() { setToolTip(QString()); }

bool BoundEditor::store(const QVariant& value, bool quiet) {
  RawConfigParserNotifable* doc = document();
  if (!doc) return false;
  try {
    write_value(*doc, value);
  } catch (const std::exception& error) {
    // quiet silences only the log; the caller still gets false, and the invalid state stays and no
    // change is notified.
    if (!quiet)
      qCWarning(LOG_APP) << "cannot store" << my_config_ << section_ << prop_ << error.what();
    return false;
  }
  // The user set a value: the text that could not be shown is gone.
  leave_invalid_state();
  doc->notify_changed(section_, this);
  return true;
}

void BoundEditor::write_value(RawConfigParserNotifable& document, const QVariant& value) const {
  RawConfigParserNotifable* doc = &document;
  // The variant's type picks the overload: an int 5 is passed as a long long, a string or any
  // unlisted type as its text.
  switch (value.typeId()) {
    case QMetaType::Bool: doc->set(section_, prop_, value.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: doc->set(section_, prop_, value.toLongLong()); break;
    case QMetaType::Float:
    case QMetaType::Double: doc->set(section_, prop_, value.toDouble()); break;
    default: doc->set(section_, prop_, value.toString()); break;
  }
}

void BoundEditor::announce() {
  if (RawConfigParserNotifable* doc = document()) doc->notify_changed(section_, this);
}

void BoundEditor::on_config_loaded(const QString& name) {
  if (!waiting_to_delete_ && name == my_config_) reload_ui();
}

void BoundEditor::on_config_changed(const QString& name, const QString& section, QObject* origin) {
  if (origin == this || waiting_to_delete_) return;
  // A change to another property of the same section reloads too, since the signal names only the
  // section.
  if (name == my_config_ && section == section_) reload_ui();
}

}  // namespace corvexa::config
