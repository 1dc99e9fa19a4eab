#pragma once
// A planar 4:2:0 picture in an AVFrame of its own, for the tests that feed
// the decoding path's converter and the time-code reader known pictures.

#include <QImage>
#include <QtGlobal>
#include <memory>

struct AVFrame;

namespace corvexa::playback::test {

class YuvPicture {
public:
  // A limited-range yuv420p picture of one colour.
  YuvPicture(int width, int height, uchar y, uchar u, uchar v);
  ~YuvPicture();
  YuvPicture(const YuvPicture&) = delete;
  YuvPicture& operator=(const YuvPicture&) = delete;

  AVFrame& frame() { return *frame_; }
  const uchar* luma() const;
  int luma_stride() const;
  // Writes the simulated devices' time code into the picture.
  void stamp(qint64 milliseconds);
  // Sets the luma of one cell of the time code's row.
  void paint_cell(int cell, uchar y);
  // Turns a black cell of the row white and a white one black.
  void invert_cell(int cell);
  // The picture as the decoding path turns it into RGB.
  QImage to_rgb();

private:
  AVFrame* frame_;
};

}  // namespace corvexa::playback::test
