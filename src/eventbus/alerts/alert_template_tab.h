#pragma once
// One of the three message-template tabs of the alerts window: the rule's
// template of one kind (begin, continue or end) and the message type its
// alerts carry. The text is written into the cached template when editing
// finishes; the message type into the stored document at once.
// Event-loop thread only.

#include <QWidget>

#include "eventbus/alerts/alerts_management_options.h"
#include "eventbus/rules/alert_rule_store.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace corvexa::eventbus {

class AlertCodeEditor;

class AlertTemplateTab : public QWidget {
  Q_OBJECT
public:
  AlertTemplateTab(TemplateKind kind, config::ConfigurationManager* manager,
                   const AlertsManagementOptions& options, QWidget* parent = nullptr);

  void select_alert(const QString& name);
  void clear();
  void set_template_placeholder();
  // Writes the editor's text into the cached template.
  void write_template();

  TemplateKind kind() const { return kind_; }
  const QString& current_name() const { return current_name_; }
  static QString title_of(TemplateKind kind);

Q_SIGNALS:
  void test_requested();

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  void refresh_document();
  void choose_message_type(int index);
  void show_warning(const QString& type);
  void on_changed(const QString& path, QObject* origin);

  TemplateKind kind_;
  config::ConfigurationManager* manager_;
  AlertRuleStore store_;
  QString current_name_;
  QString template_name_;

  QLineEdit* title_ = nullptr;
  QComboBox* message_type_ = nullptr;
  QLabel* warning_ = nullptr;
  AlertCodeEditor* editor_ = nullptr;
};

}  // namespace corvexa::eventbus
