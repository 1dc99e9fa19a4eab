// The statistics record keeps its keys in the fixed order and turns
// libVLC's bit rates into kilobits per second, truncated.

#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include "playback/players/media_records.h"

namespace corvexa::playback {
namespace {

// Fills libVLC's statistics structure by hand, converts it with from_libvlc and reads the record
// back as ordered entries, by key and as JSON. A second, smaller test checks the JSON of a name
// and codec pair. No libVLC instance or media is started, so both tests run on plain values.
TEST(MediaStatsTest, KeysInOrderAndBitRatesInKilobits) {
  libvlc_media_stats_t stats{};
  // The plain counters are numbered by their place in the expected order, so two swapped fields
  // show up as swapped numbers.
  stats.i_read_bytes = 1;
  stats.f_input_bitrate = 0.1234f;  // bytes per microsecond
  stats.i_demux_read_bytes = 3;
  stats.f_demux_bitrate = 0.00099f;
  stats.i_demux_corrupted = 5;
  stats.i_demux_discontinuity = 6;
  stats.i_decoded_video = 7;
  stats.i_decoded_audio = 8;
  stats.i_displayed_pictures = 9;
  stats.i_lost_pictures = 10;
  stats.i_played_abuffers = 11;
  stats.i_lost_abuffers = 12;
  stats.i_sent_packets = 13;
  stats.i_sent_bytes = 14;
  stats.f_send_bitrate = 2.0f;
  const MediaStats record = MediaStats::from_libvlc(stats);

  const QStringList expected_keys = {"read_bytes",    "input_bitrate",   "demux_read_bytes",
                                     "demux_bitrate", "demux_corrupted", "demux_discontinuity",
                                     "decoded_video", "decoded_audio",   "displayed_pictures",
                                     "lost_pictures", "played_abuffers", "lost_abuffers",
                                     "sent_packets",  "sent_bytes",      "send_bitrate"};
  QStringList keys;
  QList<qint64> values;
  for (const auto& [key, value] : record.entries()) {
    keys << key;
    values << value;
  }
  EXPECT_EQ(keys, expected_keys);
  // One byte per microsecond is 8000 kilobits per second: 0.1234 gives 987.2 and is cut to 987,
  // 0.00099 gives 7.92 and becomes 7 rather than 8, and 2.0 gives 16000.
  EXPECT_EQ(values, (QList<qint64>{1, 987, 3, 7, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16000}));
  EXPECT_EQ(record.value("displayed_pictures"), 9);
  // An unknown key reads as zero, just like a counter that has not moved.
  EXPECT_EQ(record.value("no such key"), 0);
  EXPECT_EQ(record.to_json().value("send_bitrate").toInteger(), 16000);
}

TEST(MediaInfoTest, NameAndCodec) {
  const MediaInfo info{"rtsp://localhost:1/main", "H264 - MPEG-4 AVC (part 10)"};
  EXPECT_EQ(info.to_json(), QJsonObject({{"media_name", "rtsp://localhost:1/main"},
                                         {"codec", "H264 - MPEG-4 AVC (part 10)"}}));
}

}  // namespace
}  // namespace corvexa::playback
