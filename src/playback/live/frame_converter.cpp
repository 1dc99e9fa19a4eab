/*
 * Passes a decoded frame's planes through libswscale straight into the pixel memory of a newly
 * allocated QImage. The scaler context survives between calls and is freed by the destructor,
 * while matrix and range are set again per frame, since a stream's range can change without its
 * size or format changing.
 */
#include "playback/live/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace corvexa::playback {

namespace {

// The "J" formats are the old way of saying full range.
bool full_range(const AVFrame& frame) {
  switch (frame.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P: return true;
    default: return frame.color_range == AVCOL_RANGE_JPEG;
  }
}

}  // namespace

FrameConverter::~FrameConverter() { sws_freeContext(scaler_); }

QImage FrameConverter::to_rgb(const AVFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return {};
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // The cached call frees a context that no longer fits and returns another, so its result must
  // replace the member.
  scaler_ =
      sws_getCachedContext(scaler_, frame.width, frame.height, format, frame.width, frame.height,
                           AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return {};
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(scaler_, bt709, full_range(frame) ? 1 : 0, bt709, 1, 0, 1 << 16,
                           1 << 16);
  QImage image(frame.width, frame.height, QImage::Format_RGB888);
  if (image.isNull()) return {};
  uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  // QImage pads rows to four bytes: 638 pixels take 1914 bytes but a stride of 1916.
  const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides) !=
      frame.height)
    return {};
  return image;
}

}  // namespace corvexa::playback
