#pragma once
// What the range controls read of the timeline they steer: its current range
// and cursor, asked afresh at every use (the controls keep no range of their
// own), and whether it is read-only. The window fills it from its timeline;
// a test from plain values. Event-loop thread only.

#include <QDateTime>
#include <functional>
#include <optional>
#include <utility>

namespace corvexa::playback {

struct TimelineAccess {
  // The displayed range as local date-times; without it the controls fall
  // back to the range in their own editors.
  std::function<std::pair<QDateTime, QDateTime>()> date_from_to;
  // The cursor time in seconds since the epoch, none while it is unset.
  std::function<std::optional<double>()> cursor_time;
  // Live timelines: every range control is disabled.
  bool read_only = false;
};

}  // namespace corvexa::playback
