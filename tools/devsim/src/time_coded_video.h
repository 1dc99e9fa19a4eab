#pragma once

#include <QDateTime>
#include <QString>

namespace corvexa::devsim {

// A recording that shows its own recording time: every picture carries its
// wall-clock time as a clock (device local time, HH:MM:SS) and as the time
// code of the RTSP pictures (rtsp/time_code.h), with a square moving across
// it so that a player visibly advances. Encoded by the ffmpeg program from
// raw pictures written to its standard input.
class TimeCodedVideo {
public:
  // Writes an MP4 of `seconds` whose first picture is `start`; false (with
  // the reason in `error`) when ffmpeg is missing or failed.
  static bool render(const QString& target, const QDateTime& start, int seconds,
                     QString* error = nullptr);

  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;
  // Five pictures a second keep a 10-minute segment at about a second of
  // rendering; the time code then steps by 200 ms.
  static constexpr int kFramesPerSecond = 5;
};

}  // namespace corvexa::devsim
