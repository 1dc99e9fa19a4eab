// The painted picture: the latest frame fitted and centred on black, the
// hatch while not live (over the frame or the bare background, fading out
// towards the middle), the fixed repaint rate, and the end of repaints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "picture_probe.h"
#include "playback/live/async_painted_widget.h"

namespace corvexa::playback::test {
namespace {

QImage solid(const QSize& size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

QImage painted(AsyncPaintedWidget& widget) { return widget.grab().toImage(); }

struct HatchCase {
  const char* name;
  bool with_frame;
  bool live;
};

void PrintTo(const HatchCase& c, std::ostream* os) { *os << c.name; }

class AsyncPaintedHatchTest : public ::testing::TestWithParam<HatchCase> {};

TEST_P(AsyncPaintedHatchTest, HatchesOnlyWhatIsNotLiveAndFadesItTowardsTheMiddle) {
  const HatchCase& c = GetParam();
  AsyncPaintedWidget widget;
  widget.resize(400, 300);
  if (c.with_frame) widget.set_frame(solid({160, 90}, Qt::blue), {});
  widget.set_live(c.live);
  const QImage image = painted(widget);
  const double at_edge = hatch_share_at_right_edge(image);
  if (c.live) {
    EXPECT_EQ(at_edge, 0);
  } else {
    // 8 px wide lines every 20 px along the edge, slanted: about half of it.
    EXPECT_GT(at_edge, 0.25);
    EXPECT_LT(at_edge, 0.75);
  }
  // Transparent from mid-width leftwards.
  EXPECT_EQ(hatch_share(image, QRect(0, 0, 200, 300)), 0);
  const QColor centre = image.pixelColor(150, 150);
  if (c.with_frame) {
    EXPECT_EQ(centre, QColor(Qt::blue));
  } else {
    EXPECT_EQ(centre, widget.palette().color(widget.backgroundRole()));
  }
}

INSTANTIATE_TEST_SUITE_P(States, AsyncPaintedHatchTest,
                         ::testing::Values(HatchCase{"frame_live", true, true},
                                           HatchCase{"frame_not_live", true, false},
                                           HatchCase{"no_frame_not_live", false, false},
                                           HatchCase{"no_frame_live", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncPaintedWidgetTest, FitsTheFrameKeepingItsShapeCentredOnBlack) {
  AsyncPaintedWidget widget;
  widget.set_live(true);
  widget.resize(400, 400);
  widget.set_frame(solid({160, 90}, Qt::green), {});
  // 160 x 90 fitted into 400 x 400 is 400 x 225, from row 87 to row 312.
  const QImage wide = painted(widget);
  EXPECT_EQ(wide.pixelColor(200, 80), QColor(Qt::black));
  EXPECT_EQ(wide.pixelColor(200, 95), QColor(Qt::green));
  EXPECT_EQ(wide.pixelColor(200, 305), QColor(Qt::green));
  EXPECT_EQ(wide.pixelColor(200, 320), QColor(Qt::black));
  EXPECT_EQ(wide.pixelColor(2, 200), QColor(Qt::green));

  // A tall frame gets bars at the sides: 90 x 160 into 400 x 400 is 225 wide.
  widget.set_frame(solid({90, 160}, Qt::red), {});
  const QImage tall = painted(widget);
  EXPECT_EQ(tall.pixelColor(80, 200), QColor(Qt::black));
  EXPECT_EQ(tall.pixelColor(95, 200), QColor(Qt::red));
  EXPECT_EQ(tall.pixelColor(320, 200), QColor(Qt::black));
}

class AsyncPaintedRateTest : public ::testing::Test {
protected:
  void SetUp() override {
    widget_.resize(320, 180);
    widget_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
    widget_.set_frame(solid({64, 36}, Qt::gray), {});
  }
  // Repaints that drew a frame during `ms`.
  int paints_during(int ms) {
    QSignalSpy painted(&widget_, &AsyncPaintedWidget::frame_painted);
    QTest::qWait(ms);
    return static_cast<int>(painted.count());
  }
  AsyncPaintedWidget widget_;
};

TEST_F(AsyncPaintedRateTest, RepaintsAtTwentyAFrameWhateverTheFramesDo) {
  // No new frame at all: the last one is painted on (and the hatch, when
  // the stream stops, appears without a frame to carry it).
  const int without_frames = paints_during(1000);
  EXPECT_GE(without_frames, 8);
  EXPECT_LE(without_frames, AsyncPaintedWidget::RENDERING_FPS + 2);

  // A hundred frames a second are not a hundred paints.
  QTimer feed;
  QObject::connect(&feed, &QTimer::timeout, [this] {
    widget_.set_frame(solid({64, 36}, Qt::darkGray), {});
  });
  feed.start(10);
  const int with_fast_frames = paints_during(1000);
  EXPECT_GE(with_fast_frames, 8);
  EXPECT_LE(with_fast_frames, AsyncPaintedWidget::RENDERING_FPS + 2);
}

TEST_F(AsyncPaintedRateTest, PaintsTheLatestFrameWithItsTimes) {
  QSignalSpy painted(&widget_, &AsyncPaintedWidget::frame_painted);
  FrameTimes times;
  times.received_time = 1714561323.5;
  times.position_time = 1714561323.25;
  widget_.set_frame(solid({64, 36}, Qt::cyan), times);
  ASSERT_TRUE(painted.wait(1000));
  const auto frame = painted.last().at(0).value<QImage>();
  const auto sent = painted.last().at(1).value<FrameTimes>();
  EXPECT_EQ(frame.pixelColor(5, 5), QColor(Qt::cyan));
  EXPECT_EQ(sent.received_time, times.received_time);
  EXPECT_EQ(sent.position_time, times.position_time);
}

TEST_F(AsyncPaintedRateTest, StoppedRenderingPaintsNoMore) {
  ASSERT_GT(paints_during(300), 0);
  widget_.stop_rendering();
  EXPECT_FALSE(widget_.is_rendering());
  EXPECT_EQ(paints_during(400), 0);
}

}  // namespace
}  // namespace corvexa::playback::test
