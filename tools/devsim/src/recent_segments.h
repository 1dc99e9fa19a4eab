#pragma once

#include <QDateTime>
#include <QString>
#include <mutex>

namespace corvexa::devsim {

class DeviceTree;

// Recorded segments of the last hours are their own recordings, each picture
// showing its recording time (TimeCodedVideo); older ones are the seeded
// 10-second sample under every name. Rendering even a few hours for every
// input and pipeline would make seeding, and so the start of a test bed of
// many devices, slow; so a recent segment that still shares the sample's file
// is rendered when it is first downloaded and then kept. Thread-safe: the
// API's handler threads may ask for the same segment at once.
class RecentSegments {
public:
  explicit RecentSegments(const DeviceTree& tree);

  // Called before a file under data/rec (`relative` to it) is served: makes a
  // recent segment its own recording. False when that was needed and failed;
  // the sample then stays in place.
  bool prepare(const QString& relative, const QDateTime& now);

  // Whether a segment that started at `start` counts as recent at `now`.
  static bool is_recent(const QDateTime& start, const QDateTime& now);

  static constexpr int kRecentHours = 6;
  static constexpr const char* kSampleFile = ".sample.mp4";

private:
  const DeviceTree& tree_;
  std::mutex mutex_;  // one rendering at a time; taken only for recent segments
};

}  // namespace corvexa::devsim
