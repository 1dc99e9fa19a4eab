/* Burnt-in time code of the simulated devices' pictures: the sender's
 * wall-clock time in milliseconds since the epoch, written as a row of black
 * and white cells along the bottom edge of the picture, so that a viewer can
 * read from any decoded frame when it was captured.
 *
 * The row spans the whole width in TIME_CODE_CELLS equal cells and is
 * 1/TIME_CODE_STRIP_DIVISOR of the height tall (10 x 20 px at 640 x 360):
 *
 *   4 guard cells 1 0 1 0 | 48 bits of milliseconds, most significant first |
 *   8 bits CRC-8 (polynomial 0x07) of those six bytes | 4 guard cells 0 1 0 1
 *
 * White is 1, black 0. The guards give a reader its black and white levels and
 * show that the row is there at all; the check bits reject a row that was
 * smeared by the encoder or caught mid-change. Cells are as large as they are
 * so that they survive H.264 at the stream's bit rate and scaling to a quarter
 * of the size.
 *
 * Plain C (the RTSP server is C); the device simulator and the readers in the
 * console's tests include it too, so the layout is written down once. */
#ifndef CORVEXA_DEVSIM_TIME_CODE_H
#define CORVEXA_DEVSIM_TIME_CODE_H

#include <stdint.h>
#include <string.h>

#define TIME_CODE_CELLS 64
#define TIME_CODE_GUARD_CELLS 4
#define TIME_CODE_DATA_BITS 48
#define TIME_CODE_CHECK_BITS 8
#define TIME_CODE_STRIP_DIVISOR 18
/* Limited-range luma of the two cell colours. */
#define TIME_CODE_LUMA_WHITE 235
#define TIME_CODE_LUMA_BLACK 16
#define TIME_CODE_CHROMA_NEUTRAL 128

static const uint8_t TIME_CODE_LEADING_GUARD[TIME_CODE_GUARD_CELLS] = {1, 0, 1, 0};
static const uint8_t TIME_CODE_TRAILING_GUARD[TIME_CODE_GUARD_CELLS] = {0, 1, 0, 1};

static inline uint8_t time_code_crc8(uint64_t milliseconds) {
  uint8_t crc = 0;
  for (int byte = TIME_CODE_DATA_BITS / 8 - 1; byte >= 0; --byte) {
    crc ^= (uint8_t)(milliseconds >> (byte * 8));
    for (int bit = 0; bit < 8; ++bit) crc = (uint8_t)((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

/* The cells' values, left to right. */
static inline void time_code_cells(uint64_t milliseconds, uint8_t cells[TIME_CODE_CELLS]) {
  int at = 0;
  memcpy(cells, TIME_CODE_LEADING_GUARD, TIME_CODE_GUARD_CELLS);
  at += TIME_CODE_GUARD_CELLS;
  for (int bit = TIME_CODE_DATA_BITS - 1; bit >= 0; --bit)
    cells[at++] = (uint8_t)((milliseconds >> bit) & 1);
  const uint8_t crc = time_code_crc8(milliseconds);
  for (int bit = TIME_CODE_CHECK_BITS - 1; bit >= 0; --bit)
    cells[at++] = (uint8_t)((crc >> bit) & 1);
  memcpy(cells + at, TIME_CODE_TRAILING_GUARD, TIME_CODE_GUARD_CELLS);
}

/* Height of the row in pixel rows: even, so that it starts on a chroma row of
 * 4:2:0 pictures of even height and its cells stay neutral grey. */
static inline int time_code_strip_height(int picture_height) {
  const int rows = (picture_height / TIME_CODE_STRIP_DIVISOR) & ~1;
  return rows < 2 ? 2 : rows;
}

/* First pixel column of a cell; cell TIME_CODE_CELLS gives the width. */
static inline int time_code_cell_left(int cell, int picture_width) {
  return (int)((int64_t)cell * picture_width / TIME_CODE_CELLS);
}

/* Writes the row into a planar 4:2:0 picture (I420 or YV12; the chroma
 * planes are only set neutral, so their order does not matter). */
static inline void time_code_paint_420(uint8_t* luma, int luma_stride, uint8_t* chroma_u,
                                       int u_stride, uint8_t* chroma_v, int v_stride, int width,
                                       int height, uint64_t milliseconds) {
  uint8_t cells[TIME_CODE_CELLS];
  time_code_cells(milliseconds, cells);
  const int top = height - time_code_strip_height(height);
  for (int row = top; row < height; ++row) {
    uint8_t* line = luma + (int64_t)row * luma_stride;
    for (int cell = 0; cell < TIME_CODE_CELLS; ++cell) {
      const int left = time_code_cell_left(cell, width);
      const int right = time_code_cell_left(cell + 1, width);
      memset(line + left, cells[cell] ? TIME_CODE_LUMA_WHITE : TIME_CODE_LUMA_BLACK,
             (size_t)(right - left));
    }
  }
  const int chroma_width = (width + 1) / 2;
  for (int row = top / 2; row < (height + 1) / 2; ++row) {
    memset(chroma_u + (int64_t)row * u_stride, TIME_CODE_CHROMA_NEUTRAL, (size_t)chroma_width);
    memset(chroma_v + (int64_t)row * v_stride, TIME_CODE_CHROMA_NEUTRAL, (size_t)chroma_width);
  }
}

#endif
