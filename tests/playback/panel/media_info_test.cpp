// The media information tab fed with the player's records: the media link,
// the codec, the statistics grid (which key shows where) and the bit-rate
// chart.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QVariantMap>

#include "playback/panel/media_info_widget.h"
#include "playback/realtime_chart.h"
#include "playback/realtime_chart_area.h"
#include "widgets/fonts.h"

using namespace corvexa::playback;

namespace {

// A statistics record as the player sends it: every key in the player's
// order, each with a value of its own so a key shown in the wrong place shows.
QVariantMap statistics_record() {
  // The values count up from 1001 in this order, and the tests below compare labels with those
  // numbers, so adding or moving a key shifts the value of each key after it. For instance
  // read_bytes gets 1001 and demux_read_bytes 1003, which tells the two apart when a label shows
  // one of them.
  const char* keys[] = {"read_bytes",    "input_bitrate",   "demux_read_bytes",
                        "demux_bitrate", "demux_corrupted", "demux_discontinuity",
                        "decoded_video", "decoded_audio",   "displayed_pictures",
                        "lost_pictures", "played_abuffers", "lost_abuffers",
                        "sent_packets",  "sent_bytes",      "send_bitrate"};
  QVariantMap record;
  int value = 1000;
  // QVariantMap sorts by key, so the order of the array decides only the values and not the order
  // of the record.
  for (const char* key : keys) record.insert(key, ++value);
  return record;
}

// The grid's texts row by row ("|" between columns).
QStringList grid_rows(const MediaInfoWidget& widget) {
  const auto* grid = widget.findChild<QGridLayout*>();
  // A failed ASSERT returns without a value, which this function cannot do, so the failure is only
  // recorded here and the null check below ends the function with an empty list.
  EXPECT_TRUE(grid);
  QStringList rows;
  if (!grid) return rows;
  for (int row = 0; row < grid->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column) {
      const QLayoutItem* item = grid->itemAtPosition(row, column);
      // A position can be empty or hold something other than a label; both end as a null label and
      // add no cell.
      const auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
      // A label spanning both columns is found at both positions.
      if (label && (column == 0 || grid->itemAtPosition(row, 0) != item)) cells << label->text();
    }
    // A row without labels still adds an empty text, so the index in the list stays the row of the
    // grid.
    rows << cells.join('|');
  }
  return rows;
}

TEST(PanelMediaInfo, StartsWithItsInitialTexts) {
  MediaInfoWidget widget;
  auto* caption = widget.findChild<QLabel*>("videoSegment");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), "Video segment");
  EXPECT_EQ(widget.media_label()->text(), "No media");
  // "Codec" and "Unknown" stand without a bar because each is the only label of its row, while the
  // statistics rows have one label per column.
  EXPECT_EQ(grid_rows(widget), (QStringList{"Codec", "Unknown", "Read bytes|Decoded video", "0|0",
                                            "Displayed pictures|Lost pictures", "0|0"}));
  EXPECT_EQ(widget.bitrate_chart()->title(), "Bitrate");
  EXPECT_EQ(widget.bitrate_chart()->unit_text(), "kbps");
  EXPECT_EQ(widget.codec_label()->font().family(), corvexa::default_font_mono().family());
  EXPECT_EQ(widget.codec_label()->font().pointSize(), corvexa::default_font_mono().pointSize() - 3);
}

TEST(PanelMediaInfo, StatisticsShowTheirKeysInTheGridAndTheBitrateInTheChart) {
  MediaInfoWidget widget;
  // The widget is never shown here, so no layout pass sizes the chart area and the test does it by
  // hand.
  widget.bitrate_chart()->area()->resize(450, 60);
  widget.show_media_stats(statistics_record());
  // demux_read_bytes 1003, decoded_video 1007, displayed 1009, lost 1010.
  EXPECT_EQ(grid_rows(widget),
            (QStringList{"Codec", "Unknown", "Read bytes|Decoded video", "1003|1007",
                         "Displayed pictures|Lost pictures", "1009|1010"}));
  // demux_bitrate 1004 kbps, zero-padded to seven with one decimal.
  EXPECT_EQ(widget.bitrate_chart()->value_text(), "01004.0");
  EXPECT_EQ(widget.bitrate_chart()->area()->raw_count(), 1);

  // The same record as JSON (numbers arrive as doubles); a bit rate of 0
  // is no sample.
  QJsonObject json = QJsonObject::fromVariantMap(statistics_record());
  // Seven digits matter here: QString::number() keeps six significant digits of a double by
  // default and would give "5.24288e+06", so the label has to be formatted as a whole number.
  json["demux_read_bytes"] = 5242880;
  // The key is present but zero, so the chart must keep both its text and its single sample from
  // the first record.
  json["demux_bitrate"] = 0;
  widget.show_media_stats_json(json);
  EXPECT_EQ(widget.read_bytes_label()->text(), "5242880");
  EXPECT_EQ(widget.bitrate_chart()->value_text(), "01004.0");
  EXPECT_EQ(widget.bitrate_chart()->area()->raw_count(), 1);

  // A record without some keys leaves their values as they were.
  widget.show_media_stats({{"lost_pictures", 3}});
  // Only the key in the record changes its label: lost pictures go from 1010 to 3 while decoded
  // video stays at the 1007 of the first record.
  EXPECT_EQ(widget.lost_pictures_label()->text(), "3");
  EXPECT_EQ(widget.decoded_video_label()->text(), "1007");
}

// One media name with the text the link shows and the address it leads to. The name field becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct MediaCase {
  const char* name;
  const char* media_name;
  const char* link_text;
  const char* href;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

class MediaLinkTest : public ::testing::TestWithParam<MediaCase> {};

TEST_P(MediaLinkTest, MediaNameBecomesARedDownloadLink) {
  const MediaCase& c = GetParam();
  MediaInfoWidget widget;
  widget.show_media_info({{"media_name", c.media_name}, {"codec", "H264 - MPEG-4 AVC (part 10)"}});
  EXPECT_EQ(MediaInfoWidget::media_link_text(c.media_name), QString(c.link_text));
  // Both parts are escaped before they enter the markup, so the "&" of "?x=1&y=2" is expected as
  // "&amp;" in the link. The two-argument arg() fills both markers in one pass, so a "%20" in the
  // address is not taken for a marker.
  const QString expected_link =
      QStringLiteral("<a href=\"%1\" style=\"color: red;\">%2</a>")
          .arg(QString(c.href).toHtmlEscaped(), QString(c.link_text).toHtmlEscaped());
  EXPECT_EQ(widget.media_label()->text(), expected_link);
  EXPECT_EQ(widget.media_label()->toolTip(),
            "<b>Click to download</b><br>" + QString(c.link_text).toHtmlEscaped());
  EXPECT_EQ(widget.codec_label()->text(), "H264 - MPEG-4 AVC (part 10)");
}

// For http and local files the text is the last part of the path, decoded and without the query:
// "seg%20002.mp4?x=1&y=2" shows as "seg 002.mp4". An rtsp address shows whole and keeps its
// spelling, but its target gets a lower-case scheme. A local path becomes a file address with its
// space encoded as "%20".
INSTANTIATE_TEST_SUITE_P(
    PanelMedia, MediaLinkTest,
    ::testing::Values(
        MediaCase{"http_segment",
                  "http://localhost:40123/api/media/pipelines/entrance/2026/12/16/segment_001.mp4",
                  "segment_001.mp4",
                  "http://localhost:40123/api/media/pipelines/entrance/2026/12/16/segment_001.mp4"},
        MediaCase{"http_segment_with_query", "http://localhost:40123/media/seg%20002.mp4?x=1&y=2",
                  "seg 002.mp4", "http://localhost:40123/media/seg%20002.mp4?x=1&y=2"},
        MediaCase{"rtsp_shown_whole", "rtsp://localhost:40554/entrance",
                  "rtsp://localhost:40554/entrance", "rtsp://localhost:40554/entrance"},
        MediaCase{"rtsp_any_case", "RTSP://localhost:40554/a", "RTSP://localhost:40554/a",
                  "rtsp://localhost:40554/a"},
        MediaCase{"local_file", "/home/op/videos/clip 1.mp4", "clip 1.mp4",
                  "file:///home/op/videos/clip%201.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Receives what the desktop would be asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
public Q_SLOTS:
  // QDesktopServices calls this by its name through the meta-object system, so it must remain a
  // slot named "open" that takes one QUrl, and the class needs Q_OBJECT and the moc include at the
  // end.
  void open(const QUrl& url) { opened << url; }
};

TEST(PanelMediaInfo, ClickingTheLinkHandsTheUrlToTheDesktop) {
  MediaInfoWidget widget;
  UrlCatcher catcher;
  // From here on openUrl() hands http addresses to the catcher, so no browser starts during the
  // test. Other schemes are not redirected.
  QDesktopServices::setUrlHandler("http", &catcher, "open");
  const QString url = "http://localhost:40123/api/media/streams/stream1/segment_007.mp4";
  widget.show_media_info({{"media_name", url}, {"codec", ""}});
  EXPECT_EQ(widget.codec_label()->text(), "");
  // Emitting the label's signal stands in for a mouse click, which would need the widget shown and
  // the link's position known.
  Q_EMIT widget.media_label()->linkActivated(url);
  // The handler holds for the whole process, so it is taken back before the catcher goes out of
  // scope and before other tests run.
  QDesktopServices::unsetUrlHandler("http");
  EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(url)});
}

TEST(PanelMediaInfo, ClearEmptiesValuesAndChart) {
  MediaInfoWidget widget;
  widget.bitrate_chart()->area()->resize(450, 60);
  widget.show_media_info({{"media_name", "rtsp://localhost:1/p"}, {"codec", "H264"}});
  widget.show_media_stats(statistics_record());
  widget.clear();
  // Clearing does not bring back the initial texts: the codec ends empty rather than "Unknown",
  // and the counters end empty rather than "0".
  for (const QLabel* label : {widget.media_label(), widget.codec_label(), widget.read_bytes_label(),
                              widget.decoded_video_label(), widget.displayed_pictures_label(),
                              widget.lost_pictures_label()})
    EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
  EXPECT_EQ(widget.media_label()->toolTip(), "");
  EXPECT_EQ(widget.bitrate_chart()->value_text(), "");
  EXPECT_EQ(widget.bitrate_chart()->area()->raw_count(), 0);
}

TEST(PanelMediaInfo, WithoutVideoSegmentsThereIsNoMediaRow) {
  // With false the media label is never made, so show_media_info() has to pass over the media name
  // and still set the codec.
  MediaInfoWidget widget(false);
  EXPECT_FALSE(widget.findChild<QLabel*>("videoSegment"));
  EXPECT_EQ(widget.media_label(), nullptr);
  widget.show_media_info({{"media_name", "rtsp://localhost:1/p"}, {"codec", "H265"}});
  EXPECT_EQ(widget.codec_label()->text(), "H265");
}

}  // namespace

#include "media_info_test.moc"
