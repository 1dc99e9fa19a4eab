/*
 * Places a scrollable overview beside an optional panel of settings tabs and wires the two in a
 * loop. A click on a step travels from the overview through show_right_tab to the panel, whose
 * tab_shown signal comes back to the overview and marks the step. Marking therefore follows the
 * tab actually shown, however it was opened.
 */
#include "pipelines/editor/pipeline_management_editor_widget.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>

#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

PipelineManagementEditorWidget::PipelineManagementEditorWidget(
    const PipelineTabsContext& context, const PipelineRightPanelMaker& make_right_panel,
    PipelineOverviewWidget::WindowOpener open_settings_window, QWidget* parent)
    : QWidget(parent), splitter_(new QSplitter(Qt::Horizontal, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  auto* scroll = new QScrollArea(splitter_);
  scroll->setWidgetResizable(true);
  overview_ = new PipelineOverviewWidget(context.manager, context.device,
                                         std::move(open_settings_window), scroll);
  scroll->setWidget(overview_);
  splitter_->addWidget(scroll);
  // An empty maker is skipped and a maker may also return null; both leave right_ null, which the
  // later methods test before using it.
  if (make_right_panel) right_ = make_right_panel(context, splitter_);
  if (right_) {
    splitter_->addWidget(right_);
    connect(right_, &PipelineRightPanel::tab_shown, overview_,
            &PipelineOverviewWidget::set_active_tab);
  } else {
    qCInfo(LOG_PIPELINES) << "pipeline editor without settings tabs";
  }
  connect(overview_, &PipelineOverviewWidget::right_tab_requested, this,
          &PipelineManagementEditorWidget::show_right_tab);
}

void PipelineManagementEditorWidget::show_right_tab(config::PipelineRightTabs tab) {
  if (right_)
    right_->show_tab(tab);  // tab_shown marks the step
  else
    overview_->set_active_tab(tab);
}

void PipelineManagementEditorWidget::stop() {
  overview_->stop();
  if (right_) right_->stop();
}

}  // namespace corvexa::pipelines
