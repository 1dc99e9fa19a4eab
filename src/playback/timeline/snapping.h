#pragma once
// The time a pick on the timeline plays: the end of the nearest sample of the
// first selected row that has samples near the pick, else the pick itself.

#include <QList>

#include "api/series_map.h"
#include "playback/timeline/timeline_data.h"

namespace corvexa::playback {

// `rows` in tree order; `answer` the samples around the pick; `selected_ms`
// the picked time; `from` the start (whole seconds) of the window that was
// asked for, used when there is no pick. Result in seconds.
double sticky_time(const QList<RowEntry>& rows, const api::SeriesMap& answer, double selected_ms,
                   qint64 from);

}  // namespace corvexa::playback
