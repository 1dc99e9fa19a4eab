#pragma once
// When a decoded frame of the live view was received and when it was
// probably captured, handed out with the frame itself.

#include <QMetaType>
#include <optional>

namespace corvexa::playback {

struct FrameTimes {
  // Wall-clock seconds since the epoch at which the frame was decoded.
  double received_time = 0;
  // Estimated wall-clock seconds at which the frame was captured: the time
  // the stream was opened plus the frame's time in the stream; none when the
  // stream gives no start time.
  std::optional<double> position_time;
};

}  // namespace corvexa::playback

Q_DECLARE_METATYPE(corvexa::playback::FrameTimes)
