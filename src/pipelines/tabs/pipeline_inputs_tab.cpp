/*
 * Builds the inputs page: the list of selected inputs, the common size they are resized to and the
 * fastest input rate. Size and rate all go to the same section of the pipeline file.
 */
#include "pipelines/tabs/pipeline_inputs_tab.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "config/line_edit_active.h"
#include "pipelines/editor/pipeline_offered_values.h"
#include "pipelines/tabs/pipeline_tab_values.h"
#include "pipelines/tabs/selected_inputs_list.h"

namespace corvexa::pipelines {

namespace {
const QString STREAMMUX = QStringLiteral("streammux");
// This is a timeout as the file would hold it, not a frame rate.
constexpr int ABSENT_TIMEOUT = 20;
}  // namespace

PipelineInputsTab::PipelineInputsTab(const PipelineTabsContext& context, QWidget* parent)
    : PipelineTabPage(context, tr("Video input settings"), false, parent) {
  QGroupBox* box = add_box(tr("Inputs"));
  inputs_ = new SelectedInputsList(manager(), box);
  box_layout(box)->addWidget(inputs_);
  box_layout(box)->addWidget(new QLabel(tr("All input videos are resized to"), box));
  // The upper limits hold the common input size to 1920 x 1080 at most.
  width_ = add_number(box, STREAMMUX, QStringLiteral("width"), 1920, tr("Width"), 256, 1920);
  height_ = add_number(box, STREAMMUX, QStringLiteral("height"), 1080, tr("Height"), 128, 1080);
  // The key holds a timeout while the user picks a frame rate, so the lambda turns a timeout into
  // the rate's label.
  fps_ = add_list(
      box, pipeline_name(), STREAMMUX, QStringLiteral("batched-push-timeout"), ABSENT_TIMEOUT,
      tr("Fastest input stream fps"), as_combobox_values(fastest_input_fps_values()),
      [](const QVariant& value) { return fastest_input_fps_label(value.toLongLong()); });
  body()->addStretch(1);
}

void PipelineInputsTab::stop() {
  PipelineTabPage::stop();
  inputs_->stop();
}

}  // namespace corvexa::pipelines
