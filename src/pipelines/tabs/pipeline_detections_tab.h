#pragma once
// The "Detections" tab: the primary detector with its model and interval,
// the tracker, and what the output video shows of the detections.
// Event-loop thread only.

#include "pipelines/tabs/pipeline_tab_page.h"

namespace corvexa::pipelines {

class PipelineModelSelection;

class PipelineDetectionsTab : public PipelineTabPage {
  Q_OBJECT
public:
  PipelineDetectionsTab(const PipelineTabsContext& context, QWidget* parent);

  void stop() override;

  config::CheckboxActive* detection_switch() const { return detection_; }
  PipelineModelSelection* model_selection() const { return model_; }
  config::SliderActive* interval_editor() const { return interval_; }
  config::ComboboxActive* tracker_editor() const { return tracker_; }
  config::ComboboxActive* iou_threshold_editor() const { return iou_; }

private:
  config::CheckboxActive* detection_;
  PipelineModelSelection* model_;
  config::SliderActive* interval_;
  config::ComboboxActive* tracker_;
  config::ComboboxActive* iou_;
};

}  // namespace corvexa::pipelines
