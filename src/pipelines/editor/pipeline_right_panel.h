#pragma once
// The right side of the pipeline editor: the settings tabs (Config, Inputs,
// Detections, Classifiers, Analytics, Outputs, Help). The window knows it
// through this interface and gets it from a maker, so the window and the
// tabs are built and tested apart. Event-loop thread only.

#include <QJsonObject>
#include <QWidget>
#include <functional>

#include "config/config_constants.h"

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ModelEditorHost;

// What the tabs get from the window.
struct PipelineTabsContext {
  config::ConfigurationManager* manager = nullptr;
  // The window: shows the model editor and analytics tabs
  // (DETECTION_MODEL with "model_name", ANALYTICS with "stream_name").
  ModelEditorHost* host = nullptr;
  QJsonObject device;  // the pipeline item's record
  // The Config tab's "Load" menu: fetch again keeping the edits, or after
  // the operator agreed to lose them.
  std::function<void()> reload_keeping_changes;
  std::function<void()> reload_discarding_changes;
};

class PipelineRightPanel : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

  // Selects the tab of that type.
  virtual void show_tab(config::PipelineRightTabs tab) = 0;
  // Drops every tab but the first and stops listening to the manager.
  virtual void stop() = 0;

Q_SIGNALS:
  // A tab became the current one (also by show_tab), so the overview marks
  // its step.
  void tab_shown(config::PipelineRightTabs tab);
};

using PipelineRightPanelMaker =
    std::function<PipelineRightPanel*(const PipelineTabsContext& context, QWidget* parent)>;

}  // namespace corvexa::pipelines
