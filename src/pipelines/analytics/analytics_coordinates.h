#pragma once
// How shape points are written to and read from rule keys: whole pixels of
// the coordinate space, clamped into it, joined by ";".

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <optional>

namespace corvexa::pipelines {

// Rounded to two decimals, then truncated toward zero, then clamped into
// 0 .. limit; so 99.999 is 100 and -15 is 0.
int stored_coordinate(double value, int limit);
// "x1;y1;x2;y2;…" with every coordinate as stored_coordinate gives it.
QString format_cords(const QList<QPointF>& points, const QSize& space);
// The numbers of the text paired in order; an empty text gives (50, 50) and
// (100, 100). Nothing when a number does not read or the count is odd or the
// pairs are fewer than `min_points`.
std::optional<QList<QPointF>> parse_cords(const QString& text, int min_points = 2);

}  // namespace corvexa::pipelines
