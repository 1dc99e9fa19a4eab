#include "config/create_icon.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>

#include "widgets/stylable.h"

namespace corvexa::config {

namespace {

// Editors build many tiles with the same few icons (a classifier list holds
// a chooser of every model per box): each picture is rendered once per size.
QPixmap load_pixmap(const QString& path, const QSize& size) {
  if (path.isEmpty()) return {};
  const QString key =
      QStringLiteral("create_icon:%1:%2x%3").arg(path).arg(size.width()).arg(size.height());
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  if (!QFileInfo::exists(path)) return {};
  pixmap = QIcon(path).pixmap(size);
  if (!pixmap.isNull()) QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace

QLabel* create_icon(const QString& themed_path, const QString& default_name, const QSize& size,
                    const QString& object_name, QWidget* parent) {
  auto* label = new QLabel(parent);
  QPixmap pixmap = load_pixmap(themed_path, size);
  if (pixmap.isNull()) pixmap = load_pixmap(get_stylable_path(default_name), size);
  label->setPixmap(pixmap);
  label->setFixedSize(size);
  if (!object_name.isEmpty()) label->setObjectName(object_name);
  return label;
}

}  // namespace corvexa::config
