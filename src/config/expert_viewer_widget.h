#pragma once
// The expert editor: every document a configuration window has cached, shown
// as the text that would be uploaded, and replaced by edited text on request
// so that every control bound to it reloads. A file that breaks the INI rules
// is shown as text with its parse error, to be corrected here.
//
// Event-loop thread only. The manager belongs to the window and outlives
// this widget's subscription (the window calls stop() first).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace corvexa::config {

class ConfigurationManager;
class ConfigTextEditor;

class ExpertViewerWidget : public QWidget {
  Q_OBJECT
public:
  explicit ExpertViewerWidget(ConfigurationManager* configuration_manager,
                              QWidget* parent = nullptr);

  // Rebuilds the list from the manager's cache, keeping the selection.
  void reload_configs();
  // Selects and shows a cached document (nothing while editing).
  void show_config(const QString& name);
  void set_edit_mode(bool flag);
  void stop();

  const QStringList& loaded_configs() const { return loaded_configs_; }
  const QString& selected_config() const { return selected_config_; }
  bool edit_mode() const { return edit_mode_; }
  ConfigTextEditor* editor() const { return editor_; }
  QComboBox* configs_list() const { return configs_list_; }
  QLabel* changes_label() const { return changes_label_; }
  QLabel* error_label() const { return error_label_; }
  QPushButton* edit_button() const { return edit_button_; }
  QPushButton* revert_button() const { return revert_button_; }

public Q_SLOTS:
  void on_configuration_file_loaded(const QString& name);
  void on_configuration_changed(const QString& name, const QString& section, QObject* origin);
  void on_configuration_file_deleted(const QString& name);

private:
  void on_list_activated(int index);
  void on_edit_clicked();
  void apply_changes();
  // Throws what the manager throws; nothing is changed then.
  void apply_text(const QString& text);
  static bool is_ini(const QString& text);
  // Shows why the shown text of an INI name is not INI, or hides the label.
  void show_ini_error(const QString& name);
  void revert_changes();
  void refresh_if_selected(const QString& name);
  void clear_selection();
  // Documents written as text (rules and templates); the rest are INI.
  static bool is_text_kind(const QString& name);

  QPointer<ConfigurationManager> manager_;
  QStringList loaded_configs_;
  QString selected_config_;
  bool edit_mode_ = false;
  bool shown_as_text_ = false;  // the shown document is a text document

  QComboBox* configs_list_;
  QLabel* changes_label_;
  QPushButton* edit_button_;
  QPushButton* revert_button_;
  QLabel* error_label_;
  ConfigTextEditor* editor_;
};

}  // namespace corvexa::config
