/*
 * Turns a device's JSON media listing into an ordered list of segments and answers questions about
 * it. parse_segments filters items through parse_segment, sorts them and removes repeats;
 * segment_for_time and next_segment depend on that order, so give them its result.
 * offset_per_mille then places the moment inside the segment found. Nothing is kept between calls.
 */
#include "playback/archive_window/segment_lookup.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "api/api_async_comunicator.h"

namespace corvexa::playback {

std::optional<QDateTime> parse_listing_time(const QString& text) {
  QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  // Qt reads a text without an offset as local time; the device means UTC.
  if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
  return time;
}

std::optional<MediaSegment> parse_segment(const QJsonValue& item) {
  const QJsonObject object = item.toObject();
  const QJsonValue src = object.value(QLatin1String("src"));
  const QJsonValue from_text = object.value(QLatin1String("from"));
  const QJsonValue to_text = object.value(QLatin1String("to"));
  // An item that is not an object gives an empty QJsonObject, so its missing fields are rejected
  // here too.
  if (!src.isString() || src.toString().isEmpty() || !from_text.isString() || !to_text.isString())
    return std::nullopt;
  const std::optional<QDateTime> from = parse_listing_time(from_text.toString());
  const std::optional<QDateTime> to = parse_listing_time(to_text.toString());
  // Compared in milliseconds, so a segment within one second (10:00:00.200 to 10:00:00.900) is
  // kept although from_s() equals to_s(); segment_for_time never picks it.
  if (!from || !to || *to <= *from) return std::nullopt;
  return MediaSegment{src.toString(), *from, *to};
}

QList<MediaSegment> parse_segments(const QJsonValue& items) {
  QList<MediaSegment> segments;
  for (const QJsonValue& item : items.toArray())
    if (std::optional<MediaSegment> segment = parse_segment(item)) segments.append(*segment);
  std::stable_sort(segments.begin(), segments.end(),
                   [](const MediaSegment& a, const MediaSegment& b) {
                     return a.from != b.from ? a.from < b.from : a.to < b.to;
                   });
  QSet<QString> seen;
  QList<MediaSegment> unique;
  for (const MediaSegment& segment : segments)
    if (!seen.contains(segment.src)) {
      seen.insert(segment.src);
      unique.append(segment);
    }
  return unique;
}

std::optional<MediaSegment> segment_for_time(const QList<MediaSegment>& segments,
                                             const QDateTime& selected) {
  if (!selected.isValid()) return std::nullopt;
  const qint64 t = selected.toSecsSinceEpoch();
  std::optional<MediaSegment> found;
  // No early exit: the list is sorted by start, so a later match overwrites an earlier one. With
  // segments 0 to 100 and 90 to 200, t = 95 gives the second and t = 90 the first.
  for (const MediaSegment& segment : segments)
    if (segment.from_s() < t && t < segment.to_s()) found = segment;
  return found;
}

int offset_per_mille(const MediaSegment& segment, const QDateTime& selected) {
  const qint64 length = segment.to_s() - segment.from_s();
  const qint64 into = selected.toSecsSinceEpoch() - segment.from_s();
  if (length <= 0 || into <= 0) return 0;
  if (into >= length) return 1000;
  // Multiplied before dividing, since 90 / 3600 alone would truncate to 0; 90 s into an hour gives
  // 25.
  return static_cast<int>(into * 1000 / length);
}

std::optional<MediaSegment> next_segment(const QList<MediaSegment>& segments,
                                         const QString& current_src) {
  const auto current = std::find_if(segments.cbegin(), segments.cend(),
                                    [&](const MediaSegment& s) { return s.src == current_src; });
  // The end check comes first because current + 1 must not be formed from the end iterator.
  if (current == segments.cend() || current + 1 == segments.cend()) return std::nullopt;
  return *(current + 1);
}

ListingWindow listing_window(const QDateTime& around) {
  return {api::ApiAsyncComunicator::local_iso_text(around.addSecs(-LISTING_HALF_WINDOW_SEC)),
          api::ApiAsyncComunicator::local_iso_text(around.addSecs(LISTING_HALF_WINDOW_SEC))};
}

}  // namespace corvexa::playback
