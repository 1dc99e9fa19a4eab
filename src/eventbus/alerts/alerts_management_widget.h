#pragma once
// "Situation analysis", the first tab of a device's event-bus window: the
// device's alert rules listed, created, cloned and deleted, and the selected
// rule's settings, templates and (in expert mode) tester in the tabs beside.
// It edits the event-bus window's configuration manager cache only; the
// window decides about saving. Event-loop thread only.

#include <QWidget>

#include "eventbus/alerts/alerts_management_options.h"
#include "eventbus/rules/alert_rule_store.h"

class QTabWidget;

namespace corvexa::eventbus {

class AlertListModel;
class AlertListPanel;
class AlertSettingsTab;
class AlertTemplateTab;
class AlertTesterTab;

class AlertsManagementWidget : public QWidget {
  Q_OBJECT
public:
  AlertsManagementWidget(config::ConfigurationManager* manager, AlertsManagementOptions options,
                         QWidget* parent = nullptr);

  static QString window_name() { return QStringLiteral("Situation analysis"); }
  static QString icon_name() { return QStringLiteral("error_FILL0_wght400_GRAD0_opsz48.svg"); }

  // Every right tab loads rule N and the settings come to the front.
  void select_alert(const QString& name);
  void tester_selected();
  // Enables the template tabs the mode uses; the settings tab shows the
  // sliders it uses.
  void event_mode_logic(int mode);

  void add_alert();
  void clone_alert();
  void delete_alert();

  AlertListModel* model() const { return model_; }
  AlertListPanel* list() const { return list_; }
  QTabWidget* tabs() const { return tabs_; }
  AlertSettingsTab* settings_tab() const { return settings_; }
  AlertTemplateTab* template_tab(TemplateKind kind) const;
  // Nothing outside expert mode.
  AlertTesterTab* tester_tab() const { return tester_; }

private:
  void build_tabs();
  void select_new_rule_later(const QString& name);
  QString selected_title(const QString& name) const;

  config::ConfigurationManager* manager_;
  AlertsManagementOptions options_;
  AlertRuleStore store_;
  AlertListModel* model_ = nullptr;
  AlertListPanel* list_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  AlertSettingsTab* settings_ = nullptr;
  AlertTemplateTab* templates_[3] = {};
  AlertTesterTab* tester_ = nullptr;
};

}  // namespace corvexa::eventbus
