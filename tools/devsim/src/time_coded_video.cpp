/*
 * Renders a recording by drawing each picture in memory as planar YUV and piping the raw bytes to
 * an ffmpeg process that encodes them. The background is drawn once; each frame copies it, adds
 * the square, the clock and the time code, and is handed over before the next is drawn. Clock and
 * time code come from the same millisecond value, so they agree. Drawing does no clipping, so the
 * layout constants have to keep the rectangles inside the picture.
 */
#include "time_coded_video.h"

#include <QByteArray>
#include <QProcess>
#include <QTime>
#include <array>
#include <cstring>

#include "../rtsp/time_code.h"

namespace corvexa::devsim {

namespace {

// 320 x 180 gives 57600 luma bytes and 14400 for each chroma plane, 86400 a picture. Width and
// height must stay even, because chroma is halved both ways.
constexpr int kLumaSize = TimeCodedVideo::kWidth * TimeCodedVideo::kHeight;
constexpr int kChromaWidth = TimeCodedVideo::kWidth / 2;
constexpr int kChromaSize = kLumaSize / 4;

// One planar 4:2:0 picture in ffmpeg's yuv420p layout.
struct Picture {
  QByteArray bytes{kLumaSize + 2 * kChromaSize, Qt::Uninitialized};

  uint8_t* luma() { return reinterpret_cast<uint8_t*>(bytes.data()); }
  uint8_t* chroma_u() { return luma() + kLumaSize; }
  uint8_t* chroma_v() { return chroma_u() + kChromaSize; }

  // The caller keeps the rectangle inside the picture: one past the right edge would go on at the
  // left of the next row, one past the bottom would write into the chroma planes.
  void fill(int x, int y, int width, int height, uint8_t y_value) {
    for (int row = y; row < y + height; ++row)
      std::memset(luma() + row * TimeCodedVideo::kWidth + x, y_value, static_cast<size_t>(width));
  }
};

// A cool grey gradient, darker towards the bottom, with a faint blue tint.
Picture background() {
  Picture picture;
  // The top row gets 150 and the last one 150 - 80 * 179 / 180 = 71.
  for (int row = 0; row < TimeCodedVideo::kHeight; ++row)
    picture.fill(0, row, TimeCodedVideo::kWidth, 1,
                 static_cast<uint8_t>(150 - 80 * row / TimeCodedVideo::kHeight));
  // 128 is neutral chroma, so U above it and V below it pull the grey towards blue.
  std::memset(picture.chroma_u(), 140, kChromaSize);
  std::memset(picture.chroma_v(), 120, kChromaSize);
  return picture;
}

// Segments a to g of a seven-segment digit, lit per digit.
constexpr std::array<uint8_t, 10> kDigitSegments{0x3f, 0x06, 0x5b, 0x4f, 0x66,
                                                 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
constexpr int kDigitWidth = 12;
constexpr int kDigitHeight = 22;
constexpr int kStroke = 3;

void draw_digit(Picture& picture, int x, int y, int digit) {
  const int half = kDigitHeight / 2;
  const int inner = kDigitWidth - 2 * kStroke;
  // x, y, width, height of segments a, b, c, d, e, f, g.
  const std::array<std::array<int, 4>, 7> segments{{
      {kStroke, 0, inner, kStroke},
      {kDigitWidth - kStroke, kStroke, kStroke, half - kStroke},
      {kDigitWidth - kStroke, half, kStroke, half - kStroke},
      {kStroke, kDigitHeight - kStroke, inner, kStroke},
      {0, half, kStroke, half - kStroke},
      {0, kStroke, kStroke, half - kStroke},
      {kStroke, half - kStroke / 2, inner, kStroke},
  }};
  for (size_t s = 0; s < segments.size(); ++s) {
    // Bit s lights rectangle s, so the order of the rectangles must match the bits of the table. A
    // digit outside 0 to 9 makes at() throw.
    if (kDigitSegments.at(static_cast<size_t>(digit)) & (1 << s)) {
      const auto& r = segments[s];
      picture.fill(x + r[0], y + r[1], r[2], r[3], TIME_CODE_LUMA_WHITE);
    }
  }
}

void draw_clock(Picture& picture, const QTime& time) {
  constexpr int left = 6, top = 6, pad = 4;
  const QString text = time.toString("HH:mm:ss");
  // Eight characters of 16 pixels plus the padding make a plate of 136 x 30. It goes down first,
  // as the white strokes are drawn over it.
  picture.fill(left, top, 8 * (kDigitWidth + 4) + 2 * pad, kDigitHeight + 2 * pad,
               TIME_CODE_LUMA_BLACK);
  int x = left + pad;
  for (const QChar c : text) {
    if (c == ':') {
      picture.fill(x + 4, top + pad + 5, kStroke, kStroke, TIME_CODE_LUMA_WHITE);
      picture.fill(x + 4, top + pad + kDigitHeight - 8, kStroke, kStroke, TIME_CODE_LUMA_WHITE);
    } else {
      draw_digit(picture, x, top + pad, c.digitValue());
    }
    x += kDigitWidth + 4;
  }
}

void draw_square(Picture& picture, qint64 frame) {
  constexpr int side = 24;
  const int travel = TimeCodedVideo::kWidth - side;
  // The position runs to 296 and back in 592 pixels: frame 74 stands at the right edge, frame 100
  // gives 400 and so 592 - 400 = 192.
  const int step = static_cast<int>(frame * 4 % (2 * travel));
  picture.fill(step < travel ? step : 2 * travel - step, TimeCodedVideo::kHeight / 2, side, side,
               200);
}

Picture frame_at(const Picture& base, qint64 frame, qint64 milliseconds) {
  // The first write through data() detaches the shared bytes, so the base stays clean for the next
  // frame.
  Picture picture = base;
  draw_square(picture, frame);
  draw_clock(picture, QDateTime::fromMSecsSinceEpoch(milliseconds).time());
  time_code_paint_420(picture.luma(), TimeCodedVideo::kWidth, picture.chroma_u(), kChromaWidth,
                      picture.chroma_v(), kChromaWidth, TimeCodedVideo::kWidth,
                      TimeCodedVideo::kHeight, static_cast<uint64_t>(milliseconds));
  return picture;
}

bool write_all(QProcess& ffmpeg, const QByteArray& bytes) {
  if (ffmpeg.write(bytes) != bytes.size()) return false;
  // QProcess would otherwise keep every picture not yet taken in memory.
  while (ffmpeg.bytesToWrite() > 0) {
    // The ten seconds start anew with each wait, so a slow ffmpeg passes and only a stalled one
    // fails.
    if (!ffmpeg.waitForBytesWritten(10'000)) return false;
  }
  return true;
}

}  // namespace

bool TimeCodedVideo::render(const QString& target, const QDateTime& start, int seconds,
                            QString* error) {
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Raw video has no header: the format, size and rate before "-i" must describe exactly the bytes
  // that frame_at produces.
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel",
                          "error",        "-y",
                          "-f",           "rawvideo",
                          "-pix_fmt",     "yuv420p",
                          "-video_size",  QString("%1x%2").arg(kWidth).arg(kHeight),
                          "-framerate",   QString::number(kFramesPerSecond),
                          "-i",           "-",
                          "-c:v",         "libx264",
                          "-preset",      "ultrafast",
                          "-g",           QString::number(5 * kFramesPerSecond),
                          "-pix_fmt",     "yuv420p",
                          "-movflags",    "+faststart",
                          "-f",           "mp4",
                          target});
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    ffmpeg.kill();
    ffmpeg.waitForFinished(5'000);
    return false;
  };
  if (!ffmpeg.waitForStarted(10'000)) return fail("ffmpeg did not start");
  const Picture base = background();
  const qint64 first = start.toMSecsSinceEpoch();
  const qint64 frames = static_cast<qint64>(seconds) * kFramesPerSecond;
  for (qint64 frame = 0; frame < frames; ++frame) {
    // Counted from the first picture each time, so rounding could not add up at a rate that does
    // not divide 1000.
    const qint64 at = first + frame * 1000 / kFramesPerSecond;
    if (!write_all(ffmpeg, frame_at(base, frame, at).bytes))
      return fail("ffmpeg stopped taking pictures");
  }
  // End of input tells ffmpeg that the video is complete; without it the wait below would run out.
  ffmpeg.closeWriteChannel();
  if (!ffmpeg.waitForFinished(60'000)) return fail("ffmpeg did not finish");
  // The exit code means something only after a normal exit, so both are checked.
  if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
    return fail(QString("ffmpeg exited with %1").arg(ffmpeg.exitCode()));
  return true;
}

}  // namespace corvexa::devsim
