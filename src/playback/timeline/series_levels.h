#pragma once
// Where a series sits in the series tree: pipeline, metric, the remaining
// labels by name, then (pipeline mode) the source. Each level is keyed by the
// labels up to it, so series sharing a prefix share those items; the last
// level carries the series' own key, which the bars are looked up by.

#include <QList>
#include <QString>

#include "api/series_map.h"

namespace corvexa::playback {

struct SeriesLevel {
  api::SeriesKey key = 0;
  QString text;

  bool operator==(const SeriesLevel&) const = default;
};

// Levels whose label the series lacks are left out; outside pipeline mode
// `source` is no level, though it still belongs to the series' key.
QList<SeriesLevel> series_levels(const api::LabelSet& labels, bool pipeline_mode);

}  // namespace corvexa::playback
