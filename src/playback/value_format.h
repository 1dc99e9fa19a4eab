#pragma once
// Number formats written as "{:07.1f}": a text with one replacement field
// whose format is [[fill]align][sign][0][width][,][.precision][type], the type
// one of f, e, g, d, % (none reads as g).

#include <QString>

namespace corvexa::playback {

// Formats the value by the first "{...}" field of the format text, keeping
// the text around it. A text without a field gets the number in the shortest
// form appended; an unreadable field falls back to that form too.
QString format_value(const QString& format, double value);

}  // namespace corvexa::playback
