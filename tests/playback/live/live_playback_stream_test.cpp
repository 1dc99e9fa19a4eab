// The live playback on a real stream relayed by a stand-in: the hatch and
// the error status appear when the frames stop, and go when the worker has
// opened the stream again and new frames are painted.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include "local_rtsp_server.h"
#include "picture_probe.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/live_playback.h"
#include "playback/live/player_widget.h"
#include "rtsp_stand_in.h"
#include "support/burnt_in_clock.h"

namespace corvexa::playback::test {
namespace {

using namespace std::chrono_literals;
using corvexa::test::BurntInClock;

const DecodingTiming FAST{1500ms, 900ms, 400ms};

TEST(LivePlaybackStreamTest, TheHatchAppearsWhenFramesStopAndGoesWhenTheyComeBack) {
  LocalRtspServer server;
  ASSERT_TRUE(server.ok()) << server.error().toStdString();
  RtspStandIn relay(RtspStandIn::Mode::RELAY, server.port());
  ASSERT_TRUE(relay.ok());
  PlayerWidget player;
  player.resize(640, 360);
  player.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
  LivePlayback playback(&player, FAST);
  std::optional<qint64> last_painted_code;
  QObject::connect(player.painted(), &AsyncPaintedWidget::frame_painted,
                   [&](const QImage& frame) { last_painted_code = BurntInClock::read(frame); });
  const auto hatched = [&] {
    return hatch_share_at_right_edge(player.painted()->grab().toImage()) > 0.2;
  };

  playback.start(QString("rtsp://127.0.0.1:%1/live").arg(relay.port()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return playback.playing() && last_painted_code; }, 5000));
  EXPECT_FALSE(hatched());

  relay.freeze_open_connections();
  const qint64 frozen_at = QDateTime::currentMSecsSinceEpoch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !playback.playing(); }, 900 + 3000));
  EXPECT_TRUE(hatched());
  EXPECT_TRUE(QRegularExpression(R"(^\S+ No data for 0\.9 s: rtsp://)")
                  .match(playback.status_text())
                  .hasMatch())
      << playback.status_text().toStdString();
  // The last picture stays under the hatch.
  EXPECT_TRUE(player.painted()->has_frame());

  ASSERT_TRUE(QTest::qWaitFor([&] { return playback.playing(); }, 400 + 3000));
  EXPECT_EQ(playback.status_text(), "Playing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return last_painted_code > frozen_at; }, 3000))
      << "no newer picture was painted";
  EXPECT_FALSE(hatched());
}

}  // namespace
}  // namespace corvexa::playback::test
