/*
 * Edits a copy of the UI settings through combo boxes and switches. The constructor reads the
 * settings first, then builds two tabs whose editors are filled from that copy. Nothing flows back
 * while the user edits: OK collects the editors' values into the copy, saves it and shows the
 * restart notice, whereas Cancel drops the edits. The history lengths are stored in seconds but
 * chosen in minutes or hours, so they are converted both ways.
 */
#include "shell/configuration.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/settings.h"
#include "core/utilities.h"
#include "shell/shell_window.h"
#include "shell/theme.h"
#include "shell/toggle_switch.h"
#include "widgets/fonts.h"

namespace corvexa::shell {

namespace {

constexpr int MIN_SIZE = 500;
constexpr int DIALOG_MARGIN = 2;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int SECONDS_PER_HOUR = 3600;
// 2700 s is 45 minutes and the archive's 86400 s is 24 hours. Both results have to be in the lists
// below, because they are the fallback choices.
constexpr int DEFAULT_LIVE_PREVIEW_SEC = 2700;
constexpr int DEFAULT_ARCH_PREVIEW_SEC = 86400;
const QList<int> LIVE_HISTORY_MINUTES{10, 15, 30, 45, 60, 120};
const QList<int> ARCHIVE_HISTORY_HOURS{3, 6, 12, 24, 48};
const QStringList LOG_LEVELS{"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};
constexpr const char* RESTART_NOTICE =
    "The application must be restarted for some changes to take effect";

// Selects the entry with this text, adding it when the list lacks it so a
// stored value is never silently replaced.
void select_text(QComboBox* box, const QString& text) {
  // The match is exact and case-sensitive, so "info" would be added beside "INFO".
  int index = box->findText(text);
  if (index < 0) {
    box->addItem(text);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

// Offers fixed numbers, each kept as item data so that saving need not parse the label. Unlike
// select_text, it does not add an unlisted number: a stored 25 minutes selects the fallback 45,
// and OK then saves 2700 s. A fallback missing from the list would leave nothing selected and be
// saved as 0.
QComboBox* make_number_choice(const QList<int>& numbers, int selected, int fallback) {
  auto* box = new QComboBox;
  for (int number : numbers) box->addItem(QString::number(number), number);
  int index = box->findData(selected);
  if (index < 0) index = box->findData(fallback);
  box->setCurrentIndex(index);
  return box;
}

// Uses the main window's title so the notice carries the same caption, and the application's
// display name when there is no window or its title is empty.
QString application_title() {
  if (const ShellWindow* window = find_shell_window(); window && !window->windowTitle().isEmpty())
    return window->windowTitle();
  return QApplication::applicationDisplayName();
}

}  // namespace

// The settings copy is initialised before the body runs, which the tab builders rely on.
Configuration::Configuration(QWidget* parent) : QDialog(parent), settings_(get_settings_ui()) {
  setWindowTitle(tr("Settings"));
  setWindowIcon(QIcon(application_path("img/quellon.ico")));
  setMinimumSize(MIN_SIZE, MIN_SIZE);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(DIALOG_MARGIN, DIALOG_MARGIN, DIALOG_MARGIN, DIALOG_MARGIN);
  auto* tabs = new QTabWidget(this);
  tabs->setTabPosition(QTabWidget::West);
  tabs->addTab(build_general_tab(), tr("General settings"));
  tabs->addTab(build_viewers_tab(), tr("Data viewers"));
  layout->addWidget(tabs);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &Configuration::accept);
  // Reject needs no clean-up, because the copy is not changed before OK.
  connect(buttons, &QDialogButtonBox::rejected, this, &Configuration::reject);
  layout->addWidget(buttons);
}

// Reads a setting as text whatever its JSON type, so 10 and "10" both give "10". A missing or null
// value gives the fallback, but a stored empty text is returned as it is.
QString Configuration::setting_text(const char* key, const QString& fallback) const {
  const QJsonValue value = settings_.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull()) return fallback;
  // font_size may be stored as a number or as text.
  return value.toVariant().toString();
}

QWidget* Configuration::build_general_tab() {
  auto* page = new QWidget;
  auto* page_layout = new QVBoxLayout(page);
  auto* group = new QGroupBox(tr("General settings"), page);
  auto* form = new QFormLayout(group);

  theme_ = new QComboBox;
  // The label is translated while the theme's own name is the item data, so lookup and saving do
  // not depend on the language.
  for (const ThemeLabel& entry : THEME_LABELS)
    theme_->addItem(tr(entry.label), QString::fromUtf8(entry.theme));
  const int stored = theme_->findData(setting_text("app_theme", THEME_DARK));
  // An unknown stored theme shows as dark and is replaced by it on OK, since adding it would offer
  // a theme without a label.
  theme_->setCurrentIndex(stored >= 0 ? stored : theme_->findData(QString(THEME_DARK)));
  form->addRow(tr("Theme"), theme_);

  font_style_ = new QComboBox;
  font_size_ = new QComboBox;
  fill_font_styles();
  fill_font_sizes();
  form->addRow(tr("Font size"), font_size_);
  form->addRow(tr("Font style"), font_style_);

  log_ = new QComboBox;
  log_->addItems(LOG_LEVELS);
  select_text(log_, setting_text("log", "INFO"));
  form->addRow(tr("Logging"), log_);

  expert_mode_ = add_switch(form, tr("Expert mode"), "expert_mode");

  page_layout->addWidget(group);
  page_layout->addStretch();
  return page;
}

void Configuration::fill_font_styles() {
  QStringList styles = QFontDatabase::styles(DEFAULT_FONT);
  // Keeps the list usable when the font database does not know the family.
  if (styles.isEmpty()) styles = {"Regular"};
  for (const QString& style : styles) {
    font_style_->addItem(style);
    // The font role draws each entry in its own style, as a preview.
    font_style_->setItemData(font_style_->count() - 1,
                             QFontDatabase::font(DEFAULT_FONT, style, get_default_font_size()),
                             Qt::FontRole);
  }
  select_text(font_style_, setting_text("font_style", "Regular"));
}

void Configuration::fill_font_sizes() {
  // Sizes offered are those the family renders smoothly in the style now in
  // use; a family without that list falls back to the usual sizes.
  QList<int> sizes = QFontDatabase::smoothSizes(DEFAULT_FONT, get_default_font_style());
  if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
  for (int size : sizes) {
    // Limits the offer to 8 to 22 points, both included. A stored size outside, such as 24, is
    // still added by select_text below, at the end and without a preview font.
    if (size < FMIN || size > FMAX) continue;
    QFont font = default_font();
    font.setPointSize(size);
    font_size_->addItem(QString::number(size));
    font_size_->setItemData(font_size_->count() - 1, font, Qt::FontRole);
  }
  select_text(font_size_, setting_text("font_size", "10"));
}

// Creates a switch preset from the given key; a missing or non-boolean value shows as off. The key
// is used for reading only, so save_configuration must name the same key again for the switch to
// be saved.
ToggleSwitch* Configuration::add_switch(QFormLayout* form, const QString& label, const char* key) {
  auto* toggle = new ToggleSwitch;
  toggle->setChecked(settings_.value(QLatin1String(key)).toBool(false));
  form->addRow(label, toggle);
  return toggle;
}

QWidget* Configuration::build_viewers_tab() {
  auto* page = new QWidget;
  auto* page_layout = new QVBoxLayout(page);

  auto* common = new QFormLayout;
  timeline_smaller_ = add_switch(common, tr("Smaller timelines"), "timeline_smaller_mode");
  disable_hw_ = add_switch(common, tr("Disable video hardware acceleration"),
                           "disable_video_hw_acceleration");
  grafana_external_ =
      add_switch(common, tr("Open Grafana in external browser"), "grafana_use_external_browser");
  page_layout->addLayout(common);

  auto* live = new QGroupBox(tr("Live video viewer"), page);
  auto* live_form = new QFormLayout(live);
  live_precise_ = add_switch(
      live_form,
      tr("Events precise mode\nProvides instant events, feature is highly demanding on CPU"),
      "live_events_precize_mode");
  // A missing or non-numeric value gives the default. The division below rounds down, so 659 s
  // selects 10 minutes and is saved as 600 s.
  const int live_sec = settings_.value("live_preview_sec").toInt(DEFAULT_LIVE_PREVIEW_SEC);
  live_preview_min_ = make_number_choice(LIVE_HISTORY_MINUTES, live_sec / SECONDS_PER_MINUTE,
                                         DEFAULT_LIVE_PREVIEW_SEC / SECONDS_PER_MINUTE);
  live_form->addRow(tr("Events history (min.)"), live_preview_min_);
  live_alternative_ = add_switch(live_form,
                                 tr("Use alternative player\nStandard player is using vlc core,\n"
                                    "alternative player is based on ffmpeg"),
                                 "live_alternative_player");
  page_layout->addWidget(live);

  auto* archive = new QGroupBox(tr("Archive video viewer"), page);
  auto* archive_form = new QFormLayout(archive);
  arch_precise_ =
      add_switch(archive_form, tr("Events precise mode\nMore datapoints loaded, could be slow"),
                 "arch_events_precize_mode");
  // Same scheme in hours: 86400 s selects 24, while 18000 s gives 5, which is not offered, and so
  // selects 24 too.
  const int arch_sec = settings_.value("arch_preview_sec").toInt(DEFAULT_ARCH_PREVIEW_SEC);
  arch_preview_hours_ = make_number_choice(ARCHIVE_HISTORY_HOURS, arch_sec / SECONDS_PER_HOUR,
                                           DEFAULT_ARCH_PREVIEW_SEC / SECONDS_PER_HOUR);
  archive_form->addRow(tr("Initial loaded events history (hours.)"), arch_preview_hours_);
  page_layout->addWidget(archive);

  page_layout->addStretch();
  return page;
}

// Overwrites the edited keys in the copy and leaves its other keys as they were read. It reads
// every editor without a null check, so both tabs must have been built, as the constructor does.
void Configuration::save_configuration() {
  settings_["app_theme"] = theme_->currentData().toString();
  // Stored as text, which setting_text reads back as well as a number.
  settings_["font_size"] = font_size_->currentText();
  settings_["font_style"] = font_style_->currentText();
  settings_["log"] = log_->currentText();
  settings_["expert_mode"] = expert_mode_->isChecked();
  settings_["timeline_smaller_mode"] = timeline_smaller_->isChecked();
  settings_["disable_video_hw_acceleration"] = disable_hw_->isChecked();
  settings_["grafana_use_external_browser"] = grafana_external_->isChecked();
  settings_["live_events_precize_mode"] = live_precise_->isChecked();
  // Turns the chosen minutes back into seconds, so 45 becomes 2700.
  settings_["live_preview_sec"] = live_preview_min_->currentData().toInt() * SECONDS_PER_MINUTE;
  settings_["live_alternative_player"] = live_alternative_->isChecked();
  settings_["arch_events_precize_mode"] = arch_precise_->isChecked();
  settings_["arch_preview_sec"] = arch_preview_hours_->currentData().toInt() * SECONDS_PER_HOUR;
  save_settings_ui(settings_);
}

// Saves before showing the notice, so the choices are already handed over while the message box
// waits. The base call comes last because it closes the dialog and ends exec().
void Configuration::accept() {
  save_configuration();
  QMessageBox::information(this, application_title(), tr(RESTART_NOTICE));
  QDialog::accept();
}

}  // namespace corvexa::shell
