/*
 * Picks the icon for a class name by checking whether the theme has a file for it, and renders it
 * at the asked size.
 */
#include "pipelines/models/class_icon.h"

#include <QFileInfo>
#include <QIcon>

#include "config/config_constants.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

QString class_icon_path(const QString& class_name) {
  const QString own = get_stylable_path(class_name.trimmed().toLower() + ".svg");
  // Without the empty check, a blank name would look for a file called ".svg".
  if (!class_name.trimmed().isEmpty() && QFileInfo::exists(own)) return own;
  return get_stylable_path(QString::fromLatin1(config::DEFAULT_CLASS_ICON));
}

QPixmap class_icon_pixmap(const QString& class_name, const QSize& size) {
  return QIcon(class_icon_path(class_name)).pixmap(size);
}

}  // namespace corvexa::pipelines
