/*
 * Converts shape points to the text of a rule key and back. Writing rounds and clamps each number
 * into the space, while reading checks only the form and count and keeps values as they stand.
 */
#include "pipelines/analytics/analytics_coordinates.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace corvexa::pipelines {

int stored_coordinate(double value, int limit) {
  if (!std::isfinite(value)) return 0;
  // Rounding first saves values just under a whole pixel: 99.999 becomes 100, while 99.99 stays
  // and is cut to 99.
  const double rounded = std::round(value * 100.0) / 100.0;
  const double whole = std::trunc(rounded);
  // A negative limit is raised to 0, since std::clamp needs its lower bound not to exceed the
  // upper.
  return static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(std::max(limit, 0))));
}

QString format_cords(const QList<QPointF>& points, const QSize& space) {
  QStringList numbers;
  numbers.reserve(points.size() * 2);
  for (const QPointF& point : points) {
    numbers << QString::number(stored_coordinate(point.x(), space.width()));
    numbers << QString::number(stored_coordinate(point.y(), space.height()));
  }
  return numbers.join(';');
}

std::optional<QList<QPointF>> parse_cords(const QString& text, int min_points) {
  const QString trimmed = text.trimmed();
  // This returns two points even when min_points is higher.
  if (trimmed.isEmpty()) return QList<QPointF>{{50, 50}, {100, 100}};
  const QStringList parts = trimmed.split(';');
  // A trailing ";" adds an empty part, so "1;2;3;4;" counts five and is refused.
  if (parts.size() % 2 != 0 || parts.size() / 2 < min_points) return std::nullopt;
  QList<QPointF> points;
  points.reserve(parts.size() / 2);
  for (int i = 0; i < parts.size(); i += 2) {
    bool x_ok = false;
    bool y_ok = false;
    const double x = parts[i].trimmed().toDouble(&x_ok);
    const double y = parts[i + 1].trimmed().toDouble(&y_ok);
    if (!x_ok || !y_ok) return std::nullopt;
    points << QPointF(x, y);
  }
  return points;
}

}  // namespace corvexa::pipelines
