#pragma once
// "Test alert" (expert mode): sample event messages, shipped and the user's
// own, run against the selected rule's condition and its three templates.
// The tester never writes rule files. Event-loop thread only.

#include <QWidget>

#include "eventbus/alerts/alerts_management_options.h"
#include "eventbus/rules/alert_rule_store.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace corvexa::eventbus {

class AlertCodeEditor;

class AlertTesterTab : public QWidget {
  Q_OBJECT
public:
  AlertTesterTab(config::ConfigurationManager* manager, const AlertsManagementOptions& options,
                 QWidget* parent = nullptr);

  void select_alert(const QString& name);
  void clear();
  void run();
  void save_as_new();
  void delete_sample();
  // Shipped samples first, then the user's, each in listing order.
  void refresh_samples(const QString& select_path = {});

  QString rule_output() const;
  QString template_output(TemplateKind kind) const;
  void set_sample_text(const QString& text);

private:
  void show_sample(int index);
  bool is_user_sample(const QString& path) const;
  QString shipped_folder() const;

  config::ConfigurationManager* manager_;
  const AlertsManagementOptions& options_;
  AlertRuleStore store_;
  QString current_name_;

  QLineEdit* title_ = nullptr;
  QComboBox* samples_ = nullptr;
  AlertCodeEditor* editor_ = nullptr;
  QPushButton* delete_button_ = nullptr;
  QPushButton* run_button_ = nullptr;
  QLineEdit* rule_output_ = nullptr;
  QTextEdit* template_outputs_[3] = {};
};

}  // namespace corvexa::eventbus
