#pragma once
// Pixmaps rendered from SVG files at the exact size a tab bar paints them,
// kept until the theme changes (the files then live in another folder).
// Event-loop thread only.

#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace corvexa::shell {

class SvgIconCache {
public:
  // A null pixmap when the file cannot be rendered.
  QPixmap pixmap(const QString& path, const QSize& size);
  void clear() { cache_.clear(); }
  int size() const { return static_cast<int>(cache_.size()); }

private:
  QHash<QString, QPixmap> cache_;
};

}  // namespace corvexa::shell
