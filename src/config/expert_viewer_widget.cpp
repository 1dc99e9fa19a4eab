/*
 * Shows one of the manager's cached documents at a time and switches between viewing and editing
 * it. The list and the manager's signals lead to show_config(), which fetches the document, fills
 * the editor and records in shown_as_text_ how the document is held; apply_text() needs that flag
 * to choose the loader for edited text. While edit_mode_ is set show_config() returns at once, so
 * a reload does not overwrite the user's text, and edit mode has to be left before a document is
 * shown again.
 */
#include "config/expert_viewer_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/config_error.h"
#include "config/config_text_editor.h"
#include "config/configuration_manager.h"
#include "config/highlighting.h"
#include "config/raw_config_parser_notifable.h"
#include "config/text_config_notifable.h"

namespace corvexa::config {

ExpertViewerWidget::ExpertViewerWidget(ConfigurationManager* configuration_manager, QWidget* parent)
    : QWidget(parent),
      manager_(configuration_manager),
      configs_list_(new QComboBox(this)),
      changes_label_(new QLabel(this)),
      edit_button_(new QPushButton(tr("Start editing"), this)),
      revert_button_(new QPushButton(tr("Revert changes"), this)),
      error_label_(new QLabel(this)),
      editor_(new ConfigTextEditor(this)) {
  auto* top = new QHBoxLayout;
  top->addWidget(configs_list_, 1);
  top->addWidget(changes_label_);
  top->addWidget(edit_button_);
  top->addWidget(revert_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(error_label_);
  layout->addWidget(editor_, 1);

  configs_list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  revert_button_->hide();
  error_label_->hide();
  error_label_->setWordWrap(true);
  error_label_->setStyleSheet(QStringLiteral("color: red;"));
  editor_->setReadOnly(true);

  // `activated` comes from the user's choice alone, so setting the index in code does not lead
  // back into show_config().
  connect(configs_list_, &QComboBox::activated, this, &ExpertViewerWidget::on_list_activated);
  connect(edit_button_, &QPushButton::clicked, this, &ExpertViewerWidget::on_edit_clicked);
  connect(revert_button_, &QPushButton::clicked, this, &ExpertViewerWidget::revert_changes);
  if (manager_) {
    connect(manager_, &ConfigurationManager::configuration_file_loaded, this,
            &ExpertViewerWidget::on_configuration_file_loaded);
    connect(manager_, &ConfigurationManager::configuration_changed, this,
            &ExpertViewerWidget::on_configuration_changed);
    connect(manager_, &ConfigurationManager::configuration_file_deleted, this,
            &ExpertViewerWidget::on_configuration_file_deleted);
  }
  reload_configs();
}

bool ExpertViewerWidget::is_text_kind(const QString& name) {
  const Highlighting kind = highlighting_for_name(name);
  return kind == Highlighting::JSON || kind == Highlighting::TEMPLATE;
}

void ExpertViewerWidget::reload_configs() {
  // Rows and loaded_configs_ share one order, which on_list_activated() needs to turn a row into a
  // name.
  loaded_configs_ = manager_ ? manager_->cached_names() : QStringList();
  const QSignalBlocker blocker(configs_list_);
  configs_list_->clear();
  configs_list_->addItems(loaded_configs_);
  // Filling an empty combo box selects its first row, so the index is set again. A selection that
  // is no longer cached, or none at all, gives -1 and leaves the box blank.
  configs_list_->setCurrentIndex(int(loaded_configs_.indexOf(selected_config_)));
}

void ExpertViewerWidget::on_list_activated(int index) {
  if (index < 0 || index >= loaded_configs_.size()) return;
  show_config(loaded_configs_.at(index));
}

void ExpertViewerWidget::show_config(const QString& name) {
  if (edit_mode_ || !manager_) return;
  selected_config_ = name;
  {
    const QSignalBlocker blocker(configs_list_);
    configs_list_->setCurrentIndex(int(loaded_configs_.indexOf(name)));
  }
  // An INI name may come as text: cached so by its window, or standing in
  // for a file that breaks the INI rules.
  ConfigDocument* document = is_text_kind(name) ? manager_->get_text_configuration(name)
                                                : manager_->get_ini_or_stand_in(name);
  // Judged by the object received, not by the name: an INI name held as text sets the flag too,
  // and apply_text() then has to treat it as text.
  shown_as_text_ = qobject_cast<TextConfigNotifable*>(document) != nullptr;
  editor_->set_highlighting(highlighting_for_name(name));
  editor_->show_text(document ? document->to_string(false) : QString());
  changes_label_->setText(document ? tr("Changes: %1").arg(document->changes()) : QString());
  show_ini_error(name);
}

void ExpertViewerWidget::show_ini_error(const QString& name) {
  // Only a stand-in: a window may hold other files as text on purpose.
  const std::optional<bool> edited = manager_->ini_stand_in_edited(name);
  const std::optional<QString> error = edited ? manager_->ini_error(name) : std::nullopt;
  if (!error) {
    error_label_->hide();
    return;
  }
  error_label_->setText(*edited ? tr("This text is not valid INI: %1. It is sent to the device as "
                                     "it is.")
                                      .arg(*error)
                                : tr("This file is not valid INI, so it is shown as text: %1. "
                                     "Correct it here: it is sent to the device only once you "
                                     "applied edited text.")
                                      .arg(*error));
  error_label_->show();
}

// Changes the flag and the controls together but not the text. The list is locked during editing,
// so the selection that apply_text() writes to stays the one the user sees.
void ExpertViewerWidget::set_edit_mode(bool flag) {
  edit_mode_ = flag;
  edit_button_->setText(flag ? tr("Apply changes") : tr("Start editing"));
  editor_->setReadOnly(!flag);
  configs_list_->setEnabled(!flag);
  revert_button_->setVisible(flag);
  if (!flag) error_label_->hide();
}

// One button starts and applies, depending on the mode; with nothing selected a click has no
// effect.
void ExpertViewerWidget::on_edit_clicked() {
  if (edit_mode_)
    apply_changes();
  else if (!selected_config_.isEmpty())
    set_edit_mode(true);
}

void ExpertViewerWidget::apply_changes() {
  if (!manager_) return;
  const QString text = editor_->text();
  try {
    // Edit mode stays on during the load, so a manager signal arriving meanwhile leaves the editor
    // alone, and a failure finds the user's text still there.
    apply_text(text);
  } catch (const std::exception& error) {
    // Text that is not INI, or a part of the window that failed to take the
    // new document: the manager left the cached one in place everywhere. The
    // user stays in the edited text to correct it, or reverts.
    const auto* config_error = dynamic_cast<const ConfigError*>(&error);
    // A ConfigError carries its own message; other exceptions offer only what(), read as UTF-8.
    error_label_->setText(
        tr("The text cannot be applied: %1")
            .arg(config_error ? config_error->message() : QString::fromUtf8(error.what())));
    error_label_->show();
    return;
  }
  set_edit_mode(false);
  // Works only because edit mode is already off. It replaces the typed text with the manager's
  // rendering and updates the change count.
  show_config(selected_config_);
}

void ExpertViewerWidget::apply_text(const QString& text) {
  if (!shown_as_text_) {
    manager_->load_configuration_from_str(selected_config_, text);
    return;
  }
  if (manager_->is_ini_stand_in(selected_config_) && is_ini(text)) {
    // Mended: from now on the controls bound to the file can show it.
    manager_->load_configuration_from_str(selected_config_, text);
    return;
  }
  // A stand-in whose text still breaks the rules is kept as the user wrote
  // it, and goes to the device that way.
  manager_->load_text_configuration_from_str(selected_config_, text);
}

// Parses into a throwaway document, so the cached one is not touched by the trial. Only a
// ConfigError means "not INI"; another exception travels on to apply_changes(), which reports it.
bool ExpertViewerWidget::is_ini(const QString& text) {
  RawConfigParserNotifable probe(QStringLiteral("probe"));
  try {
    probe.read_string(text);
  } catch (const ConfigError&) {
    return false;
  }
  return true;
}

// No undo is needed: typed text reaches the cache only through a successful apply, so showing the
// cached document again is enough.
void ExpertViewerWidget::revert_changes() {
  set_edit_mode(false);
  show_config(selected_config_);
}

void ExpertViewerWidget::refresh_if_selected(const QString& name) {
  // An unknown name means the cache has grown; the list is rebuilt first so that show_config() can
  // find the row.
  if (!loaded_configs_.contains(name)) reload_configs();
  if (name == selected_config_ && !edit_mode_) show_config(name);
}

void ExpertViewerWidget::on_configuration_file_loaded(const QString& name) {
  refresh_if_selected(name);
}

// Section and origin are ignored: a single changed value redraws the whole text and the change
// count.
void ExpertViewerWidget::on_configuration_changed(const QString& name, const QString&, QObject*) {
  refresh_if_selected(name);
}

void ExpertViewerWidget::on_configuration_file_deleted(const QString& name) {
  if (loaded_configs_.contains(name)) reload_configs();
  // Unlike a reload, a deletion is not held back by edit mode: editing ends and the typed text is
  // dropped.
  if (name == selected_config_) clear_selection();
}

void ExpertViewerWidget::clear_selection() {
  selected_config_.clear();
  // Also hides the error label, so no message about the deleted document stays behind.
  set_edit_mode(false);
  configs_list_->setCurrentIndex(-1);
  editor_->clear();
  changes_label_->clear();
}

void ExpertViewerWidget::stop() {
  // The QPointer turns null when the manager is destroyed, and Qt has dropped the connections by
  // then.
  if (!manager_) return;
  disconnect(manager_, &ConfigurationManager::configuration_file_loaded, this,
             &ExpertViewerWidget::on_configuration_file_loaded);
  disconnect(manager_, &ConfigurationManager::configuration_changed, this,
             &ExpertViewerWidget::on_configuration_changed);
}

}  // namespace corvexa::config
