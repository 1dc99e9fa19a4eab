#pragma once
// Runs a test in a fixed local time zone two hours east of UTC without
// daylight saving, so local texts are known and differ from UTC ones.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace corvexa::test {

inline void use_local_zone_utc_plus_2() {
  qputenv("TZ", QByteArray("XST-2"));
  tzset();
}

}  // namespace corvexa::test
