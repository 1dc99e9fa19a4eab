#pragma once
// The "Inputs" tab: the selected inputs, the size every input is resized to
// and the fastest input rate. Event-loop thread only.

#include "pipelines/tabs/pipeline_tab_page.h"

namespace corvexa::pipelines {

class SelectedInputsList;

class PipelineInputsTab : public PipelineTabPage {
  Q_OBJECT
public:
  PipelineInputsTab(const PipelineTabsContext& context, QWidget* parent);

  void stop() override;

  SelectedInputsList* selected_inputs() const { return inputs_; }
  config::LineEditActive* width_editor() const { return width_; }
  config::LineEditActive* height_editor() const { return height_; }
  config::ComboboxActive* fps_editor() const { return fps_; }

private:
  SelectedInputsList* inputs_;
  config::LineEditActive* width_;
  config::LineEditActive* height_;
  config::ComboboxActive* fps_;
};

}  // namespace corvexa::pipelines
