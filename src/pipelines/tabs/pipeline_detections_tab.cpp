/*
 * Builds the detector page in three boxes: the detector with its model and interval, the tracker,
 * and the marks drawn on the output video. The editors write to the detector, tracker and
 * on-screen display sections of the pipeline file. The model selection is a larger widget with a
 * stop() of its own, which this tab forwards.
 */
#include "pipelines/tabs/pipeline_detections_tab.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "config/checkbox_active.h"
#include "config/slider_active.h"
#include "pipelines/models/pipeline_model_selection.h"
#include "pipelines/pipeline_keys.h"
#include "pipelines/tabs/pipeline_tab_values.h"

namespace corvexa::pipelines {

namespace {
// A misspelt section name would bind an editor to a different section without any compile error,
// so names used more than once are kept here.
const QString TRACKER = QStringLiteral("tracker");
const QString NVOSD = QStringLiteral("nvosd");
}  // namespace

PipelineDetectionsTab::PipelineDetectionsTab(const PipelineTabsContext& context, QWidget* parent)
    : PipelineTabPage(context, tr("AI Detector"), true, parent) {
  const QString pgie = QString::fromLatin1(PGIE_SECTION);
  const QString file = pipeline_name();
  QGroupBox* detector = add_box(tr("Primary neural network detector"));
  detection_ = add_switch(detector, file, pgie, QString::fromLatin1(PGIE_ENABLED_KEY), true,
                          tr("Detection functions"));
  model_ = new PipelineModelSelection(detector, context.host, manager(), pgie);
  box_layout(detector)->addWidget(model_);
  // The slider runs from 1 to 20, so the smallest choice is every frame.
  interval_ = add_slider(detector, pgie, QStringLiteral("interval"), 5,
                         tr("Operate on every {}. frame"), 1, 20);

  QGroupBox* tracking = add_box(tr("Tracking"));
  tracker_ = add_list(tracking, file, TRACKER, QStringLiteral("ll-lib-file"),
                      QString::fromLatin1(KLT_TRACKER_LIB), tr("Detected objects tracking method"),
                      tracker_values());
  // The threshold can be edited whichever tracker is chosen; nothing here ties the two lists
  // together.
  iou_ = add_list(tracking, file, TRACKER, QStringLiteral("iou-threshold"), 0.7,
                  tr("Threshold for IOU tracker"), iou_threshold_values());

  QGroupBox* output = add_box(tr("Detector information on output video"));
  add_switch(output, file, NVOSD, QStringLiteral("display-bbox"), true,
             tr("Display bounding boxes around detected objects"));
  add_switch(output, file, NVOSD, QStringLiteral("hw-blend-enable"), false,
             tr("Fill detected objects with blending color"));
  // This switch sits with the output options but belongs to the tracker's section, unlike the two
  // above it.
  add_switch(output, file, TRACKER, QStringLiteral("display-tracking-id"), false,
             tr("Display tracking id"));
  body()->addStretch(1);
}

// The model selection was given the host and the manager directly, so it needs its own stop after
// the page's.
void PipelineDetectionsTab::stop() {
  PipelineTabPage::stop();
  model_->stop();
}

}  // namespace corvexa::pipelines
