/*
 * Copies libVLC's counters into an array whose order is set by keys(), so lookup by name, listing
 * and JSON all share one index. Only the position ties a name to its value, so keys() and
 * from_libvlc must change together: a value inserted in one alone would shift the ones after it to
 * wrong names.
 */
#include "playback/players/media_records.h"

#include <vlc/vlc.h>

namespace corvexa::playback {

namespace {

qint64 kilobits(float libvlc_rate) { return static_cast<qint64>(libvlc_rate * 8000.0); }

}  // namespace

const QStringList& MediaStats::keys() {
  static const QStringList names = {"read_bytes",    "input_bitrate",   "demux_read_bytes",
                                    "demux_bitrate", "demux_corrupted", "demux_discontinuity",
                                    "decoded_video", "decoded_audio",   "displayed_pictures",
                                    "lost_pictures", "played_abuffers", "lost_abuffers",
                                    "sent_packets",  "sent_bytes",      "send_bitrate"};
  return names;
}

MediaStats MediaStats::from_libvlc(const libvlc_media_stats_t& stats) {
  MediaStats result;
  result.values = {stats.i_read_bytes,
                   kilobits(stats.f_input_bitrate),
                   stats.i_demux_read_bytes,
                   kilobits(stats.f_demux_bitrate),
                   stats.i_demux_corrupted,
                   stats.i_demux_discontinuity,
                   stats.i_decoded_video,
                   stats.i_decoded_audio,
                   stats.i_displayed_pictures,
                   stats.i_lost_pictures,
                   stats.i_played_abuffers,
                   stats.i_lost_abuffers,
                   stats.i_sent_packets,
                   stats.i_sent_bytes,
                   kilobits(stats.f_send_bitrate)};
  return result;
}

qint64 MediaStats::value(const QString& key) const {
  const qsizetype index = keys().indexOf(key);
  // An unknown key gives 0, which a caller cannot tell from a counter that stands at 0.
  return index < 0 ? 0 : values[static_cast<size_t>(index)];
}

QList<QPair<QString, qint64>> MediaStats::entries() const {
  QList<QPair<QString, qint64>> result;
  for (qsizetype i = 0; i < keys().size(); ++i)
    result.append({keys()[i], values[static_cast<size_t>(i)]});
  return result;
}

QJsonObject MediaStats::to_json() const {
  QJsonObject object;
  // QJsonObject sorts by key, so the order of entries() is not kept in the JSON.
  for (const auto& [key, value] : entries()) object.insert(key, value);
  return object;
}

QJsonObject MediaInfo::to_json() const { return {{"media_name", media_name}, {"codec", codec}}; }

}  // namespace corvexa::playback
