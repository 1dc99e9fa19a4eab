/*
 * Builds the output page in three boxes for the drawn clock and texts, the video size and bitrate,
 * and the recording. The editors are bound to the display, tiler, encoder and recorder sections of
 * the pipeline file. All of them go through the page's own helpers, so the tab adds no stop() of
 * its own.
 */
#include "pipelines/tabs/pipeline_outputs_tab.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "config/color_button_active.h"
#include "config/slider_active.h"
#include "pipelines/editor/pipeline_offered_values.h"
#include "pipelines/tabs/pipeline_tab_values.h"

namespace corvexa::pipelines {

namespace {
const QString NVOSD = QStringLiteral("nvosd");
const QString TILER = QStringLiteral("tiler");
const QString RECORDER = QStringLiteral("recorder");
// 2 x 1024 x 1024, in the unit the file uses; the list shows it through bitrate_mbps_label().
constexpr qint64 DEFAULT_BITRATE = 2097152;
}  // namespace

PipelineOutputsTab::PipelineOutputsTab(const PipelineTabsContext& context, QWidget* parent)
    : PipelineTabPage(context, tr("Pipeline video output settings"), true, parent) {
  const QString file = pipeline_name();
  QGroupBox* texts = add_box(tr("Additional information on output video"));
  add_switch(texts, file, NVOSD, QStringLiteral("display-clock"), true, tr("Display clock"));
  // The color button is built by hand, so it is passed through keep() to join the box like the
  // editors made by the add_ helpers.
  clock_color_ = keep(texts, new config::ColorButtonActive(
                                 texts, manager(), file, NVOSD, QStringLiteral("clock-color"),
                                 QStringLiteral("0xff0000ff"), tr("Clock color")));
  clock_font_size_ = add_list(texts, file, NVOSD, QStringLiteral("clock-font-size"), 16,
                              tr("Clock font size"), font_size_values());
  clock_font_ = add_list(texts, file, NVOSD, QStringLiteral("clock-font"), QStringLiteral("Arial"),
                         tr("Clock font"), font_type_values());
  add_switch(texts, file, NVOSD, QStringLiteral("display-text"), true, tr("Display control texts"));

  QGroupBox* video = add_box(tr("Video output"));
  // This size is separate from the one on the inputs page, which goes to another section, and it
  // may be as large as 7680 x 4320. Width and height are independent, so changing one does not
  // preserve the aspect ratio.
  add_number(video, TILER, QStringLiteral("width"), 1920, tr("Width"), 128, 7680);
  add_number(video, TILER, QStringLiteral("height"), 1080, tr("Height"), 128, 4320);
  bitrate_ =
      add_list(video, file, QStringLiteral("encoder"), QStringLiteral("bitrate"), DEFAULT_BITRATE,
               tr("H265 video bitrate"), as_combobox_values(bitrate_values()),
               [](const QVariant& value) { return bitrate_mbps_label(value.toLongLong()); });

  QGroupBox* recording = add_box(tr("Recording of video output"));
  // Smart recording and plain recording have separate keys, and nothing here makes one switch
  // follow the other.
  add_switch(recording, file, RECORDER, QStringLiteral("smart_rec_enabled"), false,
             tr("Smart recording"));
  add_switch(recording, file, RECORDER, QStringLiteral("enabled"), false, tr("Recording"));
  // The range of 120 to 1200 seconds is 2 to 20 minutes, and 300 is 5 minutes.
  segment_ = add_slider(recording, RECORDER, QStringLiteral("rec_segment_time"), 300,
                        tr("Video segment time is {} seconds"), 120, 1200);
  body()->addStretch(1);
}

}  // namespace corvexa::pipelines
