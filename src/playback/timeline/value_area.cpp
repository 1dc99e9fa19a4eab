/*
 * Paints the bars of a timeline and turns mouse input over them into notifications on the
 * timeline. A paint first lets the timeline request data, then stacks the interval, the cached
 * layer, the cursor and the dragged time. For the layer, each series with data becomes pixel runs,
 * which are gathered by colour group and shade and then flushed together. Clicks define an
 * interval, but its end is stored only through set_interval, after interval_proposed was emitted.
 * The drawing steps share scratch buffers, so they must run one after another.
 */
#include "playback/timeline/value_area.h"

#include <QAction>
#include <QDateTime>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <exception>

#include "playback/timeline/time_scale.h"
#include "playback/timeline/time_text.h"
#include "playback/timeline/timeline_constants.h"
#include "playback/timeline/timeline_logging.h"
#include "playback/timeline/timeline_widget.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

// The segment strip's colour is part of the timeline's look in every theme.
const QColor SEGMENT_COLOR(255, 153, 102);
// The centre line of the first compact bar, kept below the segment strip, which is drawn over the
// bars later.
constexpr int COMPACT_TOP = SEGMENT_STRIP_THICKNESS + 2;

QColor with_alpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// Rounds to the nearest millisecond instead of cutting off: 12.0006 s becomes 12001 ms, not 12000.
QDateTime local_time(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000)).toLocalTime();
}

// Pixel positions far outside the area are drawn as just outside it, so odd
// times never overflow the painter's integer coordinates.
double on_screen(double x) { return std::clamp(x, -1.0e5, 1.0e5); }

// The pixel rows [top, bottom) a horizontal line at y of that thickness
// covers without antialiasing: those whose centres lie inside it.
std::pair<int, int> covered_rows(double y, double thickness) {
  // Rounds an edge to the first pixel row whose centre is not above it. For y = 10 and thickness 3
  // the edges 8.5 and 11.5 give 8 and 11, so rows 8, 9 and 10 are covered. Clamping comes first so
  // that the conversion to int cannot overflow.
  const auto edge = [](double v) { return int(std::ceil(std::clamp(v, -1.0e5, 1.0e5) - 0.5)); };
  return {edge(y - thickness / 2), edge(y + thickness / 2)};
}

// x * a / 255 for the four channels of a premultiplied pixel at once.
quint32 byte_mul(quint32 x, quint32 a) {
  // Two channels are handled per multiplication, each with 16 bits of room, so no carry reaches
  // its neighbour. Adding the high byte and 0x80 before the shift replaces a division by 255 with
  // rounding. For a channel of 255 and a = 128: 32640 + 127 + 128 = 32895, and shifted by 8 that
  // is 128.
  quint32 t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = x + ((x >> 8) & 0xff00ff) + 0x800080;
  x &= 0xff00ff00;
  return x | t;
}

// Source-over of one colour on rectangles of a premultiplied picture. With
// `uniform_columns` every rectangle's lines hold the same pixels before (a
// row's bar lies inside its row, which holds at most its selection band), so
// the first line is blended and copied to the others.
void blend_rects(QImage& image, const QList<QRect>& rects, const QColor& color,
                 bool uniform_columns) {
  // The picture holds premultiplied pixels, so the source must be premultiplied too before the two
  // can be added.
  const quint32 source = qPremultiply(color.rgba());
  const quint32 inverse = 255 - qAlpha(source);
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const QRect bounds = image.rect();
  for (const QRect& rect : rects) {
    // The loops below write through raw pointers with no painter to clip them, so a rectangle
    // reaching outside the picture has to be cut here.
    const QRect area = rect & bounds;
    if (area.isEmpty()) continue;
    const int blended_lines = uniform_columns ? 1 : area.height();
    for (int y = area.top(); y < area.top() + blended_lines; ++y) {
      auto* line = reinterpret_cast<quint32*>(bits + y * stride);
      for (int x = area.left(); x <= area.right(); ++x)
        line[x] = source + byte_mul(line[x], inverse);
    }
    // Copies the blended first line downwards, four bytes per pixel. Without uniform columns all
    // lines were blended above and the copy loop does not run.
    const uchar* first = bits + area.top() * stride + area.left() * 4;
    for (int y = area.top() + blended_lines; y <= area.bottom(); ++y)
      std::memcpy(bits + y * stride + area.left() * 4, first, std::size_t(area.width()) * 4);
  }
}

}  // namespace

// Mouse tracking delivers move events while no button is held, which the time tooltip and the
// preview of an open interval depend on. The shades are computed once and indexed by group, in the
// same order as the batches.
ValueArea::ValueArea(TimelineWidget* timeline) : QWidget(timeline), timeline_(timeline) {
  setMouseTracking(true);
  for (int g = 0; g < COLOR_GROUP_COUNT; ++g) shades_[g] = color_shades(MetricsColorGroup(g));
}

// Replaces the whole interval and ends a running preview. It emits nothing, so it can answer a
// notification without starting another round. The ends are stored as given, without being put in
// order.
void ValueArea::set_interval(double start, double end) {
  proposed_end_.reset();
  if (start < 0 || end < 0) {
    start_.reset();
    end_.reset();
  } else {
    start_ = start;
    end_ = end;
  }
  update();
}

// Clears only this widget's state; callers emit interval_proposed(-1, -1) themselves so that the
// handles are cleared as well.
void ValueArea::forget_interval() {
  start_.reset();
  end_.reset();
  proposed_end_.reset();
  update();
}

// An exception must not escape into Qt's event dispatch, so a failure while painting is logged and
// the frame stays as far as it got.
void ValueArea::paintEvent(QPaintEvent*) {
  timeline_->load_rows_data();
  timeline_->load_segments();
  QPainter painter(this);
  try {
    paint(painter);
  } catch (const std::exception& error) {
    qCWarning(LOG_TIMELINE) << "Painting the timeline failed:" << error.what();
  }
}

// The interval goes below the layer, whose transparent background lets it show between the bars.
// It, the cursor and the dragged time are not part of the layer key, so they are drawn afresh on
// every paint.
void ValueArea::paint(QPainter& painter) {
  const TimeScale scale = timeline_->scale();
  paint_interval(painter, scale);
  refresh_layer();
  painter.drawImage(QPointF(0, 0), layer_);
  paint_cursor(painter, scale);
  paint_proposed_time(painter, scale);
}

void ValueArea::paint_interval(QPainter& painter, const TimeScale& scale) const {
  if (!start_) return;
  // A final end wins over the preview. The preview may lie left of the start, hence the minimum
  // and the absolute width below.
  const std::optional<double> end = end_ ? end_ : proposed_end_;
  if (!end) return;
  const double x0 = on_screen(scale.x(*start_));
  const double x1 = on_screen(scale.x(*end));
  painter.fillRect(QRectF(std::min(x0, x1), 0, std::fabs(x1 - x0), height()),
                   with_alpha(palette().color(QPalette::Highlight), INTERVAL_ALPHA));
}

// Anything the layer's drawing depends on must be part of the key, or a change to it leaves the
// old picture on screen. When the key matches, the figures of the last redraw stay in stats_ and
// only layer_redrawn is reset.
void ValueArea::refresh_layer() {
  const TimeScale scale = timeline_->scale();
  LayerKey key{timeline_->get_rows_data().version,
               timeline_->get_stream_segments_data().version,
               scale.from,
               scale.to,
               size(),
               devicePixelRatioF(),
               timeline_->compact_mode(),
               palette().cacheKey(),
               timeline_->rows_for_drawing()};
  stats_.layer_redrawn = false;
  if (key == layer_key_ && !layer_.isNull()) return;
  stats_ = PaintStats{true, 0, width(), 0, 0, 0, 0};
  // The picture is sized in device pixels: a 400 x 100 widget at ratio 2 gets 800 x 200. Setting
  // the ratio on it lets the drawing code keep using widget coordinates.
  const QSize pixels = size() * key.pixel_ratio;
  if (layer_.size() != pixels) layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  layer_.setDevicePixelRatio(key.pixel_ratio);
  // The image is reused while its size stays the same, so the previous drawing has to be wiped.
  layer_.fill(Qt::transparent);
  if (!layer_.isNull()) {
    QPainter painter(&layer_);
    if (key.compact) {
      draw_compact_rows(painter, scale, key.rows);
    } else {
      draw_rows(painter, scale, key.rows);
    }
    // Segments and then guidelines come after the bars so that they stay visible on top of them.
    draw_segments(painter, scale);
    draw_guidelines(painter, scale);
  }
  // Stored last, so a state whose drawing threw is not recorded as drawn.
  layer_key_ = std::move(key);
}

void ValueArea::add_runs(const DrawableSpans& spans, const TimeScale& scale, double y,
                         double thickness) {
  // Only collects: the runs overwrite the scratch buffer, are sorted into the batches by shade,
  // and reach the picture when flush_runs is called. A caller that skips the flush leaves them for
  // the next one.
  spans.collect_runs(scale, columns_, runs_);
  const auto [top, bottom] = covered_rows(y, thickness);
  QList<QRect>* batch = batches_[int(spans.group)].data();
  for (const BarRun& run : runs_)
    batch[run.shade].append(QRect(run.x0, top, run.x1 - run.x0, bottom - top));
  const int count = int(runs_.size());
  ++stats_.rows_drawn;
  stats_.total_primitives += count;
  stats_.max_row_primitives = std::max(stats_.max_row_primitives, count);
}

// A horizontal line of thickness t with flat ends covers exactly the pixels
// of its rectangle. The rectangles of one paint never overlap (one run per
// column and row), so they are blended straight into the picture, the way
// the raster engine fills a solid colour, at a fraction of the cost of
// tens of thousands of painter calls. Scaled pictures go through the painter.
void ValueArea::flush_runs(QPainter& painter, bool uniform_columns) {
  // Direct blending takes the rectangles as pixel positions and the pixels as 32-bit premultiplied
  // values, so it needs a ratio of 1 and exactly this format.
  const bool direct =
      layer_.devicePixelRatio() == 1 && layer_.format() == QImage::Format_ARGB32_Premultiplied;
  painter.setPen(Qt::NoPen);
  for (int g = 0; g < COLOR_GROUP_COUNT; ++g) {
    for (int s = 0; s < SHADE_COUNT; ++s) {
      QList<QRect>& batch = batches_[g][s];
      if (batch.isEmpty()) continue;
      if (direct) {
        blend_rects(layer_, batch, shades_[g][s], uniform_columns);
      } else {
        painter.setBrush(shades_[g][s]);
        painter.drawRects(batch.constData(), int(batch.size()));
      }
      ++stats_.brushes;
      // The batches outlive the paint; left filled, they would be drawn again by the next one.
      batch.clear();
    }
  }
}

// Rows must be ordered from top to bottom, because the loop stops at the first one below the area.
// A selected row gets its band even without data. Bars are flushed after the loop, so they lie
// over the bands.
void ValueArea::draw_rows(QPainter& painter, const TimeScale& scale, const QList<RowEntry>& rows) {
  const auto& drawable = timeline_->get_rows_data().drawable;
  const QColor band = with_alpha(palette().color(QPalette::Highlight), SELECTED_ROW_ALPHA);
  for (const RowEntry& row : rows) {
    if (row.bottom <= 0) continue;
    if (row.top >= height()) break;
    if (row.selected) painter.fillRect(QRect(0, row.top, width(), row.height()), band);
    const auto it = drawable.constFind(row.key);
    if (it == drawable.constEnd()) continue;
    const double h = row.height();
    // The bar is a third of the row high and sits just below its middle. A row of height 24 ending
    // at 24 gets centre 24 - 10 - 1 = 13 and thickness 8, which covers pixel rows 9 to 16.
    add_runs(*it, scale, row.bottom - (h / 2 - 2) - 1, h / 3);
  }
  flush_runs(painter, true);
}

void ValueArea::draw_compact_rows(QPainter& painter, const TimeScale& scale,
                                  const QList<RowEntry>& rows) {
  const auto& drawable = timeline_->get_rows_data().drawable;
  if (rows.isEmpty()) return;
  // Ignores the rows' own coordinates and spreads them evenly. With 90 pixels below COMPACT_TOP
  // and 3 rows the step is 30. A row without data keeps its slot empty.
  const double step = double(height() - COMPACT_TOP) / rows.size();
  for (int k = 0; k < rows.size(); ++k) {
    const auto it = drawable.constFind(rows[k].key);
    if (it == drawable.constEnd()) continue;
    add_runs(*it, scale, COMPACT_TOP + k * step, COMPACT_BAR_THICKNESS);
  }
  // Many rows in a low area overlap one another.
  flush_runs(painter, false);
}

void ValueArea::draw_segments(QPainter& painter, const TimeScale& scale) {
  const DrawableSpans& segments = timeline_->get_stream_segments_data().drawable;
  if (segments.empty()) return;
  // Reuses the scratch buffers, which is fine once the row runs are in their batches. The runs'
  // shades are ignored, as the strip has one colour.
  segments.collect_runs(scale, columns_, runs_);
  QList<QRectF> rects;
  rects.reserve(qsizetype(runs_.size()));
  // A line along the top edge: half of its thickness lies above the area.
  for (const BarRun& run : runs_)
    rects.append(
        QRectF(run.x0, -SEGMENT_STRIP_THICKNESS / 2.0, run.x1 - run.x0, SEGMENT_STRIP_THICKNESS));
  painter.setPen(Qt::NoPen);
  painter.setBrush(SEGMENT_COLOR);
  painter.drawRects(rects.constData(), int(rects.size()));
  stats_.segment_primitives = int(rects.size());
}

void ValueArea::draw_guidelines(QPainter& painter, const TimeScale& scale) const {
  const GuidelineSpacing spacing = guideline_spacing(scale.duration());
  painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
  for (const double ms : guideline_times(scale.from, scale.to, spacing.big_ms)) {
    // Guideline times are in milliseconds, the scale in seconds. The half pixel centres the line
    // on a column: x = 120.7 becomes 120.5, which fills column 120 instead of straddling two.
    const double x = std::floor(scale.x(ms / 1000)) + 0.5;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  }
}

void ValueArea::paint_cursor(QPainter& painter, const TimeScale& scale) const {
  const std::optional<double> cursor = timeline_->get_tpos();
  if (!cursor) return;
  const double x = on_screen(scale.x(*cursor));
  painter.setPen(Qt::NoPen);
  painter.setBrush(
      QBrush(with_alpha(palette().color(QPalette::Mid), CURSOR_ALPHA), Qt::Dense4Pattern));
  painter.drawRect(QRectF(x - CURSOR_BAND_WIDTH / 2.0, 0, CURSOR_BAND_WIDTH, height()));
  painter.setPen(QPen(palette().color(QPalette::WindowText), CURSOR_LINE_WIDTH));
  painter.drawLine(QPointF(x, 0), QPointF(x, height()));

  QFont font = default_font_mono();
  font.setPointSize(font.pointSize() + 1);
  font.setBold(true);
  const QFontMetrics metrics(font);
  const QString text = format_time(*cursor, DT_FORMAT_DETAILED);
  const int text_width = metrics.horizontalAdvance(text);
  double left = x + CURSOR_TEXT_OFFSET_X;
  // Moves the text to the cursor's left when it would pass the right edge. With x = 780, width
  // 800, text 100 and offset 5, left goes from 785 to 675, so the text ends 5 pixels before the
  // cursor.
  if (left + text_width > width()) left -= text_width + 2 * CURSOR_TEXT_OFFSET_X;
  const QRectF box(left, CURSOR_TEXT_OFFSET_Y, text_width, metrics.height());
  painter.fillRect(box, with_alpha(palette().color(QPalette::Dark), CURSOR_ALPHA));
  painter.setFont(font);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void ValueArea::paint_proposed_time(QPainter& painter, const TimeScale& scale) const {
  const std::optional<double> proposed = timeline_->proposed_time();
  if (!proposed) return;
  const double x = on_screen(scale.x(*proposed));
  painter.setPen(QPen(palette().color(QPalette::Highlight), CURSOR_LINE_WIDTH, Qt::DotLine));
  painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

void ValueArea::mouseMoveEvent(QMouseEvent* event) {
  const double time = timeline_->scale().t(event->position().x());
  QToolTip::showText(event->globalPosition().toPoint(), format_time(time, DT_FORMAT_DETAILED),
                     this);
  // Between the first and the second click the preview end follows the mouse.
  if (start_ && !end_) {
    proposed_end_ = time;
    update();
  }
}

// The first left click sets the start, the second proposes the interval, and further ones do
// nothing until it is cleared. A right click drops an unfinished interval and opens the menu for a
// complete one.
void ValueArea::mouseReleaseEvent(QMouseEvent* event) {
  if (timeline_->read_only()) return;
  const double time = timeline_->scale().t(event->position().x());
  if (event->button() == Qt::LeftButton) {
    if (!start_) {
      start_ = time;
      // A provisional end makes the new interval visible before the mouse moves.
      proposed_end_ = time + PROPOSED_INTERVAL_SEC;
      update();
    } else if (!end_) {
      double start = *start_;
      double end = time;
      // The second click may be earlier than the first: a start of 200 and a click at 150 are
      // proposed as 150 to 200. end_ stays unset here until set_interval is called.
      if (start > end) std::swap(start, end);
      Q_EMIT timeline_->interval_proposed(start, end);
    }
    return;
  }
  if (event->button() != Qt::RightButton) return;
  if (!end_) {
    forget_interval();
    Q_EMIT timeline_->interval_proposed(-1, -1);
    return;
  }
  QMenu* menu = create_interval_menu(this);
  // popup returns at once, so the menu must outlive this function and delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPosition().toPoint());
}

QMenu* ValueArea::create_interval_menu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  // The actions capture these values, so they work on the interval as it was when the menu was
  // created, even if it changes meanwhile.
  const double start = start_.value_or(0);
  const double end = end_.value_or(0);
  menu->addAction(get_stylable_icon(PLAY_ICON), tr("Play"), this, [this, start] {
    const double scale = timeline_->scale().scale();
    // Turns a distance on screen into time at the zoom in force when Play is chosen: 5 points at
    // 0.5 pixels per second are 10 s, sent as 10000 ms. A scale of zero gives no tolerance instead
    // of a division by zero.
    const double tolerance = scale > 0 ? STICKY_POINTS / scale : 0;
    Q_EMIT timeline_->precise_sticky_requested(start * 1000, tolerance * 1000);
    timeline_->start_working_indicator();
  });
  menu->addSeparator();
  menu->addAction(tr("Zoom timeline to this interval"), this, [this, start, end] {
    Q_EMIT timeline_->from_to_be_changed(local_time(start), local_time(end));
  });
  menu->addAction(tr("Zoom timeline to today"), this, [this] {
    // Read once, so that both ends of the range belong to the same day even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    Q_EMIT timeline_->from_to_be_changed(now.date().startOfDay(), now);
  });
  menu->addSeparator();
  menu->addAction(tr("Export data from this interval"), this,
                  [this, start, end] { timeline_->export_interval(start, end); });
  menu->addSeparator();
  menu->addAction(tr("Clear interval"), this, [this] {
    forget_interval();
    Q_EMIT timeline_->interval_proposed(-1, -1);
  });
  return menu;
}

void ValueArea::wheelEvent(QWheelEvent* event) {
  if (timeline_->read_only()) return;
  Q_EMIT timeline_->zoom_requested(event->angleDelta().y());
}

void ValueArea::leaveEvent(QEvent* event) {
  QToolTip::hideText();
  QWidget::leaveEvent(event);
}

}  // namespace corvexa::playback
