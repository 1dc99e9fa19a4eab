#pragma once
// Turns decoded video frames into 24-bit RGB pictures at the frame's own
// size, reading YUV with the BT.709 matrix (the HD cameras' and the devices'
// encoders'). Keeps its scaler between frames of the same size and format.
// One thread at a time (the decoding thread owns it).

#include <QImage>

struct AVFrame;
struct SwsContext;

namespace corvexa::playback {

class FrameConverter {
public:
  FrameConverter() = default;
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // A null image when the frame's format cannot be converted.
  QImage to_rgb(const AVFrame& frame);

private:
  SwsContext* scaler_ = nullptr;
};

}  // namespace corvexa::playback
