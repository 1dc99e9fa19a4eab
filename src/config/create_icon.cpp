#include "config/create_icon.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

#include "widgets/stylable.h"

namespace corvexa::config {

namespace {

QPixmap load_pixmap(const QString& path, const QSize& size) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return {};
  return QIcon(path).pixmap(size);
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
