// The decoding path's RGB pictures: BT.709 colours in limited and full
// range, at the frame's own size.

#include <gtest/gtest.h>

#include <cstdlib>

#include "playback/live/frame_converter.h"
#include "yuv_picture.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvexa::playback::test {
namespace {

struct ColourCase {
  const char* name;
  uchar y, u, v;
  bool full_range;
  QColor expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class FrameConverterTest : public ::testing::TestWithParam<ColourCase> {};

// Pure primaries are where the BT.601 matrix, the usual default, is furthest
// off: 601 turns the 709 code of red into (233, 0, 2) and that of blue into
// (3, 0, 245).
TEST_P(FrameConverterTest, ReadsYuvWithTheBt709Matrix) {
  const ColourCase& c = GetParam();
  YuvPicture picture(96, 54, c.y, c.u, c.v);
  if (c.full_range) picture.frame().color_range = AVCOL_RANGE_JPEG;
  const QImage rgb = picture.to_rgb();
  ASSERT_FALSE(rgb.isNull());
  EXPECT_EQ(rgb.format(), QImage::Format_RGB888);
  EXPECT_EQ(rgb.size(), QSize(96, 54));
  const QColor got = rgb.pixelColor(48, 27);
  const int tolerance = 4;
  EXPECT_LE(std::abs(got.red() - c.expected.red()), tolerance) << got.name().toStdString();
  EXPECT_LE(std::abs(got.green() - c.expected.green()), tolerance) << got.name().toStdString();
  EXPECT_LE(std::abs(got.blue() - c.expected.blue()), tolerance) << got.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Colours, FrameConverterTest,
    ::testing::Values(ColourCase{"red", 63, 102, 240, false, QColor(255, 0, 0)},
                      ColourCase{"green", 173, 42, 26, false, QColor(0, 255, 0)},
                      ColourCase{"blue", 32, 240, 118, false, QColor(0, 0, 255)},
                      ColourCase{"limited_white", 235, 128, 128, false, QColor(255, 255, 255)},
                      ColourCase{"limited_black", 16, 128, 128, false, QColor(0, 0, 0)},
                      // Full range: 16 is a dark grey, not black.
                      ColourCase{"full_range_dark", 16, 128, 128, true, QColor(16, 16, 16)},
                      ColourCase{"full_range_red", 54, 99, 255, true, QColor(255, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameConverterSizeTest, FollowsTheFramesSizeWhenItChanges) {
  FrameConverter converter;
  YuvPicture small(64, 36, 128, 128, 128);
  YuvPicture large(320, 180, 128, 128, 128);
  EXPECT_EQ(converter.to_rgb(small.frame()).size(), QSize(64, 36));
  EXPECT_EQ(converter.to_rgb(large.frame()).size(), QSize(320, 180));
  EXPECT_EQ(converter.to_rgb(small.frame()).size(), QSize(64, 36));
}

}  // namespace
}  // namespace corvexa::playback::test
