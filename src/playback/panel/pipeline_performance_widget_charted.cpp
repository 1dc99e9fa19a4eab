/*
 * Turns frame-rate messages into one chart per stream. on_message() parses a message, finds or
 * creates the stream's chart and adds the value, while a timer started by the constructor redraws
 * the charts at its own pace. charts_ is the index of streams and also sets the display order;
 * list_ is rebuilt from it when a stream first appears.
 */
#include "playback/panel/pipeline_performance_widget_charted.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "conn/eventbus_listener.h"
#include "core/worker_signals.h"
#include "playback/panel/panel_charts.h"
#include "playback/panel/panel_logging.h"
#include "playback/panel/performance_message.h"
#include "playback/realtime_chart.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::playback {
namespace {

const char* const PERFORMANCE_ICON = "network_check_FILL0_wght300_GRAD0_opsz48.svg";
constexpr int PERFORMANCE_ICON_SIZE = 50;

}  // namespace

PipelinePerformanceWidgetCharted::PipelinePerformanceWidgetCharted(conn::EventbusListener* listener,
                                                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName("pipelinePerformance");
  build_layout();
  // Without a listener the widget still works: on_message() is public and can be called directly.
  if (listener)
    connect(listener, &conn::EventbusListener::msg_received, this,
            &PipelinePerformanceWidgetCharted::on_message);
  timer_.setInterval(UPDATE_TIMER_MSEC);
  connect(&timer_, &QTimer::timeout, this, &PipelinePerformanceWidgetCharted::update_charts);
  timer_.start();
}

void PipelinePerformanceWidgetCharted::build_layout() {
  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  icon_label_ = new QLabel(this);
  icon_label_->setFixedSize(PERFORMANCE_ICON_SIZE, PERFORMANCE_ICON_SIZE);
  reload_icon();
  auto* caption = new QLabel(tr("Detector performance FPS/stream"), this);
  caption->setWordWrap(true);
  QFont caption_font = default_font();
  caption_font.setPointSize(caption_font.pointSize() + 3);
  caption->setFont(caption_font);
  header->addWidget(icon_label_);
  header->addWidget(caption, 1);
  layout->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  // The trailing stretch takes the spare height, so charts gather at the top rather than spreading
  // out. rebuild_list() removes it with the other items and has to add it again.
  list_->addStretch(1);
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);
}

void PipelinePerformanceWidgetCharted::on_message(const QString& listener_id, const QString& topic,
                                                  const QJsonObject& message) {
  Q_UNUSED(listener_id);
  try {
    const std::optional<StreamRate> rate = read_performance_message(message);
    // Not a rate report: dropped without a log entry, since other messages are expected here.
    if (!rate) return;
    chart_for(rate->stream)->add_value(rate->fps);
  } catch (...) {
    // Exceptions end here because this runs as a slot, and Qt does not support throwing through
    // signal delivery. One malformed report costs a log entry, and later messages are still
    // handled.
    const JobError error = JobError::from_current_exception(QStringLiteral("performance message"));
    qCCritical(LOG_PANEL).noquote()
        << "Performance message on" << topic << "not shown:" << error.trace;
  }
}

// Returns the stream's chart, creating it on first use. The scroll area's content widget is the
// parent and so owns the chart; charts_ holds plain pointers. A clock set earlier is applied
// before the chart receives its first value.
RealtimeChart* PipelinePerformanceWidgetCharted::chart_for(const QString& stream) {
  const auto found = charts_.find(stream);
  if (found != charts_.end()) return found->second;
  RealtimeChart* chart = make_stream_rate_chart(stream, list_->parentWidget());
  if (clock_ && chart->area()) chart->area()->set_clock(clock_);
  charts_.emplace(stream, chart);
  rebuild_list();
  return chart;
}

// The map is sorted by name, so a new stream may belong in the middle: with "cam1" and "cam3"
// shown, "cam2" goes between them. Refilling the whole list avoids working out the position.
void PipelinePerformanceWidgetCharted::rebuild_list() {
  // Only the layout items go; the charts keep their history.
  while (QLayoutItem* item = list_->takeAt(0)) delete item;
  for (const auto& [stream, chart] : charts_) list_->addWidget(chart);
  list_->addStretch(1);
}

void PipelinePerformanceWidgetCharted::update_charts() {
  // At 500 ms per tick, a one-second bar is redrawn about twice while it is current.
  for (const auto& [stream, chart] : charts_) chart->manual_update();
}

// Ends the periodic redraws only; the listener stays connected, so messages still add values and
// charts.
void PipelinePerformanceWidgetCharted::stop() { timer_.stop(); }

void PipelinePerformanceWidgetCharted::set_clock(ChartClock clock) {
  // Kept as well as passed on, because chart_for() gives it to charts created later.
  clock_ = std::move(clock);
  for (const auto& [stream, chart] : charts_)
    if (chart->area()) chart->area()->set_clock(clock_);
}

void PipelinePerformanceWidgetCharted::reload_icon() {
  icon_label_->setPixmap(
      get_stylable_icon(PERFORMANCE_ICON).pixmap(PERFORMANCE_ICON_SIZE, PERFORMANCE_ICON_SIZE));
}

void PipelinePerformanceWidgetCharted::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange) reload_icon();
}

}  // namespace corvexa::playback
