/*
 * Builds a one-colour 4:2:0 picture in an AVFrame that the object owns, and lets a test write a
 * time code into it or change single cells of that code. The cell geometry comes from the same
 * time-code helpers as the stamp, so both line up.
 */
#include "yuv_picture.h"

#include <cstring>

#include "../../../tools/devsim/rtsp/time_code.h"
#include "playback/live/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvexa::playback::test {

YuvPicture::YuvPicture(int width, int height, uchar y, uchar u, uchar v)
    : frame_(av_frame_alloc()) {
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width;
  frame_->height = height;
  frame_->color_range = AVCOL_RANGE_MPEG;
  // Format, width and height must be set before this, as they decide the plane sizes. FFmpeg may
  // pad the rows, hence the steps by linesize below.
  av_frame_get_buffer(frame_, 0);
  for (int row = 0; row < height; ++row)
    std::memset(frame_->data[0] + row * frame_->linesize[0], y, static_cast<size_t>(width));
  // Chroma has half the rows and columns, rounded up: 5 luma rows need 3 chroma rows.
  for (int row = 0; row < (height + 1) / 2; ++row) {
    std::memset(frame_->data[1] + row * frame_->linesize[1], u, static_cast<size_t>(width + 1) / 2);
    std::memset(frame_->data[2] + row * frame_->linesize[2], v, static_cast<size_t>(width + 1) / 2);
  }
}

YuvPicture::~YuvPicture() { av_frame_free(&frame_); }

const uchar* YuvPicture::luma() const { return frame_->data[0]; }
int YuvPicture::luma_stride() const { return frame_->linesize[0]; }

void YuvPicture::stamp(qint64 milliseconds) {
  time_code_paint_420(frame_->data[0], frame_->linesize[0], frame_->data[1], frame_->linesize[1],
                      frame_->data[2], frame_->linesize[2], frame_->width, frame_->height,
                      static_cast<uint64_t>(milliseconds));
}

void YuvPicture::paint_cell(int cell, uchar y) {
  const int top = frame_->height - time_code_strip_height(frame_->height);
  const int left = time_code_cell_left(cell, frame_->width);
  // Ending where the next cell begins leaves no gap or overlap.
  const int right = time_code_cell_left(cell + 1, frame_->width);
  for (int row = top; row < frame_->height; ++row)
    std::memset(frame_->data[0] + row * frame_->linesize[0] + left, y,
                static_cast<size_t>(right - left));
}

void YuvPicture::invert_cell(int cell) {
  const int top = frame_->height - time_code_strip_height(frame_->height);
  // The top left sample stands for the whole cell; any value other than TIME_CODE_LUMA_WHITE
  // counts as black.
  const uchar now =
      frame_->data[0][top * frame_->linesize[0] + time_code_cell_left(cell, frame_->width)];
  paint_cell(cell, now == TIME_CODE_LUMA_WHITE ? TIME_CODE_LUMA_BLACK : TIME_CODE_LUMA_WHITE);
}

QImage YuvPicture::to_rgb() { return FrameConverter().to_rgb(*frame_); }

}  // namespace corvexa::playback::test
