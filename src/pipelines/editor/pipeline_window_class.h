#pragma once
// Makes the pipeline editor known to the shell under its window class, so
// the device tree's pipeline items and layout restore can open it. The
// settings tabs come from the maker given here (the application gives
// make_pipeline_right_tabs); without one the editor shows the overview alone.

#include "pipelines/editor/pipeline_right_panel.h"

namespace corvexa::pipelines {

void register_pipeline_window_class(PipelineRightPanelMaker right_panel = {});

}  // namespace corvexa::pipelines
