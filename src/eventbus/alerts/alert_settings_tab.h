#pragma once
// "Alert settings": one rule's document as a basic or an expert form. Every
// finished edit rewrites the document in its fixed key order; input that
// cannot be written (a rule that is not JSON, a frequency or timeout that is
// not a whole number) is refused and the stored document stays as it was.
// Event-loop thread only.

#include <QJsonObject>
#include <QWidget>
#include <optional>

#include "eventbus/alerts/alerts_management_options.h"
#include "eventbus/rules/alert_rule_store.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;

namespace corvexa::shell {
class ToggleSwitch;
}

namespace corvexa::eventbus {

class AlertCodeEditor;

class AlertSettingsTab : public QWidget {
  Q_OBJECT
public:
  AlertSettingsTab(config::ConfigurationManager* manager, const AlertsManagementOptions& options,
                   QWidget* parent = nullptr);

  // Fills the form from rule N; false (the error shown, inputs disabled)
  // when its document cannot be read.
  bool select_alert(const QString& name);
  // Empties the form after its rule was deleted.
  void clear();
  // Shows only the timing sliders the mode uses.
  void show_timing(int mode);
  // Writes the document from the form; false when refused or nothing loaded.
  bool write_document();
  void set_rule_placeholder();

  const QString& current_name() const { return current_name_; }
  bool basic_mode() const { return basic_mode_; }
  QString error_text() const;

Q_SIGNALS:
  void test_requested();
  // A rule was loaded or written with this mode.
  void event_mode_shown(int mode);

private:
  QWidget* make_common();
  QWidget* make_basic_panel();
  QWidget* make_expert_panel();
  QComboBox* make_mode_selector(QWidget* parent, bool large);
  void connect_writes();
  void fill(const AlertRuleDocument& document);
  void fill_category(const QString& key);
  void show_panel(bool basic);
  void set_inputs_enabled(bool enabled);
  void edit_basic_rule();
  void edit_schedule();
  void update_slider_labels();
  // The document the form holds; an error says why it cannot be written.
  std::optional<AlertRuleFields> fields(QString* error) const;
  void on_manager_announced(const QString& path, QObject* origin);

  config::ConfigurationManager* manager_;
  const AlertsManagementOptions& options_;
  AlertRuleStore store_;

  QString current_name_;  // empty while nothing is loaded or while loading
  QString shown_name_;    // the rule the tab shows, readable or not
  bool basic_mode_ = false;
  std::optional<QJsonObject> basic_data_;
  QJsonObject schedule_;
  QString message_types_[3];

  QLabel* error_ = nullptr;
  QLineEdit* title_ = nullptr;
  QPushButton* test_button_ = nullptr;
  shell::ToggleSwitch* enabled_ = nullptr;
  QComboBox* category_ = nullptr;
  QPushButton* schedule_button_ = nullptr;
  QRadioButton* basic_choice_ = nullptr;
  QRadioButton* expert_choice_ = nullptr;
  QStackedWidget* panels_ = nullptr;
  // basic panel
  QPushButton* rule_button_ = nullptr;
  QComboBox* basic_mode_selector_ = nullptr;
  QLabel* frequency_label_ = nullptr;
  QSlider* frequency_slider_ = nullptr;
  QLabel* timeout_label_ = nullptr;
  QSlider* timeout_slider_ = nullptr;
  // expert panel
  QComboBox* topic_ = nullptr;
  AlertCodeEditor* rule_editor_ = nullptr;
  shell::ToggleSwitch* per_pipeline_ = nullptr;
  QComboBox* expert_mode_selector_ = nullptr;
  QLineEdit* frequency_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLineEdit* tags_ = nullptr;
  QLineEdit* file_name_ = nullptr;
};

// The expert topic selector's suggestions, in their order.
QStringList topic_suggestions();

}  // namespace corvexa::eventbus
