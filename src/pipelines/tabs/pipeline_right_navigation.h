#pragma once
// The icon tabs on the right of the pipeline editor, without the tabs
// themselves: the owner adds them. Its expand button only flips its state,
// as the editor widget has no splitter to fold. Event-loop thread only.

#include "shell/right_navigation.h"

namespace corvexa::pipelines {

class PipelineRightNavigation : public shell::RightNavigation {
  Q_OBJECT
public:
  explicit PipelineRightNavigation(QWidget* parent = nullptr);

protected:
  QStringList _icons() override;
};

}  // namespace corvexa::pipelines
