/*
 * Writes a time as local text by walking a pattern from left to right and replacing the tokens it
 * knows; other characters are copied as they stand. split_detailed_time cuts the text that
 * format_time returns, so a time that cannot be shown gives two empty strings.
 */
#include "playback/timeline/time_text.h"

#include <QDateTime>
#include <cmath>

#include "playback/timeline/timeline_constants.h"

namespace corvexa::playback {

namespace {

// About ±292,000 years either side of the epoch; beyond it QDateTime has no
// valid value anyway and llround would overflow.
constexpr double LARGEST_SECONDS = 9.0e12;

QString two_digits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString format_time(double seconds, const char* format) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > LARGEST_SECONDS) return {};
  const qint64 ms = std::llround(seconds * 1000);
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  if (!time.isValid()) return {};
  const QDate date = time.date();
  const QTime clock = time.time();
  const QString pattern = QString::fromLatin1(format);
  QString text;
  text.reserve(pattern.size());
  // The body advances i itself: by 4 for the year, by 2 for another token, by 1 for a copied
  // character.
  for (qsizetype i = 0; i < pattern.size();) {
    const QStringView rest = QStringView(pattern).mid(i);
    if (rest.startsWith(u"YYYY")) {
      text += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
      i += 4;
      continue;
    }
    struct Token {
      const char16_t* name;
      int value;
    };
    // Matching is case-sensitive, which is all that separates MM (month) from mm (minute) and ss
    // (second) from SS. The integer division cuts to hundredths: 57 ms gives 05.
    const Token tokens[] = {{u"DD", date.day()},     {u"MM", date.month()},
                            {u"HH", clock.hour()},   {u"mm", clock.minute()},
                            {u"ss", clock.second()}, {u"SS", clock.msec() / 10}};
    bool matched = false;
    for (const Token& token : tokens) {
      if (rest.startsWith(QStringView(token.name))) {
        text += two_digits(token.value);
        i += 2;
        matched = true;
        break;
      }
    }
    if (!matched) text += pattern.at(i++);
  }
  return text;
}

SplitTimeText split_detailed_time(double seconds) {
  const QString text = format_time(seconds, DT_FORMAT_DETAILED);
  // The date has dots too, so the search runs from the end. The empty text of an unshowable time
  // has none and takes the early return.
  const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {text, {}};
  return {text.left(dot), text.mid(dot + 1)};
}

}  // namespace corvexa::playback
