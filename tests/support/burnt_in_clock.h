#pragma once
// Reads the time code the simulated devices burn into their pictures (the
// RTSP streams and the recent recorded segments; the layout is in
// tools/devsim/rtsp/time_code.h): the sender's wall-clock time of a decoded
// frame, in milliseconds since the epoch. Only tests and benchmarks read it;
// a real device's pictures carry no such code. Any thread.

#include <QImage>
#include <QtGlobal>
#include <optional>

namespace corvexa::test {

class BurntInClock {
public:
  // From a picture in any QImage format (the decoding path hands out RGB).
  static std::optional<qint64> read(const QImage& frame);
  // From the luma plane of a decoded YUV frame (any planar or semi-planar
  // layout: only the first plane is read).
  static std::optional<qint64> read_luma(const uchar* luma, int stride, int width, int height);
};

}  // namespace corvexa::test
