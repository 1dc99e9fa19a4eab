#pragma once
// What a timeline has loaded and what its series tree reports for drawing.
// Plain values, event-loop thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "api/query_filter.h"
#include "api/series_map.h"
#include "playback/timeline/drawable_spans.h"

namespace corvexa::playback {

// One visible row of the series tree; top and bottom (exclusive) in the
// tree's viewport coordinates. Only leaf rows carry a series' full key.
struct RowEntry {
  QString name;
  api::SeriesKey key = 0;
  bool selected = false;
  int top = 0;
  int bottom = 0;

  int height() const { return bottom - top; }
  bool operator==(const RowEntry&) const = default;
};

// The samples of one range and filter. `filter_generation` stands for the
// filter object's identity: every filter change counts one up, so equal
// contents delivered twice still load again.
struct LoadedData {
  bool loaded = false;
  qint64 from = 0;  // whole seconds
  qint64 to = 0;
  quint64 filter_generation = 0;
  std::optional<api::QueryFilter> filter;
  api::SeriesMap series;
  // The same samples ready for drawing, by series key.
  QHash<api::SeriesKey, DrawableSpans> drawable;
  int version = 0;
};

// Recorded media segments; times in ms since the epoch.
struct LoadedSegments {
  bool loaded = false;
  double from = 0;  // seconds with fractions
  double to = 0;
  QList<std::pair<qint64, qint64>> segments;
  DrawableSpans drawable;
  int version = 0;
};

}  // namespace corvexa::playback
