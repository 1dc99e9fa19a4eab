// The arithmetic of zoom, panning by crop window, the speed label, snapshot
// names and drag coalescing, case by case.

#include <gtest/gtest.h>

#include <ostream>

#include "playback/players/drag_pan.h"
#include "playback/players/view_geometry.h"

namespace corvexa::playback {
namespace {

// One step of the zoom buttons. The scale to start from is the zoom value if it is set and not
// zero, else libVLC's own scale if that is not zero, else the fit scale, surface_width /
// video_width.
struct ZoomCase {
  const char* name;
  std::optional<double> zoom;
  double libvlc_scale;
  int surface_width;
  int video_width;
  double factor;
  // Empty means that no step can be made, because the fit scale is needed and one of the two
  // widths is zero.
  std::optional<double> expected;
  const char* text;  // the button after the step
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct; it must stay in the namespace of ZoomCase.
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZoomStepTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomStepTest, StepsFromTheZoomValueOrLibvlcsScale) {
  const ZoomCase& c = GetParam();
  const std::optional<double> scale =
      stepped_zoom(c.zoom, c.libvlc_scale, c.surface_width, c.video_width, c.factor);
  // Must stop the test on a mismatch, since both values are dereferenced below. When both are
  // empty the case is done, and its text is not looked at.
  ASSERT_EQ(scale.has_value(), c.expected.has_value());
  if (!scale) return;
  EXPECT_DOUBLE_EQ(*scale, *c.expected);
  EXPECT_EQ(zoom_text(*scale).toStdString(), c.text);
}

// ZOOM_IN_FACTOR is 1.1 and ZOOM_OUT_FACTOR is 0.9 in these numbers. Fit of 1920 in 960 is 0.5, so
// a step in gives 0.55 and a step out 0.45. A zoom of 0.0 behaves like no zoom, so libVLC's 2.0 is
// then used and becomes 2.2. A zoom of 1.3 wins over libVLC's 4.0 and becomes 1.43. The label
// rounds to one decimal, so 0.55 reads 0.6x while the scale itself keeps its precision.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomStepTest,
                         ::testing::Values(ZoomCase{"FitOf1920In960ZoomsInTo055", std::nullopt, 0.0,
                                                    960, 1920, ZOOM_IN_FACTOR, 0.55, "0.6x"},
                                           ZoomCase{"ZeroZoomValueCountsAsFit", 0.0, 0.0, 960, 1920,
                                                    ZOOM_OUT_FACTOR, 0.45, "0.5x"},
                                           ZoomCase{"LibvlcScaleWhenZoomIsFit", 0.0, 2.0, 960, 1920,
                                                    ZOOM_IN_FACTOR, 2.2, "2.2x"},
                                           ZoomCase{"ZoomValueWinsOverLibvlcScale", 1.3, 4.0, 960,
                                                    1920, ZOOM_IN_FACTOR, 1.43, "1.4x"},
                                           ZoomCase{"UnknownVideoWidthDoesNothing", std::nullopt,
                                                    0.0, 960, 0, ZOOM_IN_FACTOR, std::nullopt, ""},
                                           ZoomCase{"HiddenSurfaceDoesNothing", std::nullopt, 0.0,
                                                    0, 1920, ZOOM_IN_FACTOR, std::nullopt, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero is the one value shown as a word. The product 0.5 * 1.1 is slightly above 0.55 in binary,
// so it rounds up to 0.6x.
TEST(ZoomTextTest, FitForZeroAndOneDecimalOtherwise) {
  EXPECT_EQ(zoom_text(0.0), "fit");
  EXPECT_EQ(zoom_text(2.0), "2.0x");
  EXPECT_EQ(zoom_text(0.5 * 1.1), "0.6x");
  EXPECT_EQ(zoom_text(8.0), "8.0x");
}

// One panning step, with offset and delta in source pixels. The visible size is the surface
// divided by the scale, and the new offset is offset + delta, held between 0 and the picture size
// minus the visible size on each axis.
struct PanCase {
  const char* name;
  QSize video;
  QSize surface;
  // Fit is worked out from the widths: 1920 in 960 is 0.5, so a surface 720 high shows 1440 source
  // rows, more than the 1080 there are, and y stays at 0.
  double scale;  // libVLC's; 0 is fit
  QPoint offset;
  QPoint delta;
  // Empty means that the crop is to be left alone: the video size is unknown, or the visible area
  // is larger than the picture in both directions. If only one direction is larger, that axis
  // stays at 0 and the other can still move.
  std::optional<QPoint> expected;
  // The form is WxH+X+Y, but W and H are the right and bottom edges of the window, the visible
  // size plus the offset, not its size. With 480x270 visible and an offset of 25,25 that makes
  // 505x295+25+25. At the far corner, 1440 + 480 and 810 + 270 give 1920x1080+1440+810.
  const char* geometry;
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class PanCropTest : public ::testing::TestWithParam<PanCase> {};

// The cases push the offset past both ends of its range. From 10,10 a step of -25 ends at 0,0.
// From 1430,800 a step of 25 stops at 1440,810, which is 1920 - 480 and 1080 - 270. An offset of
// 5000,5000 is pulled back to the same corner even with no movement, so a stale offset corrects
// itself at the next call.
TEST_P(PanCropTest, KeepsTheVisibleWindowInsideThePicture) {
  const PanCase& c = GetParam();
  const std::optional<PanCrop> crop = pan_crop(c.video, c.surface, c.scale, c.offset, c.delta);
  ASSERT_EQ(crop.has_value(), c.expected.has_value());
  if (!crop) return;
  EXPECT_EQ(crop->offset, *c.expected);
  EXPECT_EQ(crop->crop_geometry.toStdString(), c.geometry);
  EXPECT_GE(crop->offset.x(), 0);
  EXPECT_GE(crop->offset.y(), 0);
}

// 1920x1080 at scale 2 in 960x540 shows 480x270 source pixels.
INSTANTIATE_TEST_SUITE_P(Cases, PanCropTest,
                         ::testing::Values(PanCase{"MovesRightAndDown",
                                                   {1920, 1080},
                                                   {960, 540},
                                                   2.0,
                                                   {0, 0},
                                                   {25, 25},
                                                   QPoint(25, 25),
                                                   "505x295+25+25"},
                                           PanCase{"NeverNegative",
                                                   {1920, 1080},
                                                   {960, 540},
                                                   2.0,
                                                   {10, 10},
                                                   {-25, -25},
                                                   QPoint(0, 0),
                                                   "480x270+0+0"},
                                           PanCase{"StopsAtTheRightAndBottomEdges",
                                                   {1920, 1080},
                                                   {960, 540},
                                                   2.0,
                                                   {1430, 800},
                                                   {25, 25},
                                                   QPoint(1440, 810),
                                                   "1920x1080+1440+810"},
                                           PanCase{"AlreadyPastTheEdgeComesBack",
                                                   {1920, 1080},
                                                   {960, 540},
                                                   2.0,
                                                   {5000, 5000},
                                                   {0, 0},
                                                   QPoint(1440, 810),
                                                   "1920x1080+1440+810"},
                                           PanCase{"ExactFitStaysAtTheOrigin",
                                                   {640, 360},
                                                   {1280, 720},
                                                   0.0,
                                                   {0, 0},
                                                   {25, 25},
                                                   QPoint(0, 0),
                                                   "640x360+0+0"},
                                           PanCase{"WholePictureSmallerThanTheSurfaceDoesNothing",
                                                   {640, 360},
                                                   {960, 540},
                                                   1.0,
                                                   {0, 0},
                                                   {25, 0},
                                                   std::nullopt,
                                                   ""},
                                           PanCase{"FitInATallerSurfaceStaysAtTheOrigin",
                                                   {1920, 1080},
                                                   {960, 720},
                                                   0.0,
                                                   {0, 0},
                                                   {25, 25},
                                                   QPoint(0, 0),
                                                   "1920x1440+0+0"},
                                           PanCase{"VisibleWiderThanThePictureKeepsXAtZero",
                                                   {640, 360},
                                                   {960, 270},
                                                   1.0,
                                                   {0, 0},
                                                   {25, 25},
                                                   QPoint(0, 25),
                                                   "960x295+0+25"},
                                           PanCase{"UnknownVideoSizeDoesNothing",
                                                   {0, 0},
                                                   {960, 540},
                                                   2.0,
                                                   {0, 0},
                                                   {25, 25},
                                                   std::nullopt,
                                                   ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The label has as many digits as the value needs to be exact, so 0.125 is not rounded, and whole
// numbers still get one decimal place.
TEST(SpeedTextTest, ShortestDecimalWithAtLeastOnePlace) {
  EXPECT_EQ(speed_text(1.0), "speed 1.0x");
  EXPECT_EQ(speed_text(0.5), "speed 0.5x");
  EXPECT_EQ(speed_text(2.0), "speed 2.0x");
  EXPECT_EQ(speed_text(0.125), "speed 0.125x");
  EXPECT_EQ(speed_text(1024.0), "speed 1024.0x");
  double rate = 1.0;
  // Twenty halvings give 2 to the power of -20, which a double holds exactly. A value this small
  // is written with an exponent.
  for (int i = 0; i < 20; ++i) rate /= 2.0;
  EXPECT_EQ(speed_text(rate), "speed 9.5367431640625e-07x");
}

// The name depends on the moment, not on the time zone of the argument: the same instant at an
// offset of five hours gives the same name.
TEST(SnapshotNameTest, DateAndTimeInUtcWithHundredths) {
  const QDateTime utc(QDate(2026, 12, 19), QTime(22, 25, 20, 120), Qt::UTC);
  EXPECT_EQ(snapshot_file_name(utc), "19.12.2026 22:25:20.12.png");
  EXPECT_EQ(snapshot_file_name(utc.toOffsetFromUtc(3600 * 5)), "19.12.2026 22:25:20.12.png");
  // Hundredths are the milliseconds divided by ten and cut off, so 9 ms gives 00.
  EXPECT_EQ(snapshot_file_name(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5, 9), Qt::UTC)),
            "02.01.2027 03:04:05.00.png");
  // Rounding would make 100 out of 999 ms and need a carry into the seconds; cutting off gives 99.
  EXPECT_EQ(snapshot_file_name(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5, 999), Qt::UTC)),
            "02.01.2027 03:04:05.99.png");
}

// A pan comes out on every eleventh move. Each move adds 1.5 per axis against its direction, the
// sum is cut toward zero, and then both the sum and the count start again.
TEST(DragPanTest, ElevenMovesMakeOnePanAgainstTheDragDirection) {
  DragPan drag;
  drag.press({100, 100});
  for (int i = 1; i <= 10; ++i) EXPECT_FALSE(drag.move({100 + i * 3, 100})) << i;
  EXPECT_EQ(drag.move({140, 100}), QPoint(-16, 0));  // 11 x -1.5 = -16.5
  // The next round starts from the last position, 140,100, without a new press. Moving left and up
  // for 11 moves adds 1.5 each time on both axes, and 16.5 is cut to 16.
  for (int i = 1; i <= 10; ++i) EXPECT_FALSE(drag.move({140 - i, 100 - i}));
  EXPECT_EQ(drag.move({129, 89}), QPoint(16, 16));
}

// Only the sign of each movement matters: a jump of 500 pixels adds as much as one of 1. A move
// that changes nothing adds 0 but still counts toward the eleven.
TEST(DragPanTest, OnlyTheDirectionCountsAndStillMovesCountToo) {
  DragPan drag;
  drag.press({0, 0});
  std::optional<QPoint> pan;
  // Big jumps right, then no horizontal change: 5 x -1.5 + 6 x 0.
  const int xs[] = {500, 900, 1000, 1001, 2000, 2000, 2000, 2000, 2000, 2000, 2000};
  for (int x : xs) pan = drag.move({x, 0});
  // The sum is -7.5, and cutting toward zero gives -7; rounding down would give -8.
  EXPECT_EQ(pan, QPoint(-7, 0));
}

// Moves before the press are ignored and not counted, and a release throws away an unfinished
// round. If the five moves before the release still counted, the pan would already come at the
// sixth move after the second press.
TEST(DragPanTest, MovesWithoutAPressOrAfterReleaseDoNothing) {
  DragPan drag;
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(drag.move({i, i}));
  drag.press({0, 0});
  for (int i = 1; i <= 5; ++i) drag.move({i, 0});
  drag.release();
  EXPECT_FALSE(drag.dragging());
  drag.press({0, 0});
  for (int i = 1; i <= 10; ++i) EXPECT_FALSE(drag.move({i, 0}));  // the count starts again
  EXPECT_TRUE(drag.move({11, 0}));
}

}  // namespace
}  // namespace corvexa::playback
