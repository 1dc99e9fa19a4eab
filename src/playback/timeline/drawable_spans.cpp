#include "playback/timeline/drawable_spans.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "playback/timeline/timeline_constants.h"

namespace corvexa::playback {

namespace {

// Range-query samples carry the store's text; a text that is no number is
// no sample, rather than the 0 a failed parse would give.
std::optional<int> point_shade(const api::SeriesPoint& point) {
  if (point.text.isEmpty()) return shade_of_value(point.value);
  bool ok = false;
  const double value = point.text.toDouble(&ok);
  if (!ok) return std::nullopt;
  return shade_of_value(value);
}

}  // namespace

DrawableSpans DrawableSpans::from_series(const api::Series& series) {
  DrawableSpans spans;
  spans.group = color_group_of_metric(series.m.value(QStringLiteral("__name__")).toString());
  spans.point_count = int(series.v.size());
  spans.start_.reserve(series.v.size());
  spans.end_.reserve(series.v.size());
  spans.shade_.reserve(series.v.size());
  for (const api::SeriesPoint& point : series.v) {
    if (const std::optional<int> shade = point_shade(point))
      spans.add(point.start_ms, point.end_ms, *shade);
  }
  spans.finish();
  return spans;
}

void DrawableSpans::add(qint64 start_ms, qint64 end_ms, int shade) {
  start_.push_back(start_ms);
  end_.push_back(end_ms);
  shade_.push_back(qint8(std::clamp(shade, 0, MAX_SHADE)));
  max_span_ms_ = std::max(max_span_ms_, double(end_ms) - double(start_ms));
}

void DrawableSpans::finish() {
  if (std::is_sorted(start_.begin(), start_.end())) return;
  std::vector<int> order(start_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return start_[a] < start_[b]; });
  auto permute = [&order](auto& values) {
    std::remove_reference_t<decltype(values)> sorted;
    sorted.reserve(values.size());
    for (const int i : order) sorted.push_back(values[i]);
    values.swap(sorted);
  };
  permute(start_);
  permute(end_);
  permute(shade_);
}

void DrawableSpans::collect_runs(const TimeScale& scale, std::vector<qint8>& columns,
                                 std::vector<BarRun>& runs) const {
  runs.clear();
  const int width = int(std::clamp(std::floor(scale.width), 0.0, 1.0e6));
  const double px_per_ms = scale.scale() / 1000;
  if (width == 0 || start_.empty() || !(px_per_ms > 0) || !std::isfinite(px_per_ms)) return;
  // Column c lives at columns[c + PAD]; the margins take the writes of
  // samples that begin just left or end just right of the area.
  constexpr int PAD = 4;
  if (int(columns.size()) < width + 2 * PAD) columns.resize(width + 2 * PAD, -1);
  qint8* column = columns.data() + PAD;

  const double from_ms = scale.from * 1000;
  // A sample starting this much before the range can still reach column 0.
  const double earliest = from_ms - max_span_ms_ - MIN_BAR_WIDTH / px_per_ms;
  const double latest = from_ms + width / px_per_ms;
  auto first = std::size_t(
      std::lower_bound(start_.begin(), start_.end(), earliest,
                       [](qint64 start, double bound) { return double(start) < bound; }) -
      start_.begin());
  auto last = std::size_t(
      std::lower_bound(start_.begin() + qsizetype(first), start_.end(), latest,
                       [](qint64 start, double bound) { return double(start) < bound; }) -
      start_.begin());

  if (max_span_ms_ * px_per_ms < MIN_BAR_WIDTH) {
    // Zoomed out: every sample is drawn at the minimum width and so covers
    // exactly the two columns whose centres follow its start: c0 and c0 + 1
    // with c0 = ceil(x0 - 0.5), i.e. the start lies in
    // (t(c0 - 0.5), t(c0 + 0.5)]. The sorted starts are walked once against
    // those column bounds, which keeps the loop free of rounding.
    const double ms_per_px = 1 / px_per_ms;
    std::size_t i = first;
    for (int c = -PAD + 1; c <= width && i < last; ++c) {
      const double upper = from_ms + (c + 0.5) * ms_per_px;
      qint8 lightest = -1;
      for (; i < last && double(start_[i]) <= upper; ++i) lightest = std::max(lightest, shade_[i]);
      column[c] = std::max(column[c], lightest);
      column[c + 1] = std::max(column[c + 1], lightest);
    }
  } else {
    for (std::size_t i = first; i < last; ++i) {
      const double start = double(start_[i]);
      const double x0 = (start - from_ms) * px_per_ms;
      const double span = (double(end_[i]) - start) * px_per_ms;
      const double x1 = x0 + std::max(MIN_BAR_WIDTH, span);
      if (x1 <= 0) continue;
      // Without antialiasing a pixel is covered when its centre is.
      const int c0 = std::max(0, int(std::ceil(std::max(x0 - 0.5, -1.0))));
      const int c1 = std::min(width, int(std::ceil(std::min(x1 - 0.5, double(width)))));
      const qint8 shade = shade_[i];
      for (int c = c0; c < c1; ++c) column[c] = std::max(column[c], shade);
    }
  }
  std::fill(columns.begin(), columns.begin() + PAD, qint8(-1));
  std::fill(columns.begin() + PAD + width, columns.end(), qint8(-1));
  for (int c = 0; c < width;) {
    const qint8 shade = column[c];
    if (shade < 0) {
      ++c;
      continue;
    }
    const int begin = c;
    while (c < width && column[c] == shade) column[c++] = -1;
    runs.push_back({begin, c, shade});
  }
}

}  // namespace corvexa::playback
