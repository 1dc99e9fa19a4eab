/*
 * Supplies the icons for the pipeline editor's right navigation, with no tabs widget attached at
 * construction.
 */
#include "pipelines/tabs/pipeline_right_navigation.h"

#include "config/config_constants.h"
#include "shell/help_window.h"

namespace corvexa::pipelines {

PipelineRightNavigation::PipelineRightNavigation(QWidget* parent)
    : shell::RightNavigation(static_cast<shell::RightTabsWidget*>(nullptr), parent) {
  // Called here because a virtual call made from the base constructor would not reach this class's
  // _icons().
  build();
}

QStringList PipelineRightNavigation::_icons() {
  QStringList icons;
  for (const char* icon :
       {config::ICON_CONFIG, config::ICON_INPUTS, config::ICON_DETECTIONS, config::ICON_CLASSIFIERS,
        config::ICON_ANALYTICS, config::ICON_OUTPUT, shell::ICON_HELP})
    icons << QString::fromLatin1(icon);
  return icons;
}

}  // namespace corvexa::pipelines
