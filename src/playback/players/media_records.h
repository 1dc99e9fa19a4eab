#pragma once
// The records the players send: libVLC's statistics of the playing media
// (media_stats_signal) and what was opened with its video codec
// (media_info_signal). Plain values; any thread.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>

struct libvlc_media_stats_t;

namespace corvexa::playback {

struct MediaStats {
  // The keys in their fixed order: read_bytes, input_bitrate, ...,
  // send_bitrate. The three bit rates are kilobits per second.
  static const QStringList& keys();

  // libVLC's figures; its bit rates (bytes per microsecond) times 8000,
  // truncated.
  static MediaStats from_libvlc(const libvlc_media_stats_t& stats);

  // The value of a key of keys(); 0 for any other text.
  qint64 value(const QString& key) const;
  // (key, value) in the order of keys().
  QList<QPair<QString, qint64>> entries() const;
  QJsonObject to_json() const;

  std::array<qint64, 15> values{};
};

struct MediaInfo {
  QString media_name;  // the address or file that was opened
  QString codec;       // libVLC's description of the video codec, or empty
  QJsonObject to_json() const;
};

}  // namespace corvexa::playback

Q_DECLARE_METATYPE(corvexa::playback::MediaStats)
Q_DECLARE_METATYPE(corvexa::playback::MediaInfo)
