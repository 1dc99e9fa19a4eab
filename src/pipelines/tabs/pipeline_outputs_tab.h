#pragma once
// The "Outputs" tab: the clock and texts drawn on the output video, its size
// and bitrate, and its recording. Event-loop thread only.

#include "pipelines/tabs/pipeline_tab_page.h"

namespace corvexa::config {
class ColorButtonActive;
}

namespace corvexa::pipelines {

class PipelineOutputsTab : public PipelineTabPage {
  Q_OBJECT
public:
  PipelineOutputsTab(const PipelineTabsContext& context, QWidget* parent);

  config::ColorButtonActive* clock_color_editor() const { return clock_color_; }
  config::ComboboxActive* clock_font_size_editor() const { return clock_font_size_; }
  config::ComboboxActive* clock_font_editor() const { return clock_font_; }
  config::ComboboxActive* bitrate_editor() const { return bitrate_; }
  config::SliderActive* segment_editor() const { return segment_; }

private:
  config::ColorButtonActive* clock_color_;
  config::ComboboxActive* clock_font_size_;
  config::ComboboxActive* clock_font_;
  config::ComboboxActive* bitrate_;
  config::SliderActive* segment_;
};

}  // namespace corvexa::pipelines
