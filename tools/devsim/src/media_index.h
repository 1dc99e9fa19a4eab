#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace corvexa::devsim {

class DeviceTree;

// Recorded video of the device: one folder per input or pipeline under
// data/rec, one file per segment named by its start time in the basic ISO 8601
// form (20240501T130000Z.mp4). Files are served under /rec/ on the guest API.
class MediaIndex {
public:
  explicit MediaIndex(const DeviceTree& tree);

  QStringList recorded(const QString& kind) const;
  // Segments of one input ("streams") or pipeline ("pipelines") that overlap
  // the range, oldest first; an invalid bound leaves that side open.
  QJsonArray segments(const QString& kind, const QString& name, const QDateTime& from,
                      const QDateTime& to) const;

  static QString segment_file_name(const QDateTime& start);
  // The start time a segment's file name gives, invalid for other names.
  static QDateTime segment_start(const QString& file_name);
  static QString iso_local(const QDateTime& time);

  static constexpr int kSegmentSeconds = 600;
  static constexpr const char* kMediaFolder = "data/rec";

private:
  const DeviceTree& tree_;
};

}  // namespace corvexa::devsim
