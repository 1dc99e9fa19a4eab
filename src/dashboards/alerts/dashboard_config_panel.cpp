/*
 * Builds the form for editing a dashboard's name, sound, devices and alert types, and moves values
 * between it and the configuration document. load() fills the fields from the document and
 * settings() collects them; save() writes them back and notifies, while save_as_new() writes them
 * to a newly created dashboard. Edits stay in the widgets until one of those two runs, and load()
 * overwrites them.
 */
#include "dashboards/alerts/dashboard_config_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/raw_config_parser_notifable.h"
#include "dashboards/alerts/devices_selection_tree.h"
#include "dashboards/alerts/notification_sound_player.h"
#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/notification_sounds.h"
#include "eventbus/channels/alert_types_selection_widget.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

namespace {

constexpr const char* PLAY_ICON = "play_arrow_FILL0_wght400_GRAD0_opsz48.svg";
constexpr const char* PAUSE_ICON = "pause_FILL0_wght400_GRAD0_opsz48.svg";
constexpr int PANEL_MINIMUM_WIDTH = 420;
constexpr int PANEL_MINIMUM_HEIGHT = 520;

QLabel* section_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

DashboardConfigPanel::DashboardConfigPanel(const shell::AppServices& services,
                                           DashboardManager* manager,
                                           NotificationSoundPlayer* sound,
                                           const AlertsDashboardOptions& options, QWidget* parent)
    : QWidget(parent), services_(services), manager_(manager), sound_(sound), options_(options) {
  setMinimumSize(PANEL_MINIMUM_WIDTH, PANEL_MINIMUM_HEIGHT);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(section_label(tr("Dashboard name"), this));
  name_ = new QLineEdit(this);
  layout->addWidget(name_);
  layout->addWidget(build_sound_group());
  layout->addWidget(section_label(tr("Select data displayed in this dashboard"), this));
  layout->addWidget(build_selection(), 1);
  layout->addWidget(build_buttons());
  // The same player sounds the dashboard's notifications, so the button shows the pause icon for
  // those too.
  connect(sound_, &NotificationSoundPlayer::playing_changed, this,
          &DashboardConfigPanel::show_playing);
  // Comes last because load() writes to widgets that the build methods above create.
  load();
}

QWidget* DashboardConfigPanel::build_sound_group() {
  sound_group_ = new QGroupBox(tr("Play notification sound on new alert?"), this);
  // Unticking the group disables the controls inside it, so the operator can change sound and
  // volume only while notifications are on.
  sound_group_->setCheckable(true);
  auto* form = new QFormLayout(sound_group_);
  auto* sound_row = new QWidget(sound_group_);
  auto* row_layout = new QHBoxLayout(sound_row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  sound_selector_ = new QComboBox(sound_row);
  sound_selector_->addItems(notification_sounds().keys());  // sorted by name
  sound_button_ = new QPushButton(sound_row);
  sound_button_->setIcon(get_stylable_icon(PLAY_ICON));
  sound_button_->setToolTip(tr("Play/Pause"));
  row_layout->addWidget(sound_selector_, 1);
  row_layout->addWidget(sound_button_);
  form->addRow(section_label(tr("Notification sound"), sound_group_), sound_row);
  volume_ = new QSlider(Qt::Horizontal, sound_group_);
  volume_->setRange(0, 100);
  form->addRow(section_label(tr("Volume"), sound_group_), volume_);
  // Connected after addItems(), which selects the first entry and would otherwise start playing
  // it. While load() sets the selector, loading_ keeps it silent; a change by the operator plays
  // the new sound at once.
  connect(sound_selector_, &QComboBox::currentTextChanged, this, [this] {
    if (!loading_) play_chosen();
  });
  connect(sound_button_, &QPushButton::clicked, this, &DashboardConfigPanel::toggle_preview);
  return sound_group_;
}

QWidget* DashboardConfigPanel::build_selection() {
  auto* tabs = new QTabWidget(this);
  devices_ = new DevicesSelectionTree(services_, tabs);
  alert_types_ = new eventbus::AlertTypesSelectionWidget(tabs);
  tabs->addTab(devices_, tr("Devices"));
  tabs->addTab(alert_types_, tr("Alert types"));
  return tabs;
}

QWidget* DashboardConfigPanel::build_buttons() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  save_as_new_ = new QPushButton(tr("Save as new dashboard"), row);
  save_ = new QPushButton(tr("Save"), row);
  layout->addWidget(save_as_new_);
  layout->addStretch(1);
  layout->addWidget(save_);
  connect(save_, &QPushButton::clicked, this, &DashboardConfigPanel::save);
  connect(save_as_new_, &QPushButton::clicked, this, [this] { save_as_new(); });
  return row;
}

void DashboardConfigPanel::load() {
  config::RawConfigParserNotifable* document = manager_->get_configuration();
  // Without a document the fields keep what they show.
  if (!document) return;
  const DashboardSettings settings = read_dashboard_settings(*document);
  loading_ = true;
  devices_->rebuild();
  // Ticking comes after rebuild(), so the ticks are set on the rebuilt tree.
  devices_->set_ticked_serials(settings.devices);
  alert_types_->set_text(settings.alert_types);
  name_->setText(settings.name);
  sound_group_->setChecked(settings.sound_on);
  loaded_sound_name_ = settings.sound_name;
  const int sound = sound_selector_->findText(settings.sound_name);
  // findText() gives -1 for a name that is not in the list. Then the default sound is chosen, and
  // a later save stores that name. If the default is missing too, the index becomes -1 and
  // settings() returns loaded_sound_name_ unchanged.
  sound_selector_->setCurrentIndex(
      sound >= 0 ? sound : sound_selector_->findText(DEFAULT_NOTIFICATION_SOUND));
  volume_->setValue(settings.volume);
  loading_ = false;
}

DashboardSettings DashboardConfigPanel::settings() const {
  DashboardSettings settings;
  // Outer spaces are dropped: " Gate " is stored as "Gate".
  settings.name = name_->text().trimmed();
  settings.devices = devices_->ticked_serials();
  settings.alert_types = alert_types_->text();
  settings.sound_on = sound_group_->isChecked();
  // Without installed sounds the selector is empty: the configured name stays.
  settings.sound_name =
      sound_selector_->currentIndex() >= 0 ? sound_selector_->currentText() : loaded_sound_name_;
  settings.volume = volume_->value();
  return settings;
}

void DashboardConfigPanel::save() {
  config::RawConfigParserNotifable* document = manager_->get_configuration();
  if (!document) return;
  // The values are copied before notifying, since a configuration change makes the window call
  // load(), which refills the fields. The document is written first so that listeners read the new
  // values.
  const DashboardSettings values = settings();
  write_dashboard_settings(*document, values);
  document->notify_changed(QString::fromLatin1(config::DEFAULT_SECTION), this);
  // The default box is modal, so save() returns only after the operator has closed it; the
  // configuration is written by then.
  options_.dialogs.information(this, tr("Information"),
                               tr("Configuration saved for dashboard: ") + values.name);
}

// The new dashboard takes the unsaved edits and this one keeps its stored values. Renaming "North"
// to "South" and pressing the button creates "South" with the edited fields, and the panel goes
// back to "North".
QString DashboardConfigPanel::save_as_new() {
  const DashboardSettings values = settings();
  const QString type = manager_->dashboard_type();
  const QString instance = DashboardManager::create_new_dashboard_instance(type, values.name);
  // The new dashboard's own manager writes its file the way every dashboard
  // file is written and tells the main window that dashboards changed, so
  // the tree lists it.
  DashboardManager new_dashboard(type, instance);
  if (config::RawConfigParserNotifable* document = new_dashboard.get_configuration()) {
    write_dashboard_settings(*document, values);
    document->notify_changed(QString::fromLatin1(config::DEFAULT_SECTION), this);
  } else {
    // With no document no settings are written, but the change is still announced and the new
    // instance returned.
    DashboardManager::global_notify_dashboard_changed(type, instance);
  }
  // The fields went into the new dashboard; this one's come back.
  load();
  options_.dialogs.information(this, tr("Information"),
                               tr("New dashboard created: ") + values.name);
  return instance;
}

// Uses the fields as they stand, saved or not, so the operator can hear a sound and volume before
// storing them.
void DashboardConfigPanel::play_chosen() {
  sound_->play(sound_path(sound_selector_->currentText()), volume_->value());
}

void DashboardConfigPanel::toggle_preview() {
  // Pausing acts on whatever the shared player is playing, a notification included. Otherwise the
  // selector's current choice is played.
  if (sound_->is_playing())
    sound_->pause();
  else
    play_chosen();
}

void DashboardConfigPanel::show_playing(bool playing) {
  sound_button_->setIcon(get_stylable_icon(playing ? PAUSE_ICON : PLAY_ICON));
}

}  // namespace corvexa::dashboards
