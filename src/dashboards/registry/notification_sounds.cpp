#include "dashboards/registry/notification_sounds.h"

#include <QFileInfo>

#include "core/utilities.h"

namespace corvexa::dashboards {

QMap<QString, QString> notification_sounds() {
  QMap<QString, QString> sounds = get_notification_sounds();
  // Players are handed the path long after it was looked up, and the working
  // folder is no longer certain by then.
  for (QString& path : sounds) path = QFileInfo(path).absoluteFilePath();
  return sounds;
}

QString sound_path(const QString& name) {
  const QMap<QString, QString> sounds = notification_sounds();
  return sounds.value(name, sounds.value(DEFAULT_NOTIFICATION_SOUND));
}

}  // namespace corvexa::dashboards
