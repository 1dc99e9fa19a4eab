#pragma once
// Looks at what the painted player drew: whether the hatch is there, and
// the colour of a spot.

#include <QImage>
#include <QRect>

namespace corvexa::playback::test {

// Share of the pixels in `area` that have the hatch's colour at full
// strength (near the right edge, where it is opaque).
double hatch_share(const QImage& painted, const QRect& area);
// The hatch's share of the rightmost ten columns.
double hatch_share_at_right_edge(const QImage& painted);

}  // namespace corvexa::playback::test
