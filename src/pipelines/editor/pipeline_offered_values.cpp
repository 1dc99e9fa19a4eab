/*
 * Builds the lists of frame rates and bitrates to choose from, and turns stored numbers back into
 * labels with the same arithmetic.
 */
#include "pipelines/editor/pipeline_offered_values.h"

#include <algorithm>

namespace corvexa::pipelines {

namespace {

constexpr int SLOWEST_FPS = 5;
constexpr int FASTEST_FPS = 40;
constexpr qint64 MEBIBIT = 1048576;
constexpr int LARGEST_MBPS = 9;

// Both steps are whole-number divisions cut to full milliseconds: 30 fps gives 33 and then 33000,
// while 36 and 37 fps both give 27000 and so share an entry.
qint64 timeout_for(int fps) { return qint64(1000 / fps) * 1000; }

}  // namespace

QList<OfferedValue> fastest_input_fps_values() {
  QList<OfferedValue> values;
  for (int fps = SLOWEST_FPS; fps <= FASTEST_FPS; ++fps) {
    const qint64 timeout = timeout_for(fps);
    auto same = std::find_if(values.begin(), values.end(), [timeout](const OfferedValue& offered) {
      return offered.value == timeout;
    });
    if (same != values.end())
      same->label = QString::number(fps);  // the larger rate names the shared entry
    else
      values.append({timeout, QString::number(fps)});
  }
  return values;
}

QString fastest_input_fps_label(qint64 timeout_us) {
  // A time-out of nothing stands for no rate; show it as stored.
  if (timeout_us <= 0) return QString::number(timeout_us);
  return QString::number(qint64(1000.0 / (double(timeout_us) / 1000.0)));
}

QList<OfferedValue> bitrate_values() {
  // The kbps entries count 1024 bits each, so 756 kbps is 774144; the Mbps entries below continue
  // with 1048576 bits each.
  QList<OfferedValue> values{{262144, QStringLiteral("256 kbps")},
                             {524288, QStringLiteral("512 kbps")},
                             {774144, QStringLiteral("756 kbps")}};
  for (int mbps = 1; mbps <= LARGEST_MBPS; ++mbps)
    values.append({mbps * MEBIBIT, QStringLiteral("%1 Mbps").arg(mbps)});
  return values;
}

QString bitrate_mbps_label(qint64 bits_per_second) {
  return QStringLiteral("%1 Mbps").arg(double(bits_per_second) / double(MEBIBIT), 0, 'f', 3);
}

}  // namespace corvexa::pipelines
