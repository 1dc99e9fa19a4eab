/*
 * Draws the pipeline as three columns joined by arrows and keeps their texts and switches in line
 * with two configuration files, the pipeline's and the analytics one. The constructor builds the
 * widgets with empty counters; the figures come when the manager reports a file as loaded or
 * changed, and the file name and section decide which refresh runs. The fixed switches live as
 * long as the widget, while the classifier switches are rebuilt from the file's sections. After
 * stop() those reports are ignored.
 */
#include "pipelines/editor/pipeline_overview_widget.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "config/arrow_widget.h"
#include "config/checkbox_active.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "config/visual_group_widget.h"
#include "pipelines/analytics/analytics_rules.h"
#include "pipelines/deferred_refresh.h"
#include "pipelines/editor/pipeline_inputs_check.h"
#include "pipelines/editor/pipeline_sources.h"
#include "pipelines/editor/pipeline_step_widget.h"
#include "pipelines/models/model_reference.h"
#include "pipelines/pipeline_keys.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

using config::PipelineRightTabs;

namespace {

// Caps the length of an arrow, which is the height of a downward one and the width of one pointing
// right, so spare room goes to the steps.
constexpr int ARROW_LIMIT = 64;
constexpr qint64 DEFAULT_HEIGHT = 1080;
constexpr qint64 DEFAULT_BITRATE = 2097152;
constexpr double MEGABIT = 1048576.0;

QFont counter_font(int point_size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(point_size);
  return font;
}

config::ArrowWidget* down_arrow(QWidget* parent) {
  auto* arrow = new config::ArrowWidget(parent, 2, Qt::DotLine, 10, config::ArrowWidget::BOTTOM);
  arrow->setMaximumHeight(ARROW_LIMIT);
  arrow->setMinimumHeight(24);
  return arrow;
}

config::ArrowWidget* right_arrow(QWidget* parent) {
  auto* arrow = new config::ArrowWidget(parent, 3, Qt::SolidLine, 12, config::ArrowWidget::RIGHT);
  arrow->setMaximumWidth(ARROW_LIMIT);
  arrow->setMinimumWidth(24);
  return arrow;
}

// A column of steps, as tall as its wrapped texts need at the width it gets.
config::VisualGroupWidget* step_column(QWidget* parent) {
  auto* group = new config::VisualGroupWidget(parent, QStringLiteral("pipeline_group"));
  group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return group;
}

// The fallback covers a null document, an absent key and text that is not a whole number. A stored
// zero or negative number parses and is returned as it is, so callers get no range check here.
qint64 number_or(config::RawConfigParserNotifable* document, const char* section, const char* key,
                 qint64 fallback) {
  bool ok = false;
  const qint64 value = document ? document->get(section, key, {}).trimmed().toLongLong(&ok) : 0;
  return ok ? value : fallback;
}

}  // namespace

PipelineOverviewWidget::PipelineOverviewWidget(config::ConfigurationManager* manager,
                                               const QJsonObject& device,
                                               WindowOpener open_settings_window, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      device_(device),
      open_settings_window_(std::move(open_settings_window)),
      analytics_refresh_(new DeferredRefresh([this] { refresh_analytics(); }, this)) {
  auto* layout = new QHBoxLayout(this);
  // The three columns carry equal stretch and the arrows none, so widening the window widens the
  // columns evenly.
  layout->addWidget(make_input_group(), 1, Qt::AlignVCenter);
  layout->addWidget(right_arrow(this));
  layout->addWidget(make_processing_group(), 1, Qt::AlignVCenter);
  layout->addWidget(right_arrow(this));
  layout->addWidget(make_output_group(), 1, Qt::AlignVCenter);
  // Without a manager the widget still builds its steps but nothing ever fills the counters. Both
  // connections have this widget as context, so they end when it is destroyed.
  if (manager_) {
    connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
            &PipelineOverviewWidget::on_loaded);
    connect(manager_, &config::ConfigurationManager::configuration_changed, this,
            [this](const QString& name, const QString& section) { on_changed(name, section); });
  }
}

// Every step has to be made here: the entry in steps_ is what lets step() find it and
// set_active_tab() mark it, and the click is passed on with the tab it was made for.
PipelineStepWidget* PipelineOverviewWidget::make_step(PipelineRightTabs tab, const QString& title,
                                                      const char* icon) {
  auto* step = new PipelineStepWidget(title, QString::fromLatin1(icon), this);
  connect(step, &PipelineStepWidget::clicked, this,
          [this, tab] { Q_EMIT right_tab_requested(tab); });
  steps_.append({tab, step});
  return step;
}

QLabel* PipelineOverviewWidget::add_label(QVBoxLayout* layout, const QString& object_name) {
  auto* label = new QLabel(this);
  label->setObjectName(object_name);
  label->setWordWrap(true);
  layout->addWidget(label);
  return label;
}

// Only switches that stay for the widget's whole life belong here, because switches_ is never
// pruned and stop() walks all of it. The classifier switches, which get deleted on a refresh, are
// kept in their own list.
config::CheckboxActive* PipelineOverviewWidget::add_switch(QVBoxLayout* layout,
                                                           const QString& config_name,
                                                           const QString& section,
                                                           const QString& key,
                                                           const QString& title) {
  auto* editor =
      new config::CheckboxActive(this, manager_, config_name, section, key, false, title);
  layout->addWidget(editor);
  switches_ << editor;
  return editor;
}

QWidget* PipelineOverviewWidget::make_input_group() {
  auto* group = step_column(this);
  streams_box_ =
      new config::VisualGroupWidget(group, QStringLiteral("outlined"), tr("Video streams"),
                                    Qt::AlignCenter, [this] { open_inputs_editor(); });
  group->group_layout()->addWidget(streams_box_);
  group->group_layout()->addWidget(down_arrow(group));
  PipelineStepWidget* step =
      make_step(PipelineRightTabs::INPUTS, tr("Video inputs"), config::ICON_INPUTS);
  inputs_count_ = add_label(step->content_layout(), QStringLiteral("inputs_count"));
  inputs_count_->setFont(counter_font(28));
  add_label(step->content_layout())->setText(tr("Inputs selected for this pipeline"));
  inputs_normalized_ = add_label(step->content_layout());
  group->group_layout()->addWidget(step, 1);
  return group;
}

QWidget* PipelineOverviewWidget::make_processing_group() {
  auto* group = step_column(this);
  // The file names are read once, when the switches are built, and stay bound to them; with no
  // manager they are empty.
  const QString pipeline = manager_ ? manager_->get_configuration_pipeline_fullname() : QString();
  const QString analytics = manager_ ? manager_->get_configuration_analytics_fullname() : QString();

  PipelineStepWidget* detections =
      make_step(PipelineRightTabs::DETECTIONS, tr("AI Detector"), config::ICON_DETECTIONS);
  detection_ = add_switch(detections->content_layout(), pipeline, QLatin1String(PGIE_SECTION),
                          QLatin1String(PGIE_ENABLED_KEY), tr("Detection functions"));
  group->group_layout()->addWidget(detections);
  group->group_layout()->addWidget(down_arrow(group));

  PipelineStepWidget* classifiers =
      make_step(PipelineRightTabs::CLASSIFIERS, tr("AI Classifiers"), config::ICON_CLASSIFIERS);
  // The step starts without switches. Its layout is kept so that refresh_classifiers() can add one
  // for each classifier section it finds.
  classifiers_layout_ = classifiers->content_layout();
  group->group_layout()->addWidget(classifiers);
  group->group_layout()->addWidget(down_arrow(group));

  PipelineStepWidget* step =
      make_step(PipelineRightTabs::ANALYTICS, tr("Analytics"), config::ICON_ANALYTICS);
  analytics_ = add_switch(step->content_layout(), analytics, QLatin1String(ANALYTICS_PROPERTY),
                          QLatin1String(ANALYTICS_ENABLE_KEY), tr("Analytics functions"));
  analytics_used_ = add_label(step->content_layout(), QStringLiteral("analytics_used"));
  analytics_used_->setFont(counter_font(28));
  analytics_configured_ = add_label(step->content_layout());
  group->group_layout()->addWidget(step);
  return group;
}

QWidget* PipelineOverviewWidget::make_output_group() {
  auto* group = step_column(this);
  const QString pipeline = manager_ ? manager_->get_configuration_pipeline_fullname() : QString();
  PipelineStepWidget* step =
      make_step(PipelineRightTabs::OUTPUTS, tr("Video output"), config::ICON_OUTPUT);
  smart_recording_ = add_switch(step->content_layout(), pipeline, QStringLiteral("recorder"),
                                QStringLiteral("smart_rec_enabled"), tr("Smart recording"));
  recording_ = add_switch(step->content_layout(), pipeline, QStringLiteral("recorder"),
                          QStringLiteral("enabled"), tr("Recording"));
  output_height_ = add_label(step->content_layout(), QStringLiteral("output_height"));
  output_height_->setFont(counter_font(18));
  output_bitrate_ = add_label(step->content_layout());
  group->group_layout()->addWidget(step, 1);
  alerts_box_ = new config::VisualGroupWidget(group, QStringLiteral("outlined"),
                                              tr("Alerts and notifications"), Qt::AlignCenter,
                                              [this] { open_eventbus_editor(); });
  group->group_layout()->addWidget(alerts_box_);
  return group;
}

// Returns null for a tab that has no step. refresh_inputs() uses the result unchecked, which holds
// because make_input_group() always registers the inputs step.
PipelineStepWidget* PipelineOverviewWidget::step(PipelineRightTabs tab) const {
  for (const auto& [step_tab, step] : steps_)
    if (step_tab == tab) return step;
  return nullptr;
}

void PipelineOverviewWidget::set_active_tab(PipelineRightTabs tab) {
  for (const auto& [step_tab, step] : steps_) step->set_active(step_tab == tab);
}

// False once the manager is gone, so a handler that tests the name first does not go on to the
// refresh methods, which use the manager unchecked.
bool PipelineOverviewWidget::is_pipeline_file(const QString& name) const {
  return manager_ && name == manager_->get_configuration_pipeline_fullname();
}

bool PipelineOverviewWidget::is_analytics_file(const QString& name) const {
  return manager_ && name == manager_->get_configuration_analytics_fullname();
}

// The pipeline file also triggers the analytics count because it holds the list of streams to
// count over. The two files can therefore load in either order, and the later one brings the
// figures up to date.
void PipelineOverviewWidget::on_loaded(const QString& name) {
  if (stopped_) return;
  if (is_pipeline_file(name)) {
    refresh_inputs();
    refresh_classifiers();
    refresh_analytics();
    refresh_output();
  } else if (is_analytics_file(name)) {
    refresh_analytics();
  }
}

// Refreshes only what the changed section can affect, except for the classifiers, which are
// rebuilt on any change of the pipeline file. A change in "encoder" thus rebuilds the classifier
// switches and the output texts but leaves the inputs alone. Analytics recounts go through the
// deferred refresh instead of running inside the notification.
void PipelineOverviewWidget::on_changed(const QString& name, const QString& section) {
  if (stopped_) return;
  if (is_pipeline_file(name)) {
    if (section == QLatin1String(SOURCE_SECTION) || section == QLatin1String("streammux"))
      refresh_inputs();
    refresh_classifiers();
    // A changed source section can alter the set of streams, and the analytics totals are summed
    // over that set.
    if (section == QLatin1String(SOURCE_SECTION)) analytics_refresh_->request();
    if (section == QLatin1String("tiler") || section == QLatin1String("encoder")) refresh_output();
  } else if (is_analytics_file(name)) {
    analytics_refresh_->request();
  }
}

// Besides the count and the height, this reruns the input check, so the warnings and errors on the
// step match the configuration just read.
void PipelineOverviewWidget::refresh_inputs() {
  auto* document = manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  inputs_count_->setText(QString::number(get_source_list_from_config(document).size()));
  inputs_normalized_->setText(tr("All input video streams") + "\n" +
                              tr("will be normalized to %1p")
                                  .arg(number_or(document, "streammux", "height", DEFAULT_HEIGHT)));
  const InputCheckResult check = check_pipeline_inputs_configuration(manager_);
  step(PipelineRightTabs::INPUTS)->set_checks(check.warnings, check.errors);
}

void PipelineOverviewWidget::refresh_classifiers() {
  // The switch that was clicked may be the one announcing this change, so the
  // old switches go only once the notification is over.
  for (config::CheckboxActive* old : std::as_const(classifiers_)) {
    old->set_waiting_to_delete(true);
    old->stop();
    // Deletion waits for the event loop, so without hiding, the old switches would show beside
    // their replacements until then.
    old->hide();
    old->deleteLater();
  }
  // Cleared before the early return below, so a missing document leaves an empty list and stop()
  // never reaches a switch already due for deletion.
  classifiers_.clear();
  const QString pipeline = manager_->get_configuration_pipeline_fullname();
  auto* document = manager_->get_configuration(pipeline);
  if (!document) return;
  // Sections are numbered from 1 and gaps are allowed: with only sections 1 and 3 present, two
  // switches appear in that order.
  for (int number = 1; number <= MAX_SGIE_SECTIONS; ++number) {
    const QString section = sgie_section(number);
    if (!document->has_section(section)) continue;
    const QString title = get_model_name(document->get(section, CONFIG_FILE_PATH_KEY, {}));
    auto* editor = new config::CheckboxActive(this, manager_, pipeline, section,
                                              QLatin1String(SGIE_ENABLE_KEY), false, title);
    // The switch is created after the report that led here, so it has to be told to load its
    // state.
    editor->reload_ui();
    classifiers_layout_->addWidget(editor);
    classifiers_ << editor;
  }
}

// Sums the rules of the streams listed in the pipeline file; rules kept for a stream not in that
// list do not count. Two streams with 3 configured and 2 used, and 1 configured and 1 used, show 3
// as the large number above "4 settings configured" and "at 2 streams". A stream without rules
// still raises the stream count.
void PipelineOverviewWidget::refresh_analytics() {
  const QStringList streams = get_source_list_from_config(
      manager_->get_configuration(manager_->get_configuration_pipeline_fullname()));
  RuleCounts total;
  for (const QString& stream : streams) {
    const RuleCounts counts = get_configured_and_used_rules(manager_, stream);
    total.configured += counts.configured;
    total.used += counts.used;
  }
  analytics_used_->setText(QString::number(total.used));
  analytics_configured_->setText(tr("%1 settings configured").arg(total.configured) + "\n" +
                                 tr("at %1 streams").arg(streams.size()));
}

void PipelineOverviewWidget::refresh_output() {
  auto* document = manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  output_height_->setText(
      QStringLiteral("%1p").arg(number_or(document, "tiler", "height", DEFAULT_HEIGHT)));
  // MEGABIT is a double, so the fraction survives: 3000000 shows as 2.861, and the default of
  // 2097152 as 2.000.
  const double megabits = number_or(document, "encoder", "bitrate", DEFAULT_BITRATE) / MEGABIT;
  output_bitrate_->setText(tr("H265 video output quality") + "\n" +
                           tr("at %1 Mbps").arg(megabits, 0, 'f', 3));
}

// Works on a copy of the device record and replaces only its type, so device_ stays unchanged for
// the next call. Without an opener the double click does nothing.
void PipelineOverviewWidget::open_with_type(const QString& type) {
  if (!open_settings_window_) return;
  QJsonObject record = device_;
  record["type"] = type;
  open_settings_window_(record);
}

void PipelineOverviewWidget::open_inputs_editor() { open_with_type(QStringLiteral("streams")); }

void PipelineOverviewWidget::open_eventbus_editor() { open_with_type(QStringLiteral("eventbus")); }

// Can be called repeatedly; only the first call has an effect. The flag is set before the switches
// are stopped, so a report arriving meanwhile cannot rebuild the classifier list while it is being
// walked.
void PipelineOverviewWidget::stop() {
  if (stopped_) return;
  stopped_ = true;
  for (config::CheckboxActive* editor : std::as_const(switches_)) editor->stop();
  for (config::CheckboxActive* editor : std::as_const(classifiers_)) editor->stop();
}

}  // namespace corvexa::pipelines
