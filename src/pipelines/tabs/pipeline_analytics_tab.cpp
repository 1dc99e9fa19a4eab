/*
 * Builds the analytics page from a box with the switch and the stream list and a box with two
 * display lists. The switch and both lists are bound to one section of the analytics file, not to
 * the pipeline file.
 */
#include "pipelines/tabs/pipeline_analytics_tab.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "config/checkbox_active.h"
#include "pipelines/pipeline_keys.h"
#include "pipelines/tabs/pipeline_tab_values.h"
#include "pipelines/tabs/stream_analytics_list.h"

namespace corvexa::pipelines {

PipelineAnalyticsTab::PipelineAnalyticsTab(const PipelineTabsContext& context, QWidget* parent)
    : PipelineTabPage(context, tr("Analytics settings"), false, parent) {
  const QString file = analytics_name();
  const QString property = QString::fromLatin1(ANALYTICS_PROPERTY);
  QGroupBox* analytics = add_box(tr("Analytics"));
  enabled_ = add_switch(analytics, file, property, QString::fromLatin1(ANALYTICS_ENABLE_KEY), false,
                        tr("Analytics functions"));
  streams_ = new StreamAnalyticsList(manager(), context.host, analytics);
  // The stretch factor gives the stream list the spare room of its box.
  box_layout(analytics)->addWidget(streams_, 1);
  QGroupBox* output = add_box(tr("Analytics information on output video"));
  osd_mode_ = add_list(output, file, property, QStringLiteral("osd-mode"), 2,
                       tr("How to display analytics data"), analytics_osd_mode_values());
  font_size_ = add_list(output, file, property, QStringLiteral("display-font-size"), 11,
                        tr("Font size for the analytics data"), font_size_values());
  body()->addStretch(1);
}

// The stream list is created directly and not through an add_ helper, so this override has to pass
// the stop on to it.
void PipelineAnalyticsTab::stop() {
  PipelineTabPage::stop();
  streams_->stop();
}

}  // namespace corvexa::pipelines
