/*
 * Renders an SVG file once per path and size and answers later requests from the cache.
 */
#include "shell/svg_icon_cache.h"

#include <QPainter>
#include <QSvgRenderer>

namespace corvexa::shell {

QPixmap SvgIconCache::pixmap(const QString& path, const QSize& size) {
  const QString key = QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height());
  if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
  QSvgRenderer renderer(path);
  QPixmap result;
  if (renderer.isValid() && !size.isEmpty()) {
    result = QPixmap(size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    renderer.render(&painter);
  }
  // Null results are stored too, so a file that failed is not tried again before clear().
  cache_.insert(key, result);
  return result;
}

}  // namespace corvexa::shell
