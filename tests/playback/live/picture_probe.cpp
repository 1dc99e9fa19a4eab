/*
 * Measures how much of a painted picture has the hatch's colour.
 */
#include "picture_probe.h"

#include <QColor>
#include <cstdlib>

#include "playback/live/async_painted_widget.h"

namespace corvexa::playback::test {

double hatch_share(const QImage& painted, const QRect& area) {
  const QColor hatch(AsyncPaintedWidget::HATCH_COLOR);
  const QRect inside = area.intersected(painted.rect());
  // An area outside the picture gives 0 and avoids a division by zero.
  if (inside.isEmpty()) return 0;
  int matching = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = painted.pixelColor(x, y);
      // The three channel differences are added up: 13 in each makes 39 and matches, 14 makes 42
      // and does not.
      if (std::abs(c.red() - hatch.red()) + std::abs(c.green() - hatch.green()) +
              std::abs(c.blue() - hatch.blue()) <
          40)
        ++matching;
    }
  }
  return static_cast<double>(matching) / (inside.width() * inside.height());
}

double hatch_share_at_right_edge(const QImage& painted) {
  return hatch_share(painted, QRect(painted.width() - 10, 0, 10, painted.height()));
}

}  // namespace corvexa::playback::test
