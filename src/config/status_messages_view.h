#pragma once
// What a configuration window offers its configuration manager: a journal the
// manager reports downloads, uploads and service outputs into. Windows append
// each text as one journal line (journal_line).
//
// Threads: the event-loop thread only.

#include <QDateTime>
#include <QString>

namespace corvexa::config {

class StatusMessagesView {
public:
  virtual ~StatusMessagesView() = default;
  virtual void add_status_message(const QString& text) = 0;
};

// "<day.month hour:minute> - <text>" in local time, for example
// "07.03 14:05 - OK downloaded etc/ai/limits.ini".
QString journal_line(const QString& text, const QDateTime& when = QDateTime::currentDateTime());

}  // namespace corvexa::config
