#pragma once
// Times as the timeline shows them: seconds since the epoch in local time,
// written in one of the DT_FORMAT_* patterns.

#include <QString>

namespace corvexa::playback {

// `seconds` is rounded to the millisecond first, so 59.9996 s shows as the
// next whole second; hundredths are cut, not rounded (…:59.999 shows .99).
// A time no calendar can hold (NaN, far outside the epoch's range) gives "".
QString format_time(double seconds, const char* format);

// The detailed text split at its last dot: ("DD.MM.YYYY HH:mm:ss", "SS").
struct SplitTimeText {
  QString main;
  QString hundredths;
};
SplitTimeText split_detailed_time(double seconds);

}  // namespace corvexa::playback
