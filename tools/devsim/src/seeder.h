#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace corvexa::devsim {

class DeviceTree;

// Fills an empty device root with the configuration, models, logs, alerts,
// tampering data and recorded video of a device that has been running for a
// couple of days, so that every window of the console has something to show.
class Seeder {
public:
  explicit Seeder(const DeviceTree& tree);

  // Seeds only an empty (or missing) root; returns false when writing failed.
  bool seed_if_empty(const QDateTime& now);
  static QByteArray picture(const QString& caption, const char* format, int width, int height);

  // The attachments of seeded alert number `index` as the device names them
  // ("/data/rec/alerts/..."): a clip, a snapshot, both or none.
  static QStringList alert_attachments(int index);

  static constexpr int kRecordedHours = 48;
  static constexpr int kSeededAlerts = 24;

private:
  bool write(const QString& relative, const QByteArray& data);
  void seed_streams();
  void seed_pipelines();
  void seed_models();
  void seed_eventbus();
  void seed_system();
  void seed_logs(const QDateTime& now);
  void seed_tampering(const QDateTime& now);
  void seed_alerts(const QDateTime& now);
  void seed_alert_pictures();
  void seed_media(const QDateTime& now);
  bool make_sample_video(const QString& target);
  void place_video(const QString& sample, const QString& relative);

  const DeviceTree& tree_;
  bool ok_ = true;
};

}  // namespace corvexa::devsim
