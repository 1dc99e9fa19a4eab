// The FFmpeg live path and the recordings through the test bed, as the
// console reaches a device: an ssh tunnel of the connection manager. A
// pipeline's pictures are painted within a second of their capture (by the
// time code the device burnt in), and a recent recorded segment shows its
// own recording time at every offset, with the device's metrics inside it.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "picture_probe.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/frame_converter.h"
#include "playback/live/live_playback.h"
#include "playback/live/player_widget.h"
#include "support/burnt_in_clock.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace corvexa::playback::test {
namespace {

using namespace std::chrono_literals;
using corvexa::test::BurntInClock;

conn::SecuredConnectionOptions testbed_options() {
  return corvexa::test::testbed_connection_options(25100);
}

// One decoded picture of a file, in YUV as decoded and in the live path's RGB.
struct DecodedPicture {
  // Stays at -1 when the media cannot be opened or no picture is reached, which the caller checks
  // before it uses the rest.
  double seconds = -1;  // its time in the file
  std::optional<qint64> from_luma;
  std::optional<qint64> from_rgb;
};

// Decodes the picture shown at `offset` seconds into the media at `url`.
DecodedPicture picture_at(const QString& url, double offset) {
  // Seeks to a key frame before the offset, decodes forward and keeps the first picture whose time
  // reaches the offset. Its time code is read twice, from the decoded luma and from the converted
  // RGB, so a difference between the two points to the conversion and not to the file.
  DecodedPicture result;
  AVFormatContext* format = nullptr;
  // Nothing else is allocated yet, and FFmpeg frees the context itself when opening fails, so this
  // return has nothing to release.
  if (avformat_open_input(&format, url.toUtf8().constData(), nullptr, nullptr) < 0) return result;
  const AVCodec* decoder = nullptr;
  // A negative index stands for each failure up to here. It leaves codec null, which skips the
  // decoding and goes straight to the cleanup at the end.
  const int index = avformat_find_stream_info(format, nullptr) >= 0
                        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                        : -1;
  AVCodecContext* codec = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (codec && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0 &&
      avcodec_open2(codec, decoder, nullptr) >= 0) {
    const AVRational base = format->streams[index]->time_base;
    // The seek counts in the stream's time base, not in seconds: with a base of 1/90000, an offset
    // of 137.4 becomes about 12,366,000.
    const auto target = static_cast<int64_t>(offset / av_q2d(base));
    // Decoding can start only at a key frame, so the seek goes back to one at or before the
    // target, and the loop below drops the pictures in between.
    av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
    FrameConverter converter;
    bool found = false;
    while (!found && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) {
        while (!found && avcodec_receive_frame(codec, frame) >= 0) {
          const double seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(base);
          // The millisecond of slack absorbs rounding in the time base. A picture at 599.7999
          // still counts for an offset of 599.8; without the slack the next one would be taken, or
          // none at the end of the file.
          if (seconds + 0.001 >= offset) {
            found = true;
            result.seconds = seconds;
            // The rows of a decoded plane may be padded, so the reader needs the line size as well
            // as the width.
            result.from_luma = BurntInClock::read_luma(frame->data[0], frame->linesize[0],
                                                       frame->width, frame->height);
            result.from_rgb = BurntInClock::read(converter.to_rgb(*frame));
          }
          av_frame_unref(frame);
        }
      }
      // Each packet read belongs to the caller, those of other streams included, so it is released
      // whether it was decoded or not.
      av_packet_unref(packet);
    }
  }
  // These calls accept null pointers, so one cleanup serves both a full run and one that never got
  // a codec.
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return result;
}

class LiveTestbedTest : public ::testing::Test {
protected:
  // Starts a bed with one device, connects to its record and keeps the local ends of the two
  // tunnels. The order is fixed: the record comes from the bed, and the ports exist only once the
  // connection is made. A failed assertion here skips the test body, but TearDown() still runs.
  void SetUp() override {
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, corvexa::get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    record_ = bed_->registered_devices().value(0);
    ASSERT_FALSE(record_.isEmpty());
    cman_ = std::make_unique<conn::SecuredConnectionManager>(testbed_options());
    ASSERT_EQ(cman_->_connect(record_), conn::AttemptResult::CONNECTED);
    const auto connection = cman_->get_connection(record_.value("id").toString());
    ASSERT_TRUE(connection && connection->local_rtsp_port && connection->local_guest_api_port);
    rtsp_port_ = *connection->local_rtsp_port;
    guest_port_ = *connection->local_guest_api_port;
  }
  void TearDown() override {
    // The manager goes first, so the tunnels are closed while the device they lead to is still
    // running.
    cman_.reset();
    bed_.reset();
  }

  QJsonObject guest_get(const QString& path, const QUrlQuery& query) {
    // A reply that is empty or not JSON turns into an empty object, so a failed request shows up
    // in the caller's own checks, such as too few segments.
    return QJsonDocument::fromJson(guest_get_raw(path, query)).object();
  }
  // Makes the request synchronous by running a local event loop until the reply finishes or 15 s
  // have passed. After a timeout it returns whatever has arrived, possibly nothing.
  QByteArray guest_get_raw(const QString& path, const QUrlQuery& query) {
    QUrl url(QString("http://localhost:%1%2").arg(guest_port_).arg(path));
    url.setQuery(query);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is also the timer's context, so a timer still pending when this method returns is
    // dropped with it.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    // The deletion waits for an event loop to run, so the reply can still be read in the next
    // statement.
    reply->deleteLater();
    return reply->readAll();
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  QJsonObject record_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  int rtsp_port_ = 0;
  int guest_port_ = 0;
};

// The times of one painted picture come in two units: sent_ms and painted_ms are milliseconds
// since the epoch, position_time is seconds.
struct Painted {
  std::optional<qint64> sent_ms;
  std::optional<double> position_time;
  qint64 painted_ms = 0;
};

TEST_F(LiveTestbedTest, PaintsAPipelinesPicturesWithinASecondOfTheirCapture) {
  const QString pipeline = bed_->device(1).pipelines.value(0);
  ASSERT_FALSE(pipeline.isEmpty());
  PlayerWidget player;
  player.resize(640, 360);
  player.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
  LivePlayback playback(&player);
  QList<Painted> painted;
  // Connected before the start, so the list holds the pictures from the very first one, and
  // skipping the first 20 below means what it says.
  QObject::connect(player.painted(), &AsyncPaintedWidget::frame_painted,
                   [&](const QImage& frame, const FrameTimes& times) {
                     painted << Painted{BurntInClock::read(frame), times.position_time,
                                        QDateTime::currentMSecsSinceEpoch()};
                   });
  playback.start(QString("rtsp://localhost:%1/%2").arg(rtsp_port_).arg(pipeline));
  // With 60 pictures collected and 20 skipped, at least 40 are checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return painted.size() >= 60; }, 15000))
      << playback.status_text().toStdString();
  EXPECT_TRUE(playback.playing());
  EXPECT_EQ(playback.status_text(), "Playing");
  EXPECT_EQ(hatch_share_at_right_edge(player.painted()->grab().toImage()), 0);

  // The first pictures come from the opening's probe; the rest are live.
  for (const Painted& p : painted.mid(20)) {
    ASSERT_TRUE(p.sent_ms.has_value()) << "a painted picture without a readable time code";
    // This compares the clock behind the burnt-in code with the clock of this process, so the two
    // must agree for the limits of 0 and 1000 ms to mean anything.
    const qint64 age = p.painted_ms - *p.sent_ms;
    EXPECT_GE(age, 0) << "painted before it was sent";
    EXPECT_LE(age, 1000);
    ASSERT_TRUE(p.position_time.has_value());
    // The position is scaled to milliseconds first: 1714561323.5 against a code of 1714561322300
    // is 1200 ms apart and passes.
    EXPECT_LE(std::abs(*p.position_time * 1000 - static_cast<double>(*p.sent_ms)), 1500);
  }
  playback.stop();
  EXPECT_TRUE(playback.wait_stopped(1000ms));
}

TEST_F(LiveTestbedTest, ARecentSegmentShowsItsRecordingTimeAndTheMetricsFallInsideIt) {
  const QString pipeline = bed_->device(1).pipelines.value(0);
  const QDateTime now = QDateTime::currentDateTime();
  QUrlQuery range;
  // A local QDateTime prints no offset in ISO form; converting it to a fixed offset from UTC puts
  // the offset into the text, so the range does not depend on the zone the reader assumes.
  range.addQueryItem("dt_from",
                     now.addSecs(-7200).toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
  range.addQueryItem("dt_to",
                     now.addSecs(-3600).toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
  const QJsonArray segments =
      guest_get("/api/media/pipelines/" + pipeline, range).value("_items").toArray();
  ASSERT_GE(segments.size(), 5);
  // The hour asked for holds about six segments of 600 s. The middle one lies away from both ends
  // of the range.
  const QJsonObject segment = segments.at(segments.size() / 2).toObject();
  const QDateTime from = QDateTime::fromString(segment.value("from").toString(), Qt::ISODate);
  const QDateTime to = QDateTime::fromString(segment.value("to").toString(), Qt::ISODate);
  ASSERT_EQ(from.secsTo(to), 600);
  const QString url =
      QString("http://localhost:%1%2").arg(guest_port_).arg(segment.value("src").toString());

  // The start, a point between whole seconds, and the last 0.2 s of the 600 s.
  for (const double offset : {0.0, 137.4, 599.8}) {
    const DecodedPicture picture = picture_at(url, offset);
    ASSERT_GE(picture.seconds, 0) << "nothing decoded at " << offset;
    EXPECT_NEAR(picture.seconds, offset, 0.2);
    // The expected code follows the time of the picture actually found, not the offset asked for.
    // If 137.4 leads to a picture at 137.44, the code must be exactly 137440 ms after the
    // segment's start. Rounding matters, as 137.44 * 1000 may come out just below the whole
    // number.
    const qint64 expected = from.toMSecsSinceEpoch() + std::llround(picture.seconds * 1000);
    EXPECT_EQ(picture.from_luma, expected) << "at " << offset;
    EXPECT_EQ(picture.from_rgb, expected) << "at " << offset;
  }

  // The timeline's metrics of that pipeline have points inside the segment.
  QUrlQuery select;
  select.addQueryItem(
      "match[]", QString("detection.objects_on_scene.max10s_val{pipeline=\"%1\"}").arg(pipeline));
  select.addQueryItem("start", QString::number(from.toSecsSinceEpoch()));
  // The segment's end is already outside it, so the query stops a second earlier, in line with the
  // strict upper limit checked below.
  select.addQueryItem("end", QString::number(to.toSecsSinceEpoch() - 1));
  const QByteArray exported = guest_get_raw("/events/api/v1/export", select);
  int points = 0;
  // The export has one JSON object per line, with time stamps in milliseconds although the query's
  // limits are in seconds. The empty piece after a last newline parses to nothing and adds no
  // points.
  for (const QByteArray& line : exported.split('\n')) {
    for (const QJsonValue& stamp :
         QJsonDocument::fromJson(line).object().value("timestamps").toArray()) {
      EXPECT_GE(stamp.toDouble(), static_cast<double>(from.toMSecsSinceEpoch()));
      EXPECT_LT(stamp.toDouble(), static_cast<double>(to.toMSecsSinceEpoch()));
      ++points;
    }
  }
  // Without a minimum, an empty export would pass, since the checks in the loop would never run.
  EXPECT_GE(points, 10) << exported.left(300).toStdString();
}

}  // namespace
}  // namespace corvexa::playback::test
