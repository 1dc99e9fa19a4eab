#pragma once
// The pipeline at a glance, left of the settings tabs: the video streams
// feeding the inputs, the detector, the classifiers and the analytics, and
// the output with the alerts it feeds, each step with its live counts and
// checks. A click on a step asks for its settings tab; double clicks on the
// two boxes open the device's inputs and event-bus editors.
// Event-loop thread only.

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "config/config_constants.h"

class QLabel;
class QVBoxLayout;

namespace corvexa::config {
class CheckboxActive;
class ConfigurationManager;
class VisualGroupWidget;
}  // namespace corvexa::config

namespace corvexa::pipelines {

class DeferredRefresh;

class PipelineStepWidget;

class PipelineOverviewWidget : public QWidget {
  Q_OBJECT
public:
  using WindowOpener = std::function<void(const QJsonObject& record)>;

  PipelineOverviewWidget(config::ConfigurationManager* manager, const QJsonObject& device,
                         WindowOpener open_settings_window, QWidget* parent = nullptr);

  // Marks the step of the shown settings tab (Config and Help mark none).
  void set_active_tab(config::PipelineRightTabs tab);
  void stop();

  PipelineStepWidget* step(config::PipelineRightTabs tab) const;
  QLabel* inputs_count() const { return inputs_count_; }
  QLabel* inputs_normalized() const { return inputs_normalized_; }
  config::CheckboxActive* detection_switch() const { return detection_; }
  const QList<config::CheckboxActive*>& classifier_switches() const { return classifiers_; }
  config::CheckboxActive* analytics_switch() const { return analytics_; }
  QLabel* analytics_used() const { return analytics_used_; }
  QLabel* analytics_configured() const { return analytics_configured_; }
  config::CheckboxActive* smart_recording_switch() const { return smart_recording_; }
  config::CheckboxActive* recording_switch() const { return recording_; }
  QLabel* output_height() const { return output_height_; }
  QLabel* output_bitrate() const { return output_bitrate_; }
  config::VisualGroupWidget* streams_box() const { return streams_box_; }
  config::VisualGroupWidget* alerts_box() const { return alerts_box_; }

  // Double-click actions of the two boxes.
  void open_inputs_editor();
  void open_eventbus_editor();

Q_SIGNALS:
  void right_tab_requested(config::PipelineRightTabs tab);

private:
  QWidget* make_input_group();
  QWidget* make_processing_group();
  QWidget* make_output_group();
  PipelineStepWidget* make_step(config::PipelineRightTabs tab, const QString& title,
                                const char* icon);
  QLabel* add_label(QVBoxLayout* layout, const QString& object_name = {});
  config::CheckboxActive* add_switch(QVBoxLayout* layout, const QString& config_name,
                                     const QString& section, const QString& key,
                                     const QString& title);

  void on_loaded(const QString& name);
  void on_changed(const QString& name, const QString& section);
  void refresh_inputs();
  void refresh_classifiers();
  void refresh_analytics();
  void refresh_output();
  bool is_pipeline_file(const QString& name) const;
  bool is_analytics_file(const QString& name) const;
  void open_with_type(const QString& type);

  QPointer<config::ConfigurationManager> manager_;
  QJsonObject device_;
  WindowOpener open_settings_window_;
  QList<std::pair<config::PipelineRightTabs, PipelineStepWidget*>> steps_;
  QList<config::CheckboxActive*> switches_;  // the fixed ones, stopped with the widget
  QLabel* inputs_count_ = nullptr;
  QLabel* inputs_normalized_ = nullptr;
  config::CheckboxActive* detection_ = nullptr;
  QVBoxLayout* classifiers_layout_ = nullptr;
  QList<config::CheckboxActive*> classifiers_;
  config::CheckboxActive* analytics_ = nullptr;
  QLabel* analytics_used_ = nullptr;
  QLabel* analytics_configured_ = nullptr;
  config::CheckboxActive* smart_recording_ = nullptr;
  config::CheckboxActive* recording_ = nullptr;
  QLabel* output_height_ = nullptr;
  QLabel* output_bitrate_ = nullptr;
  config::VisualGroupWidget* streams_box_ = nullptr;
  config::VisualGroupWidget* alerts_box_ = nullptr;
  bool stopped_ = false;
  DeferredRefresh* analytics_refresh_ = nullptr;
};

}  // namespace corvexa::pipelines
