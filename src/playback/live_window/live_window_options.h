#pragma once
// What a live view window is made with besides its record: the variant, the
// start-attempt timing, the decoding timing of the alternative variant, how
// it finds the device's tunnel and the clock of the cursor throttle. The
// factory fills it from the settings; tests shorten the timings and hand in
// a tunnel of their own.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "conn/secured_connection.h"
#include "playback/live/buffered_video_worker.h"

namespace corvexa::playback {

// The delay before another start attempt (tunnel not up, stream stopped).
inline constexpr std::chrono::milliseconds RECONNECT_TIMEOUT{10000};
// The first start attempt runs this long after construction, once the
// window is in the main area.
inline constexpr std::chrono::milliseconds FIRST_START_DELAY{50};

enum class LiveVariant {
  STANDARD,     // the libVLC Player
  ALTERNATIVE,  // FFmpeg decoding into the painted player
};

struct LiveWindowOptions {
  LiveVariant variant = LiveVariant::STANDARD;
  std::chrono::milliseconds reconnect_timeout = RECONNECT_TIMEOUT;
  std::chrono::milliseconds first_start_delay = FIRST_START_DELAY;
  DecodingTiming decoding;
  // The device's tunnel record, never creating one; none without a record.
  // Unset: the connection manager of the services.
  std::function<std::optional<conn::SecuredConnection>(const QString& device_id)> connection;
  // Milliseconds of a steady clock for the once-a-second cursor; unset: a
  // monotonic timer.
  std::function<qint64()> clock;
};

}  // namespace corvexa::playback
