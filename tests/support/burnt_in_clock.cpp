#include "support/burnt_in_clock.h"

#include <array>
#include <cmath>
#include <functional>

#include "../../tools/devsim/rtsp/time_code.h"

namespace corvexa::test {

namespace {

using Luma = std::function<int(int x, int y)>;
using Cells = std::array<double, TIME_CODE_CELLS>;

// Each cell's mean luma over its middle half, away from the edges that the
// encoder and any scaling blur.
Cells sample(const Luma& luma, int width, int height) {
  Cells means{};
  const int strip = time_code_strip_height(height);
  const int top = height - strip + strip / 4;
  const int bottom = std::max(top + 1, height - strip / 4);
  for (int cell = 0; cell < TIME_CODE_CELLS; ++cell) {
    const int left = time_code_cell_left(cell, width);
    const int cell_width = time_code_cell_left(cell + 1, width) - left;
    const int from = left + cell_width / 4;
    const int to = std::max(from + 1, left + cell_width - cell_width / 4);
    long sum = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = from; x < to; ++x) sum += luma(x, y);
    means[static_cast<size_t>(cell)] = static_cast<double>(sum) / ((bottom - top) * (to - from));
  }
  return means;
}

std::optional<qint64> decode(const Cells& means) {
  constexpr int trailing = TIME_CODE_CELLS - TIME_CODE_GUARD_CELLS;
  double white = 0, black = 0;
  for (int i = 0; i < TIME_CODE_GUARD_CELLS; ++i) {
    (TIME_CODE_LEADING_GUARD[i] ? white : black) += means[static_cast<size_t>(i)];
    (TIME_CODE_TRAILING_GUARD[i] ? white : black) += means[static_cast<size_t>(trailing + i)];
  }
  white /= TIME_CODE_GUARD_CELLS;
  black /= TIME_CODE_GUARD_CELLS;
  // Full contrast is 219 levels; a picture without the row has guards of
  // about the same brightness.
  if (white - black < 64) return std::nullopt;
  const double threshold = (white + black) / 2;
  // A clean cell sits near one of the two levels; one near the middle is
  // smeared, and its bit a guess that the check might not catch.
  const double margin = (white - black) / 6;
  std::array<uint8_t, TIME_CODE_CELLS> bits{};
  for (size_t i = 0; i < bits.size(); ++i) {
    if (std::abs(means[i] - threshold) < margin) return std::nullopt;
    bits[i] = means[i] > threshold ? 1 : 0;
  }
  for (int i = 0; i < TIME_CODE_GUARD_CELLS; ++i) {
    if (bits[static_cast<size_t>(i)] != TIME_CODE_LEADING_GUARD[i] ||
        bits[static_cast<size_t>(trailing + i)] != TIME_CODE_TRAILING_GUARD[i])
      return std::nullopt;
  }
  uint64_t value = 0;
  int at = TIME_CODE_GUARD_CELLS;
  for (int i = 0; i < TIME_CODE_DATA_BITS; ++i)
    value = value << 1 | bits[static_cast<size_t>(at++)];
  uint8_t check = 0;
  for (int i = 0; i < TIME_CODE_CHECK_BITS; ++i)
    check = static_cast<uint8_t>(check << 1 | bits[static_cast<size_t>(at++)]);
  if (check != time_code_crc8(value)) return std::nullopt;
  return static_cast<qint64>(value);
}

bool too_small(int width, int height) { return width < TIME_CODE_CELLS || height < 8; }

}  // namespace

std::optional<qint64> BurntInClock::read(const QImage& frame) {
  if (frame.isNull() || too_small(frame.width(), frame.height())) return std::nullopt;
  const QImage rgb = frame.format() == QImage::Format_RGB888
                         ? frame
                         : frame.convertToFormat(QImage::Format_RGB888);
  const Luma luma = [&rgb](int x, int y) {
    const uchar* pixel = rgb.constScanLine(y) + 3 * x;
    // BT.709 weights; the row is grey, so any weights would do.
    return (54 * pixel[0] + 183 * pixel[1] + 19 * pixel[2]) >> 8;
  };
  return decode(sample(luma, rgb.width(), rgb.height()));
}

std::optional<qint64> BurntInClock::read_luma(const uchar* luma, int stride, int width,
                                              int height) {
  if (!luma || too_small(width, height)) return std::nullopt;
  return decode(sample([=](int x, int y) { return int(luma[y * stride + x]); }, width, height));
}

}  // namespace corvexa::test
