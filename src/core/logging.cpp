#include "core/logging.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <shared_mutex>

#include "core/rotating_log_file.h"
#include "core/settings.h"
#include "core/stderr_pipe_logger.h"

namespace corvexa {

Q_LOGGING_CATEGORY(LOG_APP, "app")

namespace {

// Our own levels, in order; Qt's message types are not ordered by severity
// (QtInfoMsg has the largest value) and have nothing between critical and fatal.
constexpr const char* LEVEL_NAMES[] = {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};
constexpr int INFO_SEVERITY = 1;
constexpr int ERROR_SEVERITY = 3;
constexpr int CRITICAL_SEVERITY = 4;

// Set while this thread writes out a CORVEXA_CRITICAL record.
thread_local bool critical_record = false;

int severity(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg: return ERROR_SEVERITY;
    case QtFatalMsg: return CRITICAL_SEVERITY;
  }
  return CRITICAL_SEVERITY;
}

// An unknown name (a hand-edited settings file) falls back to the default
// rather than silencing the log.
int severity_for_level(const QString& level) {
  const QString name = level.trimmed().toUpper();
  for (int i = 0; i < int(std::size(LEVEL_NAMES)); ++i) {
    if (name == QLatin1String(LEVEL_NAMES[i])) return i;
  }
  return INFO_SEVERITY;
}

bool is_app_category(const char* name) {
  return qstrcmp(name, "app") == 0 || qstrncmp(name, "app.", 4) == 0;
}

struct Record {
  int severity;
  const char* category;
  QByteArray source;
  QByteArray function;
  QByteArray message;
};

QByteArray timestamp() {
  return QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss,zzz").toUtf8();
}

QByteArray app_line(const QByteArray& time, const Record& record) {
  return time + " - " + LEVEL_NAMES[record.severity] + " - " + record.function + " - - " +
         record.message + '\n';
}

QByteArray others_line(const QByteArray& time, const Record& record) {
  return time + " - " + LEVEL_NAMES[record.severity] + " - " + record.source + '.' +
         record.function + ' ' + record.message + '\n';
}

struct LogState {
  explicit LogState(const LogConfig& config)
      : app_file(app_log_path(config.folder), config.max_bytes, config.backup_count),
        others_file(others_log_path(config.folder), config.max_bytes, config.backup_count),
        app_severity(severity_for_level(config.app_level)) {}

  void write(const Record& record) {
    const bool to_app = is_app_category(record.category) && record.severity >= app_severity;
    const bool to_others = record.severity >= ERROR_SEVERITY;
    if (!to_app && !to_others) return;
    const QByteArray time = timestamp();
    if (to_app) app_file.write(app_line(time, record));
    if (to_others) others_file.write(others_line(time, record));
  }

  RotatingLogFile app_file;
  RotatingLogFile others_file;
  const int app_severity;
};

struct Globals {
  std::shared_mutex mutex;  // exclusive only while setup and shutdown swap the state
  std::unique_ptr<LogState> state;
  std::atomic<int> app_severity{INFO_SEVERITY};  // what the category filter enables
  // Only setup_log and shutdown_log touch these, always from the same thread.
  bool installed = false;
  QtMessageHandler previous_handler = nullptr;
  QLoggingCategory::CategoryFilter previous_filter = nullptr;
  std::unique_ptr<StderrPipeLogger> pipe;
};

// Never destroyed: the pipe reader and other threads may still log while
// static destructors run at exit.
Globals& globals() {
  static auto* instance = new Globals;
  return *instance;
}

// Set while this thread writes a record. Anything logged meanwhile (Qt warning
// about a file call, say) is dropped instead of recursing into the locks.
thread_local bool writing_record = false;

class WritingGuard {
public:
  WritingGuard() { writing_record = true; }
  ~WritingGuard() { writing_record = false; }
  WritingGuard(const WritingGuard&) = delete;
  WritingGuard& operator=(const WritingGuard&) = delete;
};

void write_record(const Record& record) {
  if (writing_record) return;
  const WritingGuard guard;
  Globals& g = globals();
  std::shared_lock lock(g.mutex);
  if (g.state) g.state->write(record);
}

QByteArray source_name(const QMessageLogContext& context, const char* category) {
  if (!context.file || !*context.file) return category;
  QByteArray name(context.file);
  name = name.mid(name.lastIndexOf('/') + 1);
  const qsizetype dot = name.lastIndexOf('.');
  if (dot > 0) name.truncate(dot);
  return name;
}

// Never writes to the error stream: that is the pipe, which would bring the
// text straight back here.
void handle_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* category = context.category ? context.category : "default";
  const int level = type == QtCriticalMsg && critical_record ? CRITICAL_SEVERITY : severity(type);
  write_record({level, category, source_name(context, category),
                short_function_name(context.function), message.toUtf8()});
}

void log_stderr_line(const QByteArray& line) {
  write_record({ERROR_SEVERITY, "stderr", "stderr", "-", line});
}

// Disabled levels cost nothing at the call site: qCDebug tests the category's
// flag before it builds the message. Qt's critical type carries both ERROR,
// which every category sends to the others log, and CRITICAL, so it stays
// enabled; the app log's CRITICAL level is applied as the record is written.
void filter_category(QLoggingCategory* category) {
  const int threshold = is_app_category(category->categoryName())
                            ? std::min(globals().app_severity.load(), ERROR_SEVERITY)
                            : ERROR_SEVERITY;
  for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
    category->setEnabled(type, severity(type) >= threshold);
  }
}

void start_stderr_capture() {
  auto pipe = std::make_unique<StderrPipeLogger>(log_stderr_line);
  if (pipe->start()) {
    globals().pipe = std::move(pipe);
    return;
  }
  qCCritical(LOG_APP) << "The error stream could not be redirected into the log";
}

// --- short_function_name helpers ---

void cut_at(QByteArray& text, const char* marker) {
  const qsizetype at = text.indexOf(marker);
  if (at >= 0) text.truncate(at);
}

// Index of the bracket that the one at `close` closes, or -1.
qsizetype opening_bracket(const QByteArray& text, qsizetype close, char open, char shut) {
  int depth = 0;
  for (qsizetype i = close; i >= 0; --i) {
    if (text[i] == shut) {
      ++depth;
    } else if (text[i] == open && --depth == 0) {
      return i;
    }
  }
  return -1;
}

// Drops the last parameter list and whatever follows it (const, noexcept, &&).
bool strip_parameter_list(QByteArray& text) {
  const qsizetype close = text.lastIndexOf(')');
  const qsizetype open = close < 0 ? -1 : opening_bracket(text, close, '(', ')');
  if (open <= 0) return false;
  text.truncate(open);
  text = text.trimmed();
  return true;
}

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '~';
}

// Where an operator's name starts ("operator==", "operator bool"), or -1.
qsizetype operator_start(const QByteArray& text) {
  const qsizetype at = text.lastIndexOf("operator");
  if (at < 0) return -1;
  const bool starts_word = at == 0 || text[at - 1] == ':' || text[at - 1] == ' ';
  const qsizetype after = at + qsizetype(sizeof "operator") - 1;
  const bool ends_word = after >= text.size() || !is_name_char(text[after]);
  return starts_word && ends_word ? at : -1;
}

}  // namespace

CriticalRecord::CriticalRecord(const char* file, int line, const char* function,
                               const char* category)
    : stream_(QMessageLogger(file, line, function, category).critical()) {}

// Only the record's own message is marked: anything its stream operators
// logged while the text was collected has gone out already, at its own level.
CriticalRecord::~CriticalRecord() {
  critical_record = true;
  stream_.reset();
  critical_record = false;
}

void setup_log() {
  LogConfig config;
  config.folder = get_logs_dir();
  config.app_level = get_settings_ui_value("log", QStringLiteral("INFO")).toString("INFO");
  setup_log(config);
}

void setup_log(const LogConfig& config) {
  shutdown_log();
  Globals& g = globals();
  QDir().mkpath(config.folder);
  auto state = std::make_unique<LogState>(config);
  g.app_severity.store(state->app_severity);
  {
    std::unique_lock lock(g.mutex);
    g.state = std::move(state);
  }
  g.previous_handler = qInstallMessageHandler(handle_message);
  g.previous_filter = QLoggingCategory::installFilter(filter_category);
  g.installed = true;
  if (config.capture_stderr) start_stderr_capture();
}

void shutdown_log() {
  Globals& g = globals();
  if (!g.installed) return;
  if (g.pipe) g.pipe->stop();  // drains the pipe while the files are still open
  g.pipe.reset();
  qInstallMessageHandler(g.previous_handler);
  QLoggingCategory::installFilter(g.previous_filter);
  g.installed = false;
  std::unique_lock lock(g.mutex);
  g.state.reset();
}

QString app_log_path(const QString& folder) { return folder + '/' + LOG_FILE_PREFIX + ".app.log"; }

QString others_log_path(const QString& folder) {
  return folder + '/' + LOG_FILE_PREFIX + ".others.log";
}

QByteArray short_function_name(const char* pretty_function) {
  if (!pretty_function || !*pretty_function) return "-";
  QByteArray text(pretty_function);
  cut_at(text, " [with ");    // GCC's template arguments
  cut_at(text, "::<lambda");  // a lambda counts as the function around it
  strip_parameter_list(text);
  const qsizetype op = operator_start(text);
  if (op >= 0) return text.mid(op);
  // A function returning a function pointer: "void (* f(int))(int)".
  while (text.endsWith(')')) {
    text.chop(1);
    if (!strip_parameter_list(text)) break;
  }
  if (text.endsWith('>')) {
    const qsizetype open = opening_bracket(text, text.size() - 1, '<', '>');
    if (open > 0) text.truncate(open);
  }
  qsizetype start = text.size();
  while (start > 0 && is_name_char(text[start - 1])) --start;
  const QByteArray name = text.mid(start);
  return name.isEmpty() ? QByteArray("-") : name;
}

}  // namespace corvexa
