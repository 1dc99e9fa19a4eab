/*
 * Collects Qt log messages through a process-wide message handler. The static handle() has no
 * object of its own, so it finds the newest capture through current. Each capture remembers the
 * one before it in outer_ and puts it back when destroyed, so captures must end in reverse order
 * of creation. mutex_ guards lines_ between logging threads and readers.
 */
#include "support/log_capture.h"

#include <QLoggingCategory>
#include <atomic>

namespace corvexa::test {

namespace {

std::atomic<LogCapture*> current{nullptr};

}  // namespace

LogCapture::LogCapture(const QString& filter_rules) {
  if (!filter_rules.isEmpty()) {
    QLoggingCategory::setFilterRules(filter_rules);
    rules_set_ = true;
  }
  // Set before the handler is installed, so the first message already finds this capture.
  outer_ = current.exchange(this);
  previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
  qInstallMessageHandler(previous_);
  current.store(outer_);
  if (rules_set_) QLoggingCategory::setFilterRules(QString());
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  LogCapture* capture = current.load();
  if (!capture) return;
  const QMutexLocker lock(&capture->mutex_);
  // The message is not passed on to previous_, so the earlier handler does not see it.
  capture->lines_.append(
      {type, QString::fromLatin1(context.category ? context.category : ""), text});
}

QStringList LogCapture::messages(const char* category, std::optional<QtMsgType> type) const {
  const QMutexLocker lock(&mutex_);
  QStringList texts;
  for (const Line& line : lines_) {
    if (category && line.category != QLatin1String(category)) continue;
    if (type && line.type != *type) continue;
    texts << line.text;
  }
  return texts;
}

bool LogCapture::contains(const QString& text) const {
  const QMutexLocker lock(&mutex_);
  for (const Line& line : lines_)
    if (line.text.contains(text)) return true;
  return false;
}

}  // namespace corvexa::test
