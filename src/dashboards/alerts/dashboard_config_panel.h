#pragma once
// The configuration drop-down of an alerts dashboard: its name, the
// notification sound (on/off, which, how loud, with a preview), the devices
// and categories it shows, and "Save" / "Save as new dashboard".
// Event-loop thread only.

#include <QWidget>

#include "dashboards/alerts/alerts_dashboard_options.h"
#include "dashboards/alerts/dashboard_settings.h"
#include "shell/app_services.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace corvexa::eventbus {
class AlertTypesSelectionWidget;
}

namespace corvexa::dashboards {

class DashboardManager;
class DevicesSelectionTree;
class NotificationSoundPlayer;

class DashboardConfigPanel : public QWidget {
  Q_OBJECT
public:
  DashboardConfigPanel(const shell::AppServices& services, DashboardManager* manager,
                       NotificationSoundPlayer* sound, const AlertsDashboardOptions& options,
                       QWidget* parent = nullptr);

  // Fills every field from the dashboard's configuration.
  void load();
  // What the fields say now.
  DashboardSettings settings() const;
  // Writes the fields into this dashboard's configuration and announces it.
  void save();
  // Makes a new dashboard with these fields (not opened); returns its id.
  QString save_as_new();

  QLineEdit* name_edit() const { return name_; }
  QGroupBox* sound_group() const { return sound_group_; }
  QComboBox* sound_selector() const { return sound_selector_; }
  QPushButton* sound_button() const { return sound_button_; }
  QSlider* volume_slider() const { return volume_; }
  DevicesSelectionTree* devices_tree() const { return devices_; }
  eventbus::AlertTypesSelectionWidget* alert_types() const { return alert_types_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* save_as_new_button() const { return save_as_new_; }

private:
  QWidget* build_sound_group();
  QWidget* build_selection();
  QWidget* build_buttons();
  void play_chosen();
  void toggle_preview();
  void show_playing(bool playing);

  shell::AppServices services_;
  DashboardManager* manager_;
  NotificationSoundPlayer* sound_;
  AlertsDashboardOptions options_;
  QLineEdit* name_ = nullptr;
  QGroupBox* sound_group_ = nullptr;
  QComboBox* sound_selector_ = nullptr;
  QPushButton* sound_button_ = nullptr;
  QSlider* volume_ = nullptr;
  DevicesSelectionTree* devices_ = nullptr;
  eventbus::AlertTypesSelectionWidget* alert_types_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* save_as_new_ = nullptr;
  QString loaded_sound_name_;
  bool loading_ = false;
};

}  // namespace corvexa::dashboards
