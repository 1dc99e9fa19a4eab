#pragma once
// The archive window's arithmetic on a device's media listing: which
// recorded segment holds a chosen moment, where inside it to start, and which
// segment follows it. Pure functions over plain values; any thread.
//
// A listing comes from the device and is trusted for nothing: items without
// a `src`, with times that do not parse, or whose end is not after their
// start are dropped; the rest are ordered by start (then end, then list
// order) and a `src` listed twice keeps only its first item, so that walking
// from one segment to the next always moves forward and always ends.

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace corvexa::playback {

struct MediaSegment {
  QString src;  // path of the media file on the guest API
  QDateTime from;
  QDateTime to;

  // Whole seconds since the epoch: the comparisons are made in these.
  qint64 from_s() const { return from.toSecsSinceEpoch(); }
  qint64 to_s() const { return to.toSecsSinceEpoch(); }
  bool operator==(const MediaSegment&) const = default;
};

// ISO 8601 text; a time without an offset is taken as UTC. None when the
// text is not a valid date and time.
std::optional<QDateTime> parse_listing_time(const QString& text);

// One listing item, none when it is not a usable segment (see above).
std::optional<MediaSegment> parse_segment(const QJsonValue& item);
// The `_items` array of a listing (anything else gives no segments).
QList<MediaSegment> parse_segments(const QJsonValue& items);

// The segment whose interval strictly contains `selected`, compared in
// whole seconds (from < selected < to); when several do, the one that
// starts last. None in a gap, before the first or past the last.
std::optional<MediaSegment> segment_for_time(const QList<MediaSegment>& segments,
                                             const QDateTime& selected);

// Where `selected` lies in the segment, in per mille of its length (whole
// seconds, truncated), 0 when the segment or the distance from its start is
// 0, and kept within 0 to 1000 for a time outside the segment.
int offset_per_mille(const MediaSegment& segment, const QDateTime& selected);

// The segment listed after the one with this `src`; none when that one is
// the last or is not listed at all (playback ends).
std::optional<MediaSegment> next_segment(const QList<MediaSegment>& segments,
                                         const QString& current_src);

// The listing request around a moment: one hour either side, as ISO 8601
// local time with the UTC offset.
struct ListingWindow {
  QString from;
  QString to;
};
ListingWindow listing_window(const QDateTime& around);
inline constexpr qint64 LISTING_HALF_WINDOW_SEC = 3600;

}  // namespace corvexa::playback
