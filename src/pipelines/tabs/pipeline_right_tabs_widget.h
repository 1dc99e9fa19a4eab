#pragma once
// The pipeline editor's settings tabs on the right: Config, Inputs,
// Detections, Classifiers, Analytics, Outputs and Help, each page tagged
// with its PipelineRightTabs value in the w_type property (Help has none).
// Event-loop thread only; stop() before the window lets the manager go.

#include <QList>

#include "pipelines/editor/pipeline_right_panel.h"
#include "pipelines/tabs/pipeline_config_tab.h"

namespace corvexa::shell {
class TabWidget;
}

namespace corvexa::pipelines {

class PipelineAnalyticsTab;
class PipelineClassifiersTab;
class PipelineDetectionsTab;
class PipelineInputsTab;
class PipelineOutputsTab;
class PipelineRightNavigation;
class PipelineTabPage;

class PipelineRightTabsWidget : public PipelineRightPanel {
  Q_OBJECT
public:
  static constexpr const char* HELP_KEY = "system_pipelines";

  PipelineRightTabsWidget(const PipelineTabsContext& context, QWidget* parent = nullptr,
                          const PipelineConfigTab::ServicePanelMaker& make_service_panel = nullptr);

  void show_tab(config::PipelineRightTabs tab) override;
  void stop() override;

  shell::TabWidget* tabs() const;
  // The page of that type, nothing once stop() dropped it.
  QWidget* page(config::PipelineRightTabs tab) const;
  PipelineConfigTab* config_tab() const { return config_; }
  PipelineInputsTab* inputs_tab() const { return inputs_; }
  PipelineDetectionsTab* detections_tab() const { return detections_; }
  PipelineClassifiersTab* classifiers_tab() const { return classifiers_; }
  PipelineAnalyticsTab* analytics_tab() const { return analytics_; }
  PipelineOutputsTab* outputs_tab() const { return outputs_; }

private:
  void add_page(PipelineTabPage* page, const QString& text, const char* icon,
                config::PipelineRightTabs type);
  void on_current_changed(int index);
  void show_cached_files(config::ConfigurationManager* manager);

  PipelineRightNavigation* navigation_;
  QList<PipelineTabPage*> pages_;
  PipelineConfigTab* config_ = nullptr;
  PipelineInputsTab* inputs_ = nullptr;
  PipelineDetectionsTab* detections_ = nullptr;
  PipelineClassifiersTab* classifiers_ = nullptr;
  PipelineAnalyticsTab* analytics_ = nullptr;
  PipelineOutputsTab* outputs_ = nullptr;
  bool stopped_ = false;
};

// A PipelineRightPanelMaker for the window.
PipelineRightPanel* make_pipeline_right_tabs(const PipelineTabsContext& context, QWidget* parent);

}  // namespace corvexa::pipelines
