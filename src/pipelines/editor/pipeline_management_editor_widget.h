#pragma once
// The content of the pipeline editor's main tab: the overview on the left
// and the settings tabs on the right, in a splitter. A click on a step shows
// its settings tab; the tab shown marks its step. Without a maker of
// settings tabs only the overview is shown. Event-loop thread only.

#include <QWidget>

#include "config/config_constants.h"
#include "pipelines/editor/pipeline_overview_widget.h"
#include "pipelines/editor/pipeline_right_panel.h"

class QSplitter;

namespace corvexa::pipelines {

class PipelineManagementEditorWidget : public QWidget {
  Q_OBJECT
public:
  PipelineManagementEditorWidget(const PipelineTabsContext& context,
                                 const PipelineRightPanelMaker& make_right_panel,
                                 PipelineOverviewWidget::WindowOpener open_settings_window,
                                 QWidget* parent = nullptr);

  void show_right_tab(config::PipelineRightTabs tab);
  // The settings tabs drop every tab but the first.
  void stop();

  PipelineOverviewWidget* overview() const { return overview_; }
  // None without a maker.
  PipelineRightPanel* right_panel() const { return right_; }
  QSplitter* splitter() const { return splitter_; }

private:
  QSplitter* splitter_;
  PipelineOverviewWidget* overview_;
  PipelineRightPanel* right_ = nullptr;
};

}  // namespace corvexa::pipelines
