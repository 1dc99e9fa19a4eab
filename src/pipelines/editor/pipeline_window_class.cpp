/*
 * Registers a factory with the shell that builds a pipeline editor window from the services,
 * config and icon passed at each call.
 */
#include "pipelines/editor/pipeline_window_class.h"

#include "pipelines/editor/pipeline_management.h"
#include "shell/app_services.h"
#include "shell/window_openers.h"

namespace corvexa::pipelines {

void register_pipeline_window_class(PipelineRightPanelMaker right_panel) {
  shell::register_window_class(
      shell::PIPELINE_WINDOW_CLASS,
      [right_panel = std::move(right_panel)](const shell::AppServices& services,
                                             const QJsonObject& config,
                                             const QString& icon) -> shell::MainAreaWindow* {
        // The factory can run many times, so each window gets fresh options with a copy of the
        // maker, which stays in the closure.
        PipelineEditorOptions options;
        options.right_panel = right_panel;
        return make_pipeline_management(services, config, icon, std::move(options));
      });
}

}  // namespace corvexa::pipelines
