#pragma once
// The values the pipeline editor's lists offer, with their labels: the
// fastest input rate (stored as the muxer's batch time-out in microseconds)
// and the output bitrate. A stored value the list does not offer gets a label
// of its own, so the operator sees what the device has.

#include <QList>
#include <QString>

namespace corvexa::pipelines {

struct OfferedValue {
  qint64 value;
  QString label;
  bool operator==(const OfferedValue&) const = default;
};

// For every rate from 5 to 40 frames per second: 1000 / rate (whole), times
// 1000. Rates giving the same value share one entry, labelled with the
// larger rate, in the place of the first (34 entries).
QList<OfferedValue> fastest_input_fps_values();
// The rate a stored time-out stands for: 1000 / (value / 1000), whole
// (33333 gives "30", the absent key's 20 gives "50000").
QString fastest_input_fps_label(qint64 timeout_us);

// 256, 512 and 756 kbps, then 1 to 9 Mbps (in units of 2^20 bits/s).
QList<OfferedValue> bitrate_values();
// A bitrate in Mbps with three decimals, "2.861 Mbps" for 3000000.
QString bitrate_mbps_label(qint64 bits_per_second);

}  // namespace corvexa::pipelines
