// The test bed's time-code reader on pictures made here: every size the
// devices send, after the decoding path's RGB conversion and after scaling,
// from the luma plane; and the pictures it must refuse.

#include <gtest/gtest.h>

#include "support/burnt_in_clock.h"
#include "yuv_picture.h"

namespace corvexa::playback::test {
namespace {

using corvexa::test::BurntInClock;

constexpr qint64 SOME_TIME = 1'714'561'323'456;  // 2024-05-01T11:02:03.456Z

struct SizeCase {
  const char* name;
  int width, height;
  QSize scaled_to;  // the RGB picture scaled to this size first, when valid
  qint64 milliseconds;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class BurntInClockSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BurntInClockSizeTest, ReadsTheTimeFromRgbAndFromLuma) {
  const SizeCase& c = GetParam();
  // A mid grey picture with some colour, like most of a camera's.
  YuvPicture picture(c.width, c.height, 110, 90, 170);
  picture.stamp(c.milliseconds);
  QImage rgb = picture.to_rgb();
  if (c.scaled_to.isValid())
    rgb = rgb.scaled(c.scaled_to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_EQ(BurntInClock::read(rgb), c.milliseconds);
  EXPECT_EQ(BurntInClock::read(rgb.convertToFormat(QImage::Format_ARGB32)), c.milliseconds);
  if (!c.scaled_to.isValid()) {
    EXPECT_EQ(BurntInClock::read_luma(picture.luma(), picture.luma_stride(), c.width, c.height),
              c.milliseconds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BurntInClockSizeTest,
    ::testing::Values(SizeCase{"live_stream", 640, 360, {}, SOME_TIME},
                      SizeCase{"recorded_segment", 320, 180, {}, SOME_TIME},
                      SizeCase{"full_hd", 1920, 1080, {}, SOME_TIME},
                      // Cells of uneven width: 176 / 64 pixels each.
                      SizeCase{"qcif", 176, 144, {}, SOME_TIME},
                      SizeCase{"halved", 640, 360, QSize(320, 180), SOME_TIME},
                      SizeCase{"stretched", 640, 360, QSize(1280, 540), SOME_TIME},
                      SizeCase{"zero", 640, 360, {}, 0},
                      SizeCase{"every_bit_set", 640, 360, {}, (qint64(1) << 48) - 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  void (*change)(YuvPicture& stamped_picture);
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class BurntInClockRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BurntInClockRefusalTest, RefusesARowThatIsNotAValidCode) {
  const RefusedCase& c = GetParam();
  YuvPicture picture(640, 360, 120, 128, 128);
  picture.stamp(SOME_TIME);
  c.change(picture);
  EXPECT_EQ(BurntInClock::read(picture.to_rgb()), std::nullopt);
  EXPECT_EQ(BurntInClock::read_luma(picture.luma(), picture.luma_stride(), 640, 360), std::nullopt);
}

// Cells: 0-3 leading guard, 4-51 the time (cell 51 its lowest bit), 52-59 the
// check bits, 60-63 trailing guard.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BurntInClockRefusalTest,
    ::testing::Values(
        RefusedCase{"no_code",
                    [](YuvPicture& p) {
                      for (int cell = 0; cell < 64; ++cell) p.paint_cell(cell, 120);
                    }},
        RefusedCase{"lowest_time_bit_flipped", [](YuvPicture& p) { p.invert_cell(51); }},
        RefusedCase{"highest_time_bit_flipped", [](YuvPicture& p) { p.invert_cell(4); }},
        RefusedCase{"check_bit_flipped", [](YuvPicture& p) { p.invert_cell(55); }},
        RefusedCase{"leading_guard_broken", [](YuvPicture& p) { p.invert_cell(1); }},
        RefusedCase{"trailing_guard_broken", [](YuvPicture& p) { p.invert_cell(62); }},
        // Smeared to mid grey, the data would read as time 0 with a valid
        // check: a cell that is neither black nor white is no code.
        RefusedCase{"data_cells_mid_grey",
                    [](YuvPicture& p) {
                      for (int cell = 4; cell < 60; ++cell) p.paint_cell(cell, 125);
                    }},
        RefusedCase{"one_cell_mid_grey", [](YuvPicture& p) { p.paint_cell(30, 128); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BurntInClockTest, RefusesPicturesTooSmallForTheRow) {
  EXPECT_EQ(BurntInClock::read(QImage()), std::nullopt);
  EXPECT_EQ(BurntInClock::read(QImage(32, 32, QImage::Format_RGB888)), std::nullopt);
}

}  // namespace
}  // namespace corvexa::playback::test
