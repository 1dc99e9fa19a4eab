#pragma once
// The head of an alerts dashboard (128 pixels): its name, the status button
// whose text is the overall status and whose drop-down lists the devices'
// states, and the configuration button with the configuration panel. Both
// buttons carry the `status` property ("ok", "warning", "error") the style
// sheets colour them by.
// Event-loop thread only.

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace corvexa::dashboards {

class DeviceStatusTable;
class DashboardConfigPanel;

class AlertsDashboardHeader : public QWidget {
  Q_OBJECT
public:
  static constexpr int HEIGHT = 128;

  // Takes both widgets into its drop-downs.
  AlertsDashboardHeader(const QString& name, DeviceStatusTable* status_table,
                        DashboardConfigPanel* config_panel, QWidget* parent = nullptr);

  void set_name(const QString& name);
  void set_status(const QString& state, const QString& message);
  // Closes and disconnects the drop-downs.
  void stop();

  QLabel* name_label() const { return name_; }
  QToolButton* status_button() const { return status_button_; }
  QToolButton* config_button() const { return config_button_; }
  QMenu* status_menu() const { return status_menu_; }
  QMenu* config_menu() const { return config_menu_; }

private:
  QToolButton* drop_down_button(QWidget* content, QMenu** menu);

  QLabel* name_;
  QToolButton* status_button_;
  QToolButton* config_button_;
  QMenu* status_menu_ = nullptr;
  QMenu* config_menu_ = nullptr;
};

}  // namespace corvexa::dashboards
