/*
 * Replaces a recent segment that is still the shared sample by a video rendered for its own start
 * time, just before it is served. prepare first sorts out, without the lock, paths that need no
 * work, then checks and renders under the mutex. Its result is true whenever the file can be
 * served as it stands.
 */
#include "recent_segments.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "device_tree.h"
#include "media_index.h"
#include "time_coded_video.h"

namespace corvexa::devsim {

RecentSegments::RecentSegments(const DeviceTree& tree) : tree_(tree) {}

// Both ends count: at 12:00:00, starts from 06:00:00 to 12:00:00 are recent, while 05:59:59 and
// later than now are not.
bool RecentSegments::is_recent(const QDateTime& start, const QDateTime& now) {
  return start.isValid() && start >= now.addSecs(-3600LL * kRecentHours) && start <= now;
}

bool RecentSegments::prepare(const QString& relative, const QDateTime& now) {
  static const QRegularExpression segment_path(R"(^(streams|pipelines)/[^/]+/[^/]+\.mp4$)");
  if (!segment_path.match(relative).hasMatch()) return true;
  const QDateTime start = MediaIndex::segment_start(QFileInfo(relative).fileName());
  if (!is_recent(start, now)) return true;
  const auto target = tree_.resolve(QString("%1/%2").arg(MediaIndex::kMediaFolder, relative));
  const auto sample = tree_.resolve(QString("%1/%2").arg(MediaIndex::kMediaFolder, kSampleFile));
  if (!target || !sample) return true;

  // The size check has to follow the lock: a second request for the same segment waits here, then
  // finds the rendered file and returns.
  std::lock_guard lock(mutex_);
  // A segment still shares the sample's file (a hard link, or a copy where
  // links were refused) as long as it has the sample's size: a rendered
  // segment is many times longer.
  const QFileInfo file(*target);
  if (!file.exists() || file.size() != QFileInfo(*sample).size()) return true;
  // Rendering beside the target and renaming swaps the directory entry in one step. Writing into
  // the target itself would change the sample, and each segment hard-linked to it.
  const QString temporary = file.absolutePath() + "/." + file.fileName() + ".rendering";
  QString error;
  if (!TimeCodedVideo::render(temporary, start, MediaIndex::kSegmentSeconds, &error) ||
      std::rename(temporary.toLocal8Bit().constData(), target->toLocal8Bit().constData()) != 0) {
    std::fprintf(stderr, "devsim: rendering %s failed: %s\n", qPrintable(relative),
                 qPrintable(error.isEmpty() ? "cannot replace the file" : error));
    QFile::remove(temporary);
    return false;
  }
  return true;
}

}  // namespace corvexa::devsim
