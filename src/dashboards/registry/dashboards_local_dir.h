#pragma once
// The dashboards' folders under the settings folder: "dashboards/<type>"
// holds one folder per dashboard instance (and, for alerts, alerts.db);
// "dashboards/<type>_media_cache" holds downloaded attachments by serial,
// month and weekday.
// Any thread (the media cache name is computed on the store's pool threads).

#include <QDate>
#include <QString>

namespace corvexa::dashboards {

inline constexpr const char* DASHBOARDS_DIR = "dashboards";

class LocalConfigDir {
public:
  // Creates the instance folder and the type's media cache folder when
  // missing; throws std::runtime_error naming a folder that cannot be made.
  LocalConfigDir(const QString& dashboard_type, const QString& instance_id);

  QString real_path;  // dashboards/<type>/<instance>

  // <settings>/dashboards, or under `dashboards_root` when one is set (tests).
  static QString dashboards_root();
  static void set_dashboards_root(const QString& folder);  // empty: the settings folder's
  static QString dashboards_folder(const QString& dashboard_type);
  static QString dashboards_media_cache_folder(const QString& dashboard_type);
  // <media cache>/<serial>/<YYYY_MM>/<weekday 0..6 from Monday>/<sha1 of the
  // remote path>.<text after its last dot>, the month and weekday of `day`.
  // create_folder makes the folder.
  static QString media_cache_proposed_filename(const QString& dashboard_type, const QString& serial,
                                               const QString& remote_path, bool create_folder,
                                               const QDate& day = QDate::currentDate());
  // The same inside a given media cache folder.
  static QString media_cache_file(const QString& media_cache_folder, const QString& serial,
                                  const QString& remote_path, bool create_folder,
                                  const QDate& day = QDate::currentDate());
};

}  // namespace corvexa::dashboards
