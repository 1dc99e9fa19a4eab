#pragma once
// The program's two rotating log files and the capture of the error stream.
//
// Components log through Qt logging categories named "app" or "app.<area>"
// (qCDebug/qCInfo/qCWarning for DEBUG/INFO/WARNING, qCCritical for ERROR,
// CORVEXA_CRITICAL below for CRITICAL). Those records go to
// corvexa-gui.app.log at the level chosen by the "log" UI setting, in the
// order DEBUG < INFO < WARNING < ERROR < CRITICAL; every record at ERROR or
// above, from any category, Qt's own included, also goes to
// corvexa-gui.others.log. A Qt fatal message counts as CRITICAL. Thread-safe.

#include <QByteArray>
#include <QDebug>
#include <QLoggingCategory>
#include <QString>
#include <optional>

namespace corvexa {

Q_DECLARE_LOGGING_CATEGORY(LOG_APP)

inline constexpr const char* LOG_FILE_PREFIX = "corvexa-gui";
inline constexpr qint64 LOG_MAX_BYTES = 2000000;
inline constexpr int LOG_BACKUP_COUNT = 4;

struct LogConfig {
  QString folder;              // the logs folder
  QString app_level = "INFO";  // DEBUG, INFO, WARNING, ERROR or CRITICAL
  qint64 max_bytes = LOG_MAX_BYTES;
  int backup_count = LOG_BACKUP_COUNT;
  bool capture_stderr = true;  // replace descriptor 2 by the pipe logger
};

// CRITICAL: the component cannot go on with what it was doing. Qt has no level
// between qCCritical (our ERROR) and qFatal (which aborts), so the record is a
// Qt critical message marked as CRITICAL for the moment it is written: it is
// enabled wherever ERROR is, reaches the others log like ERROR, and is the
// only kind of record that reaches the app log when "log" is CRITICAL. Used
// as a stream, like qCCritical:
//   CORVEXA_CRITICAL(LOG_APP) << "The registry cannot be written:" << reason;
#define CORVEXA_CRITICAL(category)                                                                 \
  for (bool corvexa_critical_enabled = (category)().isCriticalEnabled(); corvexa_critical_enabled; \
       corvexa_critical_enabled = false)                                                           \
  ::corvexa::CriticalRecord(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC,            \
                            (category)().categoryName())                                           \
      .stream()

// One CORVEXA_CRITICAL record: collects the text, and writes it as CRITICAL
// when the statement ends.
class CriticalRecord {
public:
  CriticalRecord(const char* file, int line, const char* function, const char* category);
  ~CriticalRecord();
  CriticalRecord(const CriticalRecord&) = delete;
  CriticalRecord& operator=(const CriticalRecord&) = delete;

  QDebug& stream() { return *stream_; }

private:
  std::optional<QDebug> stream_;  // the message goes out when it is destroyed
};

// Reads the "log" UI setting and installs both files and the pipe logger in
// the settings folder's logs folder. Called first thing at start.
void setup_log();
void setup_log(const LogConfig& config);

// Flushes and detaches the log files (tests and orderly shutdown).
void shutdown_log();

// File names inside LogConfig::folder.
QString app_log_path(const QString& folder);
QString others_log_path(const QString& folder);

// The bare name of a function as the compiler spells it in Q_FUNC_INFO:
// "void corvexa::Foo::bar(int) const" gives "bar"; a lambda is named after the
// function around it; null or empty gives "-".
QByteArray short_function_name(const char* pretty_function);

}  // namespace corvexa
