/*
 * Formats one journal entry, converting the moment to local time before it is printed.
 */
#include "config/status_messages_view.h"

#include "config/config_constants.h"

namespace corvexa::config {

QString journal_line(const QString& text, const QDateTime& when) {
  return when.toLocalTime().toString(QString::fromLatin1(LOG_FORMAT_DATE_TIME)) + " - " + text;
}

}  // namespace corvexa::config
