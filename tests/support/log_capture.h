#pragma once
// The messages logged while a capture lives, from any thread, with their type
// and category. Captures nest: the newest one receives the messages until it
// ends, then the one before it again.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace corvexa::test {

class LogCapture {
public:
  // filter_rules (QLoggingCategory rules such as "app.jobs.debug=true") hold
  // while the capture lives; empty keeps the current rules.
  explicit LogCapture(const QString& filter_rules = {});
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts, oldest first, optionally of one category and one type only.
  QStringList messages(const char* category = nullptr,
                       std::optional<QtMsgType> type = std::nullopt) const;
  // Whether any message contains the text.
  bool contains(const QString& text) const;

private:
  struct Line {
    QtMsgType type;
    QString category;
    QString text;
  };
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

  mutable QMutex mutex_;
  QList<Line> lines_;
  LogCapture* outer_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  bool rules_set_ = false;
};

}  // namespace corvexa::test
