// The live playback fed by hand: what the worker's reports do to the status
// text, the live mark and the hatch; the status of an error in local time;
// the timeline cursor at most once a second; and nothing after the stop.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "picture_probe.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/live_playback.h"
#include "playback/live/player_widget.h"
#include "rtsp_stand_in.h"

namespace corvexa::playback::test {
namespace {

using namespace std::chrono_literals;

// Builds the times of a frame with a fixed reception time, so a test varies just the position;
// passing an empty optional makes a frame that carries no position.
FrameTimes at(std::optional<double> position) {
  FrameTimes times;
  times.received_time = 1714561323.0;
  times.position_time = position;
  return times;
}

QImage grey_frame() {
  QImage image(64, 36, QImage::Format_RGB888);
  image.fill(Qt::darkGray);
  return image;
}

// The worker's own reports stay out of the way: it is sent to a server that
// never answers, and the test is over long before it would give up.
class LivePlaybackTest : public ::testing::Test {
protected:
  // The clock handed to the playback reads clock_ms_, so a test decides when a second has passed.
  // The members are declared in the order they depend on each other: playback_ comes last, is
  // built on a finished player_, and is destroyed before the player, the clock value and the
  // silent server.
  LivePlaybackTest() : playback_(&player_, {}, [this] { return clock_ms_; }) {
    player_.resize(320, 180);
  }
  QString silent_url() const { return QString("rtsp://127.0.0.1:%1/live").arg(silent_.port()); }
  BufferedVideoWorker& worker() { return playback_.worker(); }
  // An empty report is how the worker tells that the stream is open: the tests expect playing() to
  // turn true after it. The signal is emitted from the test's own thread, and the effects are
  // checked straight after, with no event loop run in between.
  void report_success() { Q_EMIT worker().error_received({}, {}, {}); }
  void report_error(const QString& text) {
    Q_EMIT worker().error_received(BufferedVideoWorker::ERROR_STREAM, text, "trace");
  }
  // grab() draws the widget into a pixmap on the spot, so the player need not be shown.
  bool hatched() { return hatch_share_at_right_edge(player_.painted()->grab().toImage()) > 0.2; }

  RtspStandIn silent_{RtspStandIn::Mode::SILENT};
  qint64 clock_ms_ = 0;
  PlayerWidget player_;
  LivePlayback playback_;
};

TEST_F(LivePlaybackTest, ReportsSetTheStatusTheLiveMarkAndTheHatch) {
  QSignalSpy playing(&playback_, &LivePlayback::playing_changed);
  playback_.start(silent_url());
  EXPECT_EQ(playback_.status_text(), "Playing");
  EXPECT_FALSE(playback_.playing());
  EXPECT_TRUE(hatched()) << "not live until the stream is open";

  report_success();
  EXPECT_EQ(playback_.status_text(), "Playing");
  EXPECT_TRUE(playback_.playing());
  EXPECT_FALSE(hatched());

  // The prefix has 34 characters and the tail 80, so the text of 114 is longer than the status
  // shows. The status keeps the first 64 after the time: the prefix and 30 of the x's.
  const QString long_text = QString("Cannot open (Connection refused): ") + QString(80, 'x');
  report_error(long_text);
  EXPECT_FALSE(playback_.playing());
  EXPECT_TRUE(hatched());
  const QRegularExpression status(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d (.*)$)");
  const auto match = status.match(playback_.status_text());
  ASSERT_TRUE(match.hasMatch()) << playback_.status_text().toStdString();
  EXPECT_EQ(match.captured(1), long_text.left(64));

  report_success();
  EXPECT_EQ(playback_.status_text(), "Playing");
  EXPECT_FALSE(hatched());
  // The start adds no change, because playing() was false and stays false; the three are success,
  // error and success again.
  ASSERT_EQ(playing.count(), 3);
  EXPECT_TRUE(playing.at(0).at(0).toBool());
  EXPECT_FALSE(playing.at(1).at(0).toBool());
  EXPECT_TRUE(playing.at(2).at(0).toBool());
}

TEST_F(LivePlaybackTest, MovesTheCursorToTheCaptureTimeAtMostOnceASecond) {
  // The playback is not started here: frames emitted by hand are enough to move the cursor.
  QSignalSpy moved(&playback_, &LivePlayback::cursor_moved);
  struct Step {
    qint64 clock_ms;
    std::optional<double> position;
  };
  // Frames 40 ms apart would move the cursor 25 times a second.
  const std::vector<Step> steps{{0, 100.0},    {40, 100.04},  {1000, 101.0}, {1001, 101.001},
                                {1500, {}},    {2001, 102.0}, {2002, {}},    {2040, 102.04},
                                {3500, 103.5}, {3600, 103.6}};
  // The frame at 2002 comes 1001 ms after the last move and would be due, but has no position. It
  // must neither move the cursor nor restart the second, or the frame at 2040 would be held back
  // too.
  for (const Step& step : steps) {
    clock_ms_ = step.clock_ms;
    Q_EMIT worker().frame_received(grey_frame(), at(step.position));
  }
  std::vector<double> cursor;
  for (const auto& call : moved) cursor.push_back(call.at(0).toDouble());
  // More than a second since the last move: at 1001 (not 1000), then 2040
  // (2001 is exactly a second after 1001), then 3500.
  EXPECT_EQ(cursor, (std::vector<double>{100.0, 101.001, 102.04, 103.5}));
  EXPECT_TRUE(player_.painted()->has_frame());
}

TEST_F(LivePlaybackTest, NothingReachesThePlayerOrTheSignalsAfterTheStop) {
  playback_.start(silent_url());
  report_success();
  // The spies are made after the first report, so they count just what the stop and the late calls
  // cause. A count of zero therefore also means that stop() itself reports no change of status.
  QSignalSpy status(&playback_, &LivePlayback::status_changed);
  QSignalSpy moved(&playback_, &LivePlayback::cursor_moved);
  playback_.stop();
  EXPECT_FALSE(player_.painted()->is_rendering());
  EXPECT_TRUE(playback_.wait_stopped(1000ms));

  report_error("late");
  // Moves the clock far ahead, so that the once-a-second limit cannot be what keeps the cursor
  // still.
  clock_ms_ = 10'000;
  Q_EMIT worker().frame_received(grey_frame(), at(200.0));
  // A stopped playback does not start again; this call must leave the status untouched.
  playback_.start(silent_url());
  EXPECT_EQ(status.count(), 0);
  EXPECT_EQ(moved.count(), 0);
  EXPECT_FALSE(player_.painted()->has_frame());
}

struct StatusCase {
  const char* name;
  const char* zone;
  qint64 microseconds;  // since the epoch
  const char* expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ErrorStatusTest : public ::testing::TestWithParam<StatusCase> {
protected:
  // The zone is a setting of the whole process and the C library reads it again at tzset(), so
  // both calls are needed here and in TearDown(), which keeps the case's zone from reaching later
  // tests.
  void SetUp() override {
    old_zone_ = qgetenv("TZ");
    qputenv("TZ", GetParam().zone);
    tzset();
  }
  void TearDown() override {
    qputenv("TZ", old_zone_);
    tzset();
  }
  QByteArray old_zone_;
};

TEST_P(ErrorStatusTest, ShowsTheLocalTimeWithMicrosecondsAndOffset) {
  const StatusCase& c = GetParam();
  const std::chrono::system_clock::time_point now{std::chrono::microseconds(c.microseconds)};
  EXPECT_EQ(LivePlayback::error_status("No data for 6 s: rtsp://localhost:25102/entrance", now),
            QString(c.expected) + " No data for 6 s: rtsp://localhost:25102/entrance");
}

// The cases share one second, 11:02:03 UTC, and differ in zone and fraction. A fraction of 456
// must be padded to .000456, and 999999 must stay in second 03 instead of being rounded up into
// 04. The Kolkata case has minutes in its offset: 11:02 plus 5:30 gives 16:32.
INSTANTIATE_TEST_SUITE_P(Zones, ErrorStatusTest,
                         ::testing::Values(StatusCase{"summer_time_east", "Europe/Berlin",
                                                      1714561323000456,
                                                      "2024-05-01T13:02:03.000456+02:00"},
                                           StatusCase{"west", "America/New_York", 1714561323999999,
                                                      "2024-05-01T07:02:03.999999-04:00"},
                                           StatusCase{"utc", "UTC", 1714561323120000,
                                                      "2024-05-01T11:02:03.120000+00:00"},
                                           StatusCase{"half_hour", "Asia/Kolkata", 1714561323000001,
                                                      "2024-05-01T16:32:03.000001+05:30"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvexa::playback::test
