/*
 * Keeps the shown range, filter, cursor and loaded data of a timeline, and ties the series tree,
 * time bar and value area to them. Control runs mostly through the widget's own signals, which
 * connect_notifications routes to slots that update the state and repaint. Samples and segments
 * load asynchronously, one request of each kind at a time, and an accepted answer replaces the
 * stored data and emits row_data_loaded. Answers hold a QPointer, so one that arrives after the
 * widget is gone is dropped. A new filter starts a load by itself; a new range does not.
 */
#include "playback/timeline/timeline_widget.h"

#include <QDir>
#include <QFileDialog>
#include <QGraphicsBlurEffect>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "playback/timeline/series_tree.h"
#include "playback/timeline/snapping.h"
#include "playback/timeline/time_bar.h"
#include "playback/timeline/timeline_constants.h"
#include "playback/timeline/timeline_logging.h"
#include "playback/timeline/value_area.h"

namespace corvexa::playback {

namespace {

constexpr qint64 DEFAULT_RANGE_SEC = 86400;

QDateTime local_time(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000)).toLocalTime();
}

// Sample queries work in whole seconds; the fraction is cut towards zero, so 10.9 becomes 10.
qint64 whole_seconds(double seconds) { return qint64(std::trunc(seconds)); }

// Listings give ISO 8601 text with the local offset; a number is taken as
// seconds since the epoch.
std::optional<qint64> segment_time_ms(const QJsonValue& value) {
  if (value.isDouble()) {
    const double seconds = value.toDouble();
    // The bound keeps the product below at 9.0e15 or less, well within 64 bits, and must be tested
    // before llround.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e12) return std::nullopt;
    return std::llround(seconds * 1000);
  }
  const QString text = value.toString();
  // The form with milliseconds is tried first to keep fractions, then the plain one. A value that
  // is neither number nor string gives empty text here and ends as nullopt.
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toMSecsSinceEpoch();
}

// The dialogs are plain functions so that set_export_dialogs can replace them. A cancelled file
// dialog returns an empty path, which export_interval takes as a stop.
TimelineExportDialogs default_export_dialogs() {
  return {[](QWidget* parent) {
            return QFileDialog::getSaveFileName(
                parent, TimelineWidget::tr("Save timedb metrics data"), QDir::homePath(),
                TimelineWidget::tr("Json files (*json);;All Files (*)"));
          },
          [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox::information(parent, title, text);
          }};
}

}  // namespace

TimelineWidget::TimelineWidget(api::AbstractAsyncDataProvider* provider, QWidget* parent,
                               bool pipeline_mode, bool read_only, bool precise_data_mode,
                               bool compact_mode)
    : QWidget(parent),
      provider_(provider),
      pipeline_mode_(pipeline_mode),
      read_only_(read_only),
      precise_data_mode_(precise_data_mode),
      compact_mode_(compact_mode),
      export_dialogs_(default_export_dialogs()) {
  // Until set_range is called, the timeline shows the 24 hours before its creation.
  const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
  from_ = now - DEFAULT_RANGE_SEC;
  to_ = now;
  // The children must exist before connect_notifications, which connects to the tree, the time bar
  // and the value area.
  build_layout();
  connect_notifications();
}

TimelineWidget::~TimelineWidget() = default;

void TimelineWidget::build_layout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  tree_ = new SeriesTree(pipeline_mode_, read_only_, splitter_);
  bar_area_ = new QWidget(splitter_);
  auto* bars = new QVBoxLayout(bar_area_);
  bars->setContentsMargins(0, 0, 0, 0);
  bars->setSpacing(0);
  time_bar_ = new TimeBar(this);
  value_area_ = new ValueArea(this);
  bars->addWidget(time_bar_);
  // The stretch gives the value area all height left over by the time bar, whose own height is
  // fixed.
  bars->addWidget(value_area_, 1);
  splitter_->addWidget(tree_);
  splitter_->addWidget(bar_area_);
  // With stretch 0 against BAR_AREA_STRETCH, extra width goes to the bars and the tree keeps its
  // size.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, BAR_AREA_STRETCH);
  splitter_->setCollapsible(1, false);
  // Reads the fixed height set in TimeBar's constructor, so the bar must be created first.
  tree_->set_header_height(time_bar_->height());
  tree_->setVisible(!compact_mode_);
  layout->addWidget(splitter_);
}

// Qt calls slots in the order of connection. As these are made in the constructor, a listener that
// an owner adds later finds the widget's state already updated.
void TimelineWidget::connect_notifications() {
  connect(this, &TimelineWidget::dt_moving, this, &TimelineWidget::move_cursor);
  connect(this, &TimelineWidget::dt_selected, this, &TimelineWidget::select_time);
  connect(this, &TimelineWidget::dt_propsed, this, &TimelineWidget::propose_time);
  connect(this, &TimelineWidget::filter_changed, this, &TimelineWidget::take_filter);
  connect(this, &TimelineWidget::from_to_changed, this, &TimelineWidget::set_range);
  connect(this, &TimelineWidget::precise_sticky_requested, this, &TimelineWidget::find_sticky_time);
  connect(this, &TimelineWidget::series_scrolled, this, &TimelineWidget::repaint_bars);
  connect(this, &TimelineWidget::row_data_loaded, this, &TimelineWidget::repaint_bars);
  connect(this, &TimelineWidget::interval_selected, value_area_, &ValueArea::set_interval);
  connect(this, &TimelineWidget::interval_proposed, time_bar_, &TimeBar::propose_interval);
  connect(tree_, &SeriesTree::rows_changed, this, &TimelineWidget::repaint_bars);
  // The tree's scrolling is passed on as the widget's own signal, which in turn repaints the bars
  // through the connection above.
  connect(tree_, &SeriesTree::scrolled, this, &TimelineWidget::series_scrolled);
}

void TimelineWidget::repaint_bars() { value_area_->update(); }

std::pair<QDateTime, QDateTime> TimelineWidget::get_date_from_to() const {
  return {local_time(from_), local_time(to_)};
}

std::pair<qint64, qint64> TimelineWidget::get_from_to_millis() const {
  return {std::llround(from_ * 1000), std::llround(to_ * 1000)};
}

QList<RowEntry> TimelineWidget::get_rows_with_coordinates() const { return tree_->row_entries(); }

// The width is that of the value area, which shares a column with the time bar, so a time falls on
// the same x in both.
TimeScale TimelineWidget::scale() const { return {from_, to_, double(value_area_->width())}; }

QList<RowEntry> TimelineWidget::rows_for_drawing() const {
  // The hidden tree of compact mode still supplies the rows, but only those with loaded samples
  // are kept, and their coordinates are not shifted.
  if (compact_mode_) {
    QList<RowEntry> rows;
    for (const RowEntry& row : tree_->shown_entries()) {
      const auto it = data_.series.constFind(row.key);
      if (it != data_.series.constEnd() && !it->v.isEmpty()) rows.append(row);
    }
    return rows;
  }
  // Row coordinates count from the top of the tree's viewport while bars are drawn from the top of
  // the value area. If the two tops are at 60 and 56, the offset is 4 and a row at 10 is drawn at
  // 14.
  const int offset = tree_->viewport_top() - value_area_->mapTo(bar_area_, QPoint(0, 0)).y();
  QList<RowEntry> rows;
  for (RowEntry row : tree_->row_entries()) {
    row.top += offset;
    row.bottom += offset;
    // Stopping here relies on rows coming in order from top to bottom: once one starts below the
    // area, so do the rest.
    if (row.top >= value_area_->height()) break;
    rows.append(row);
  }
  return rows;
}

void TimelineWidget::start_working_indicator() {
  auto* blur = new QGraphicsBlurEffect(this);
  blur->setBlurRadius(BLUR_RADIUS);
  // The widget takes ownership of the effect and deletes the one before, so repeated calls do not
  // pile up blurs.
  setGraphicsEffect(blur);
}

void TimelineWidget::stop_working_indicator() {
  if (graphicsEffect()) setGraphicsEffect(nullptr);
}

bool TimelineWidget::working_indicator_shown() const { return graphicsEffect() != nullptr; }

void TimelineWidget::move_cursor(double time) {
  // Tested before anything changes, so a time that is not finite leaves both the cursor and the
  // working indicator as they were.
  if (!std::isfinite(time)) return;
  cursor_ = time;
  stop_working_indicator();
  tree_->set_cursor_time(time);
  time_bar_->follow_cursor(time);
  value_area_->update();
}

// Only the stored cursor changes here; the tree, the play handle and the working indicator follow
// in move_cursor.
void TimelineWidget::select_time(double time) {
  if (std::isfinite(time)) cursor_ = time;
}

void TimelineWidget::propose_time(double time) {
  // A negative time means no proposal; TimeBar::finish_drag sends -1 to clear it.
  if (time < 0 || !std::isfinite(time)) {
    proposed_time_.reset();
  } else {
    proposed_time_ = time;
  }
  value_area_->update();
}

void TimelineWidget::take_filter(const api::QueryFilter& filter) {
  filter_ = filter;
  // Must go up before the load, which compares it with the loaded generation; otherwise a new
  // filter over an unchanged range would pass for loaded.
  ++filter_generation_;
  load_rows_data();
}

// Moves the view only and asks for no data. An invalid end leaves the old range in place.
void TimelineWidget::set_range(const QDateTime& from, const QDateTime& to) {
  if (!from.isValid() || !to.isValid()) return;
  from_ = double(from.toMSecsSinceEpoch()) / 1000;
  to_ = double(to.toMSecsSinceEpoch()) / 1000;
  time_bar_->place_handles();
  time_bar_->update();
  value_area_->update();
}

void TimelineWidget::load_rows_data() {
  if (rows_request_in_flight_ || !provider_) return;
  const qint64 from = whole_seconds(from_);
  const qint64 to = whole_seconds(to_);
  // The comparison is in whole seconds, so moving the start from 100.2 to 100.8 asks for nothing
  // new.
  if (data_.loaded && data_.from == from && data_.to == to &&
      data_.filter_generation == filter_generation_)
    return;
  // Set before the call because a provider may answer at once; set afterwards, it would stay on
  // after such an answer and block later loads.
  rows_request_in_flight_ = true;
  const quint64 generation = filter_generation_;
  // Range and generation are captured as they were asked for, since the members may change before
  // the answer comes. Stored with the samples, they tell the next load what the data belongs to.
  auto answer = [self = QPointer<TimelineWidget>(this), from, to,
                 generation](api::MetricsResult result) {
    if (!self) return;
    self->data_.from = from;
    self->data_.to = to;
    self->data_.filter_generation = generation;
    self->take_rows_answer(std::move(result));
  };
  try {
    if (precise_data_mode_) {
      provider_->query_precise_data_filtered(std::move(answer), from, to, -1, filter_);
    } else {
      provider_->query_range_filtered(std::move(answer), from, to, filter_, read_only_);
    }
  } catch (const std::exception& error) {
    // After a throw the flag is cleared here, so that a later call can try again.
    rows_request_in_flight_ = false;
    qCWarning(LOG_TIMELINE) << "Asking for the samples of" << from << ".." << to
                            << "failed:" << error.what();
  }
}

void TimelineWidget::take_rows_answer(api::MetricsResult result) {
  data_.loaded = true;
  data_.filter = std::move(result.filter);
  data_.series = std::move(result.series);
  // The drawable form mirrors the series key by key, so it is rebuilt in full whenever the series
  // are replaced.
  data_.drawable.clear();
  data_.drawable.reserve(data_.series.size());
  for (auto it = data_.series.constBegin(); it != data_.series.constEnd(); ++it)
    data_.drawable.insert(it.key(), DrawableSpans::from_series(*it));
  ++data_.version;
  tree_->rebuild(data_.series);
  // Cleared before the signal, so a listener may start the next load at once.
  rows_request_in_flight_ = false;
  Q_EMIT row_data_loaded();
}

void TimelineWidget::load_segments() {
  if (segments_request_in_flight_ || !provider_) return;
  const double from = from_;
  const double to = to_;
  // Unlike samples, segments are reused for any range inside the loaded one: with 100 to 500
  // loaded, 200 to 300 asks for nothing.
  if (segments_.loaded && ((segments_.from <= from && to <= segments_.to) ||
                           (segments_.from == from && segments_.to == to)))
    return;
  segments_request_in_flight_ = true;
  auto answer = [self = QPointer<TimelineWidget>(this), from,
                 to](const std::optional<api::SegmentsResult>& result) {
    if (!self) return;
    self->segments_request_in_flight_ = false;
    // A missing or empty answer keeps the old segments and their range, so the next call for an
    // uncovered range asks again.
    if (!result || result->items.isEmpty()) return;
    self->segments_.from = from;
    self->segments_.to = to;
    self->take_segments_answer(result);
  };
  try {
    provider_->get_streams_segments(std::move(answer), local_time(from), local_time(to));
  } catch (const std::exception& error) {
    segments_request_in_flight_ = false;
    qCWarning(LOG_TIMELINE) << "Asking for the recorded segments failed:" << error.what();
  }
}

void TimelineWidget::take_segments_answer(const std::optional<api::SegmentsResult>& result) {
  segments_.segments.clear();
  segments_.drawable = DrawableSpans();
  for (const QJsonValue& item : result->items) {
    const QJsonObject segment = item.toObject();
    const std::optional<qint64> start = segment_time_ms(segment.value(QStringLiteral("from")));
    const std::optional<qint64> end = segment_time_ms(segment.value(QStringLiteral("to")));
    // An item with either end unreadable is skipped and the others are kept.
    if (!start || !end) continue;
    segments_.segments.append({*start, *end});
    segments_.drawable.add(*start, *end, 0);
  }
  segments_.drawable.finish();
  segments_.loaded = true;
  ++segments_.version;
  Q_EMIT row_data_loaded();
}

// Queries the samples around a picked time and emits the time chosen by sticky_time as
// dt_selected, which select_time stores. A pick at 10,500 ms with a tolerance of 1,500 ms asks for
// seconds 9 to 12.
void TimelineWidget::find_sticky_time(double selected_ms, double tolerance_ms) {
  if (!provider_) return;
  const qint64 from = whole_seconds((selected_ms - tolerance_ms) / 1000);
  const qint64 to = whole_seconds((selected_ms + tolerance_ms) / 1000);
  auto answer = [self = QPointer<TimelineWidget>(this), selected_ms,
                 from](const api::MetricsResult& result) {
    if (!self) return;
    Q_EMIT self->dt_selected(
        sticky_time(self->get_rows_with_coordinates(), result.series, selected_ms, from));
  };
  provider_->query_precise_data_filtered(std::move(answer), from, to, std::llround(selected_ms),
                                         filter_);
}

void TimelineWidget::set_export_dialogs(TimelineExportDialogs dialogs) {
  export_dialogs_ = std::move(dialogs);
}

void TimelineWidget::export_interval(double start, double end) {
  if (!provider_) return;
  const QString path = export_dialogs_.choose_file(this);
  // The file is chosen before the query, so cancelling costs no request.
  if (path.isEmpty()) return;
  auto answer = [self = QPointer<TimelineWidget>(this), path](const api::RawExportResult& result) {
    if (self) self->write_export(path, result.text);
  };
  provider_->vm_export_raw(std::move(answer), whole_seconds(start), whole_seconds(end), filter_);
}

void TimelineWidget::write_export(const QString& path, const QByteArray& text) {
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
  // leaves an existing file as it was. Comparing the count catches a short write, and the chain
  // stops at the first step that fails.
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
    export_dialogs_.show_result(this, tr("Export result"), tr("Data saved in %1").arg(path));
    return;
  }
  qCWarning(LOG_TIMELINE) << "Writing the exported samples to" << path
                          << "failed:" << file.errorString();
  export_dialogs_.show_result(this, tr("Export result"),
                              tr("Could not save %1: %2").arg(path, file.errorString()));
}

}  // namespace corvexa::playback
