#pragma once
// The "Analytics" tab: the analytics switch, the selected streams with their
// analytics counts, and how the output video shows analytics data.
// Event-loop thread only.

#include "pipelines/tabs/pipeline_tab_page.h"

namespace corvexa::pipelines {

class StreamAnalyticsList;

class PipelineAnalyticsTab : public PipelineTabPage {
  Q_OBJECT
public:
  PipelineAnalyticsTab(const PipelineTabsContext& context, QWidget* parent);

  void stop() override;

  config::CheckboxActive* analytics_switch() const { return enabled_; }
  StreamAnalyticsList* streams() const { return streams_; }
  config::ComboboxActive* osd_mode_editor() const { return osd_mode_; }
  config::ComboboxActive* font_size_editor() const { return font_size_; }

private:
  config::CheckboxActive* enabled_;
  StreamAnalyticsList* streams_;
  config::ComboboxActive* osd_mode_;
  config::ComboboxActive* font_size_;
};

}  // namespace corvexa::pipelines
