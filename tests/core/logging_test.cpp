/*
 * Checks the logging module by its results: tests log through the real category macros or write to
 * descriptor 2, shut logging down, then read the app log and the others log back and match their
 * lines by regular expression. Shutdown has to come before reading, because it drains the stderr
 * pipe into the files. Logging state belongs to the whole process, so the LoggingTest fixture
 * shuts it down after its tests and gives them a temporary folder. The RotatingLogFile and
 * short_function_name() tests need no such setup and call the code directly.
 */
#include "core/logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/rotating_log_file.h"
#include "core/settings.h"
#include "core/stderr_pipe_logger.h"
#include "support/temp_home.h"

namespace corvexa {
namespace {

// Each macro defines a function that returns the category, so the case tables can hold these names
// as CategoryFunction pointers.
Q_LOGGING_CATEGORY(LOG_AREA, "app.test_area")
Q_LOGGING_CATEGORY(LOG_QT_LIKE, "qt.corvexa_probe")
Q_LOGGING_CATEGORY(LOG_LOOKALIKE, "apple")  // shares the prefix, not the channel

using CategoryFunction = const QLoggingCategory& (*)();

// Qt hands out its default category as a pointer; this wrapper gives it the signature of the
// macro-made functions, so it fits into the same table.
const QLoggingCategory& default_category() { return *QLoggingCategory::defaultCategory(); }

// A regex fragment without anchors or groups, so tests can put "^" before it or wrap it in a named
// group. It matches a stamp such as 2024-01-02 03:04:05,678.
const char* const TIME = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3})";

// Our own levels; CRITICAL has no Qt message type of its own, and Qt's fatal
// one aborts (see FatalMessage below).
enum class Level { Debug, Info, Warning, Error, Critical };
// The order matters: the level test uses the index both to look up its expected[] array and to
// tell that entries 3 and 4, Error and Critical, belong in the others log.
constexpr Level LEVELS[] = {Level::Debug, Level::Info, Level::Warning, Level::Error,
                            Level::Critical};

// Goes through the real macros, so the category filter is part of every test.
void log_at(CategoryFunction category, Level level, const QByteArray& text) {
  // Text goes through "%s" so that a percent sign in it is not read as a format. The streaming
  // macro needs noquote(), since QDebug would otherwise put quotes around a QByteArray.
  switch (level) {
    case Level::Debug: qCDebug(category, "%s", text.constData()); break;
    case Level::Info: qCInfo(category, "%s", text.constData()); break;
    case Level::Warning: qCWarning(category, "%s", text.constData()); break;
    case Level::Error: qCCritical(category, "%s", text.constData()); break;
    case Level::Critical: CORVEXA_CRITICAL(category).noquote() << text; break;
  }
}

struct Logs {
  QString app;
  QString others;
};

// gtest builds a new fixture object for each test, so each one starts with an empty folder_.
// TearDown() also covers tests that an ASSERT ends early; after finish() it is a second
// shutdown_log() in a row, which therefore has to be harmless.
class LoggingTest : public ::testing::Test {
protected:
  void TearDown() override { shutdown_log(); }

  // Stderr capture is off here so that descriptor 2 stays untouched; tests about the error stream
  // switch it on in the returned copy.
  LogConfig config(const QString& level) const {
    LogConfig result;
    result.folder = folder_.path();
    result.app_level = level;
    result.capture_stderr = false;
    return result;
  }

  // Shuts logging down first, so the pipe has been drained into the files.
  Logs finish() const {
    shutdown_log();
    return {QString::fromUtf8(test::read_file(app_log_path(folder_.path()))),
            QString::fromUtf8(test::read_file(others_log_path(folder_.path())))};
  }

  QString folder() const { return folder_.path(); }

private:
  QTemporaryDir folder_;
};

// MultilineOption lets ^ and $ match at the ends of every line, so a pattern can describe one
// whole log line. The it.next() in the loop header is what consumes a match; without it hasNext()
// would stay true for ever.
qsizetype count_matches(const QString& text, const QString& pattern) {
  const QRegularExpression regex(pattern, QRegularExpression::MultilineOption);
  qsizetype count = 0;
  for (auto it = regex.globalMatch(text); it.hasNext(); it.next()) ++count;
  return count;
}

TEST_F(LoggingTest, RoutesRecordsByCategoryAndLevel) {
  struct Case {
    const char* what;
    CategoryFunction category;
    Level level;
    bool in_app;
    bool in_others;
  };
  // The app log takes "app" and "app.<area>" at the configured level; the others log takes errors
  // and above from every category. An app error is therefore expected in both files, a qt.*
  // warning in neither. "apple" must count as foreign, which a bare prefix comparison with "app"
  // would get wrong.
  const Case cases[] = {
      {"app debug", LOG_APP, Level::Debug, true, false},
      {"app info", LOG_APP, Level::Info, true, false},
      {"app warning", LOG_APP, Level::Warning, true, false},
      {"app error", LOG_APP, Level::Error, true, true},
      {"app critical", LOG_APP, Level::Critical, true, true},
      {"app.<area> debug", LOG_AREA, Level::Debug, true, false},
      {"app.<area> error", LOG_AREA, Level::Error, true, true},
      {"app.<area> critical", LOG_AREA, Level::Critical, true, true},
      {"qt.* debug", LOG_QT_LIKE, Level::Debug, false, false},
      {"qt.* warning", LOG_QT_LIKE, Level::Warning, false, false},
      {"qt.* error", LOG_QT_LIKE, Level::Error, false, true},
      {"qt.* critical", LOG_QT_LIKE, Level::Critical, false, true},
      {"lookalike info", LOG_LOOKALIKE, Level::Info, false, false},
      {"lookalike error", LOG_LOOKALIKE, Level::Error, false, true},
      {"default warning", default_category, Level::Warning, false, false},
      {"default error", default_category, Level::Error, false, true},
  };
  setup_log(config("DEBUG"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The closing "!" keeps probe 1 from also being found inside probes 10 to 15. Counting
    // occurrences, not just looking for one, makes a record written twice fail as well.
    log_at(cases[i].category, cases[i].level, "routing-probe-" + QByteArray::number(i) + "!");
  }
  const Logs logs = finish();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QString token = "routing-probe-" + QString::number(i) + "!";
    EXPECT_EQ(logs.app.count(token), cases[i].in_app ? 1 : 0) << cases[i].what;
    EXPECT_EQ(logs.others.count(token), cases[i].in_others ? 1 : 0) << cases[i].what;
  }
}

TEST_F(LoggingTest, ApplicationLevelDecidesWhatReachesTheAppLogAndWhatIsEnabled) {
  struct Case {
    const char* level;
    bool debug, info, warning, error, critical;  // reaches the app log
  };
  const Case cases[] = {
      {"DEBUG", true, true, true, true, true},
      {"INFO", false, true, true, true, true},
      {"WARNING", false, false, true, true, true},
      {"ERROR", false, false, false, true, true},
      {"CRITICAL", false, false, false, false, true},
      {"warning", false, false, true, true, true},  // as hand-edited settings may have it
      {"critical", false, false, false, false, true},
      {"VERBOSE", false, true, true, true, true},  // unknown: the default, not silence
  };
  // Index t runs in step with expected[]: 0 is debug, 1 info, 2 warning and 3 error. CRITICAL has
  // no entry because it travels as QtCriticalMsg too.
  const QtMsgType types[] = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const bool expected[] = {c.debug, c.info, c.warning, c.error, c.critical};
    // A new folder for each case, because log files are appended to and probes of the previous
    // level would otherwise still be found.
    const QTemporaryDir folder;
    LogConfig settings = config(c.level);
    settings.folder = folder.path();
    setup_log(settings);
    // Qt's critical type carries ERROR and CRITICAL, which the others log
    // always takes; the other types are enabled only where the app log wants them.
    for (int t = 0; t < 4; ++t) {
      // At level "CRITICAL" expected[3] is false, yet QtCriticalMsg must stay enabled: switching
      // it off would also keep errors from the others log.
      EXPECT_EQ(LOG_AREA().isEnabled(types[t]), t == 3 || expected[t]) << "type " << types[t];
      EXPECT_EQ(LOG_QT_LIKE().isEnabled(types[t]), types[t] == QtCriticalMsg) << types[t];
    }
    for (int l = 0; l < 5; ++l)
      log_at(LOG_AREA, LEVELS[l], "level-probe-" + QByteArray::number(l) + "!");
    shutdown_log();
    const QString app = QString::fromUtf8(test::read_file(app_log_path(folder.path())));
    const QString others = QString::fromUtf8(test::read_file(others_log_path(folder.path())));
    for (int l = 0; l < 5; ++l) {
      const QString probe = "level-probe-" + QString::number(l) + "!";
      EXPECT_EQ(app.contains(probe), expected[l]) << l;
      EXPECT_EQ(others.contains(probe), l >= 3) << l;
    }
  }
}

// Logs an ERROR of its own while a CRITICAL record collects its text.
struct NoisyValue {};
QDebug operator<<(QDebug debug, NoisyValue) {
  // This record is complete before the one being streamed, as QDebug passes its text on only when
  // the statement ends. A critical mark set when streaming starts must not be picked up by this
  // error.
  qCCritical(LOG_AREA, "error while streaming");
  return debug << "noisy";
}

TEST_F(LoggingTest, OnlyTheCriticalRecordItselfIsCritical) {
  // With the app log at CRITICAL, an error wrongly taken for critical shows up there as a second
  // line. The errors before, during and after the critical record, and from another thread, cover
  // the moments when the mark could spread.
  setup_log(config("CRITICAL"));
  qCCritical(LOG_APP, "error before");
  CORVEXA_CRITICAL(LOG_APP) << "critical with" << NoisyValue{};
  qCCritical(LOG_APP, "error after");
  std::thread([] { qCCritical(LOG_APP, "error of another thread"); }).join();
  CORVEXA_CRITICAL(LOG_LOOKALIKE) << "critical of another channel";
  const Logs logs = finish();

  // The critical record from "apple" goes to the others log only, so exactly one line is left for
  // the app log.
  const QString app_line = "^" + QString(TIME) + " - CRITICAL - TestBody - - critical with noisy$";
  EXPECT_EQ(count_matches(logs.app, app_line), 1) << logs.app.toStdString();
  EXPECT_EQ(logs.app.count('\n'), 1) << logs.app.toStdString();
  for (const char* error :
       {"error before", "error while streaming", "error after", "error of another thread"}) {
    EXPECT_EQ(count_matches(logs.others, QString(" - ERROR - .*%1$").arg(error)), 1)
        << error << "\n"
        << logs.others.toStdString();
  }
  EXPECT_EQ(count_matches(logs.others,
                          " - CRITICAL - logging_test\\.TestBody critical of another "
                          "channel$"),
            1)
      << logs.others.toStdString();
}

TEST_F(LoggingTest, ShutdownGivesQtItsOwnFilterBack) {
  setup_log(config("ERROR"));
  // While our filter is installed, a foreign category passes nothing below QtCriticalMsg. Qt's own
  // filter enables warnings by default, so the change after shutdown shows which filter is active.
  ASSERT_FALSE(LOG_LOOKALIKE().isWarningEnabled());
  shutdown_log();
  EXPECT_TRUE(LOG_LOOKALIKE().isWarningEnabled());
}

// Names a real member function, which is what the log lines must show.
class FormatProbe {
public:
  // The unused int and the const are there for the signature text, which has to be cut down to
  // "report_debug".
  void report_debug(int) const { qCDebug(LOG_APP, "debug probe"); }
  void report_error() const { qCCritical(LOG_AREA, "error probe"); }
  // Streamed items are joined by a space, so the expected text is "critical probe 42".
  void report_critical() const { CORVEXA_CRITICAL(LOG_AREA) << "critical probe" << 42; }
};

TEST_F(LoggingTest, WritesTheLineFormatOfEachFile) {
  setup_log(config("DEBUG"));
  const FormatProbe probe;
  probe.report_debug(1);
  probe.report_error();
  probe.report_critical();
  const Logs logs = finish();

  // The named group lets the clock check below pull the stamp out of the matched line. In these
  // formats the app log gives the function alone, the others log gives file and function, as in
  // "logging_test.report_error".
  const QString time = QString("(?<time>%1)").arg(TIME);
  const QString app_debug = "^" + time + " - DEBUG - report_debug - - debug probe$";
  const QString app_error = "^" + time + " - ERROR - report_error - - error probe$";
  const QString others_error = "^" + time + R"( - ERROR - logging_test\.report_error error probe$)";
  const QString app_critical = "^" + time + " - CRITICAL - report_critical - - critical probe 42$";
  const QString others_critical =
      "^" + time + R"( - CRITICAL - logging_test\.report_critical critical probe 42$)";
  EXPECT_EQ(count_matches(logs.app, app_debug), 1) << logs.app.toStdString();
  EXPECT_EQ(count_matches(logs.app, app_error), 1) << logs.app.toStdString();
  EXPECT_EQ(count_matches(logs.others, others_error), 1) << logs.others.toStdString();
  EXPECT_EQ(count_matches(logs.app, app_critical), 1) << logs.app.toStdString();
  EXPECT_EQ(count_matches(logs.others, others_critical), 1) << logs.others.toStdString();

  // Local time, not UTC: the stamp reads close to the local clock.
  const auto match =
      QRegularExpression(app_debug, QRegularExpression::MultilineOption).match(logs.app);
  // A string without a zone is read as local time. A UTC stamp would be off by the zone's offset,
  // for example 3600 seconds at UTC+1, far beyond the 60 allowed.
  const QDateTime stamp = QDateTime::fromString(match.captured("time"), "yyyy-MM-dd hh:mm:ss,zzz");
  ASSERT_TRUE(stamp.isValid());
  EXPECT_LT(std::abs(stamp.secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(LoggingTest, ErrorStreamEndsInTheOthersLogOnly) {
  LogConfig settings = config("DEBUG");
  settings.capture_stderr = true;
  // Device and inode together identify the file behind descriptor 2, so comparing them before and
  // after tells whether shutdown put the original back.
  struct stat before {};
  ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
  setup_log(settings);

  std::fprintf(stderr, "through stdio\n");
  std::fflush(stderr);
  const char raw[] = "through the descriptor\n";
  // Writing to the descriptor bypasses stdio, as a C library or a child process might. The "- 1"
  // leaves out the terminating NUL.
  ASSERT_EQ(::write(STDERR_FILENO, raw, sizeof raw - 1), ssize_t(sizeof raw - 1));
  // Two writes with no newline between them must become one record, "split across writes", so the
  // reader has to hold an unfinished line until its end arrives.
  std::fputs("split ", stderr);
  std::fputs("across writes\n", stderr);
  std::fputs("windows ending\r\n\n\n", stderr);  // blank lines carry nothing
  qCCritical(LOG_APP, "logged once");            // the handler itself never writes to fd 2
  // No newline ever follows this text, so it reaches the log only if shutdown also writes out the
  // unfinished rest.
  std::fputs("no line break at the end", stderr);
  const Logs logs = finish();

  struct stat after {};
  ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "descriptor 2 was not given back";
  EXPECT_EQ(after.st_dev, before.st_dev);

  const char* const lines[] = {"through stdio", "through the descriptor", "split across writes",
                               "windows ending", "no line break at the end"};
  for (const char* line : lines) {
    const QString pattern =
        "^" + QString(TIME) + " - ERROR - stderr\\.- " + QRegularExpression::escape(line) + "$";
    EXPECT_EQ(count_matches(logs.others, pattern), 1) << line << "\n" << logs.others.toStdString();
    EXPECT_FALSE(logs.app.contains(line)) << line;
  }
  EXPECT_EQ(count_matches(logs.others, " - ERROR - stderr\\.- $"), 0) << "blank line logged";
  // If the handler echoed records to descriptor 2, the echo would come back through the pipe and
  // the count would be 2.
  EXPECT_EQ(logs.others.count("logged once"), 1);
}

TEST_F(LoggingTest, LineLongerThanTheReaderKeepsArrivesWhole) {
  LogConfig settings = config("INFO");
  settings.capture_stderr = true;
  setup_log(settings);
  // The line is expected in four records: three of MAX_LINE characters and a last one with the
  // remaining 5 plus "<end>". The fixed part of a record contains no "x", so counting that letter
  // shows whether anything was lost or doubled at the cuts.
  const QByteArray line = QByteArray(3 * StderrPipeLogger::MAX_LINE + 5, 'x') + "<end>\n";
  ASSERT_EQ(::write(STDERR_FILENO, line.constData(), line.size()), line.size());
  const Logs logs = finish();
  EXPECT_EQ(logs.others.count('x'), 3 * StderrPipeLogger::MAX_LINE + 5);
  EXPECT_TRUE(logs.others.contains("<end>\n"));
  EXPECT_EQ(count_matches(logs.others, " - ERROR - stderr\\.- x"), 4);
}

TEST_F(LoggingTest, EveryThreadsLinesStayWhole) {
  constexpr int THREADS = 8;
  constexpr int LINES = 300;
  setup_log(config("INFO"));
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < LINES; ++i) qCInfo(LOG_APP, "thread %d line %d", t, i);
    });
  }
  // All threads must have finished before finish() shuts logging down, or late records would be
  // missing from the count.
  for (std::thread& thread : threads) thread.join();
  const Logs logs = finish();
  const QString whole = "^" + QString(TIME) + R"( - INFO - TestBody - - thread \d+ line \d+$)";
  // 8 threads with 300 lines each make 2400. The pattern count shows that every expected line is
  // intact, and the newline count that no fragments stand beside them.
  EXPECT_EQ(count_matches(logs.app, whole), THREADS * LINES);
  EXPECT_EQ(logs.app.count('\n'), THREADS * LINES);
}

TEST_F(LoggingTest, AppLogRotatesIntoFourOlderCopies) {
  LogConfig settings = config("INFO");
  settings.max_bytes = 1000;
  setup_log(settings);
  for (int i = 0; i < 400; ++i) qCInfo(LOG_APP, "rotation record %04d", i);
  shutdown_log();

  const QString base = app_log_path(folder());
  // Walks from the newest file to the oldest. A line is 67 bytes here, so 14 fit into 1000: the
  // current file ends with records 392 to 399, copy .1 holds 378 to 391, and so on. Starting at
  // 400 makes 399 the expected last record of the current file; after that each file must end just
  // before the first record of the newer one.
  int previous_first = 400;
  for (int copy = 0; copy <= 4; ++copy) {
    const QString path = copy == 0 ? base : base + "." + QString::number(copy);
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_LE(QFileInfo(path).size(), 1000);
    // Each older copy holds the records just before the newer one's.
    const QString text = QString::fromUtf8(test::read_file(path));
    const auto first = QRegularExpression("record (\\d+)").match(text).captured(1).toInt();
    const auto last = QRegularExpression("record (\\d+)\\n$").match(text).captured(1).toInt();
    EXPECT_EQ(last, previous_first - 1);
    previous_first = first;
  }
  // The configuration leaves the number of copies at its default, which must be four. The others
  // log stays small because INFO records do not reach it.
  EXPECT_FALSE(QFile::exists(base + ".5"));
  EXPECT_FALSE(QFile::exists(others_log_path(folder()) + ".1"));
}

// Records "rec-00001\n", ... of ten bytes each, so a 100-byte file holds exactly ten.
QByteArray record(int number) {
  return "rec-" + QByteArray::number(number).rightJustified(5, '0') + '\n';
}

QByteArray records(int first, int last) {
  QByteArray text;
  for (int i = first; i <= last; ++i) text += record(i);
  return text;
}

TEST(RotatingLogFile, KeepsTheNewestRecordsInOrder) {
  struct Case {
    const char* what;
    qint64 max_bytes;
    int backups;
    int count;
    std::vector<std::pair<int, int>> files;  // record range of the file, then of .1, .2, ...
  };
  // A file is rotated before a write that would take it past max_bytes. With 75 records that
  // happens before 11, 21, ... and 71, seven times in all, so four copies reach back to record 31
  // and records 1 to 30 are gone. An oversized record still goes into an empty file without
  // rotating it first; otherwise the last case would leave an extra, empty copy.
  const Case cases[] = {
      {"fills up to max_bytes exactly", 100, 4, 10, {{1, 10}}},
      {"the record that would pass it starts a new file", 100, 4, 11, {{11, 11}, {1, 10}}},
      {"older copies shift up", 100, 4, 35, {{31, 35}, {21, 30}, {11, 20}, {1, 10}}},
      {"the oldest copy is dropped",
       100,
       4,
       75,
       {{71, 75}, {61, 70}, {51, 60}, {41, 50}, {31, 40}}},
      {"one older copy", 100, 1, 35, {{31, 35}, {21, 30}}},
      {"no copies means no rotation", 100, 0, 30, {{1, 30}}},
      {"no size limit", 0, 4, 30, {{1, 30}}},
      {"records larger than the limit get a file each", 5, 4, 3, {{3, 3}, {2, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QTemporaryDir folder;
    const QString path = folder.path() + "/test.log";
    {
      // The inner scope closes the file before its content is compared.
      RotatingLogFile file(path, c.max_bytes, c.backups);
      ASSERT_TRUE(file.is_open());
      for (int i = 1; i <= c.count; ++i) file.write(record(i));
    }
    for (size_t copy = 0; copy < c.files.size(); ++copy) {
      const QString name = copy == 0 ? path : path + "." + QString::number(copy);
      EXPECT_EQ(test::read_file(name), records(c.files[copy].first, c.files[copy].second))
          << name.toStdString();
    }
    // The number of expected files is also the first suffix that must not exist: five files end at
    // .4, so .5 is checked.
    EXPECT_FALSE(QFile::exists(path + "." + QString::number(c.files.size())));
  }
}

TEST(RotatingLogFile, CountsWhatAnEarlierRunLeftInTheFile) {
  const QTemporaryDir folder;
  const QString path = folder.path() + "/test.log";
  // Nine records leave 90 bytes. Record 10 fills the file to exactly 100 and record 11 rotates it;
  // if counting began at zero on opening, all eleven would end up in one file of 110 bytes.
  ASSERT_TRUE(test::write_file(path, records(1, 9)));
  {
    RotatingLogFile file(path, 100, 4);
    file.write(record(10));
    file.write(record(11));
  }
  EXPECT_EQ(test::read_file(path), records(11, 11));
  EXPECT_EQ(test::read_file(path + ".1"), records(1, 10));
}

TEST(RotatingLogFile, UnwritableFolderIsNotFatal) {
  RotatingLogFile file("/nonexistent-folder/test.log", 100, 4);
  EXPECT_FALSE(file.is_open());
  file.write(record(1));  // must simply do nothing
}

// The table covers spellings of both GCC, "{anonymous}", and Clang, "(anonymous namespace)".
// Parentheses in a return type, as in std::function<void(int)>, must not be taken for the
// parameter list, and a lambda is reported under its enclosing function. Operators keep their
// symbols, while operators_count only begins like one. With no name to report, the result is "-".
TEST(ShortFunctionName, ReducesWhatTheCompilerReports) {
  struct Case {
    const char* pretty;
    const char* name;
  };
  const Case cases[] = {
      {"void corvexa::Foo::bar(int) const", "bar"},
      {"int main(int, char**)", "main"},
      {"bar", "bar"},
      {"corvexa::Foo::Foo(QObject*)", "Foo"},
      {"virtual corvexa::Foo::~Foo()", "~Foo"},
      {"void corvexa::{anonymous}::helper()", "helper"},
      {"void {anonymous}::FormatProbe::report_debug(int) const", "report_debug"},
      {"void (anonymous namespace)::helper() noexcept", "helper"},
      {"corvexa::Foo::bar()::<lambda(int)>", "bar"},
      {"corvexa::Foo::bar()::<lambda()>::<lambda()>", "bar"},
      {"void corvexa::apply(T) [with T = std::pair<int, int>]", "apply"},
      {"void corvexa::Holder<T>::put(T&&) [with T = int]", "put"},
      {"void corvexa::apply<int>()", "apply"},
      {"std::map<int, std::pair<int, int> > corvexa::table()", "table"},
      {"std::function<void(int)> corvexa::make_callback(int)", "make_callback"},
      {"void (* corvexa::handler_for(int))(int)", "handler_for"},
      {"bool corvexa::operator==(const A&, const A&)", "operator=="},
      {"bool corvexa::operator<(const A&, const A&)", "operator<"},
      {"void corvexa::Foo::operator()(int)", "operator()"},
      {"corvexa::Foo::operator bool() const", "operator bool"},
      {"int corvexa::Foo::operators_count() &&", "operators_count"},
      {"", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(short_function_name(c.pretty), c.name) << c.pretty;
  EXPECT_EQ(short_function_name(nullptr), "-");
}

// One test, since the settings file outlives a test when all run in one process.
TEST_F(LoggingTest, DefaultSetupUsesTheLogsFolderAndTheLevelSetting) {
  struct Case {
    const char* setting;  // nullptr: not set at all
    bool debug, info, warning;
  };
  // The unset case has to come first: later cases store a value in the settings file and nothing
  // removes it again.
  const Case cases[] = {
      {nullptr, false, true, true}, {"WARNING", false, false, true}, {"DEBUG", true, true, true}};
  const QString logs = QDir::homePath() + "/.corvexa-gui/logs";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "not set");
    if (c.setting) set_settings_ui_value("log", c.setting);
    // The cases share one folder, so probes left by the previous case would spoil the checks. The
    // others log is kept on purpose: it gathers one stderr line per case, hence the count of 3 at
    // the end.
    QFile::remove(app_log_path(logs));
    setup_log();
    log_at(LOG_APP, Level::Debug, "debug probe");
    log_at(LOG_APP, Level::Info, "info probe");
    log_at(LOG_APP, Level::Warning, "warning probe");
    std::fputs("stderr probe\n", stderr);
    shutdown_log();
    const QString app = QString::fromUtf8(test::read_file(app_log_path(logs)));
    EXPECT_EQ(app.contains("debug probe"), c.debug);
    EXPECT_EQ(app.contains("info probe"), c.info);
    EXPECT_EQ(app.contains("warning probe"), c.warning);
  }
  EXPECT_EQ(test::read_file(others_log_path(logs)).count("stderr probe"), 3);
}

// The death test runs its block in a child process, so logging is never set up in the parent. The
// child aborts without running destructors, which leaves folder_ and its files in place for the
// parent to read.
TEST_F(LoggingTest, FatalMessageIsCriticalInBothFiles) {
  const LogConfig settings = config("INFO");
  // Qt 6.4 has no qCFatal; this is what it would expand to.
  EXPECT_DEATH(
      {
        setup_log(settings);
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, LOG_APP().categoryName())
            .fatal("fatal probe");
      },
      "");
  const QString app = QString::fromUtf8(test::read_file(app_log_path(folder())));
  const QString others = QString::fromUtf8(test::read_file(others_log_path(folder())));
  EXPECT_EQ(count_matches(app, "^" + QString(TIME) + " - CRITICAL - TestBody - - fatal probe$"), 1)
      << app.toStdString();
  EXPECT_EQ(count_matches(others, "^" + QString(TIME) +
                                      R"( - CRITICAL - logging_test\.TestBody fatal probe$)"),
            1)
      << others.toStdString();
}

}  // namespace
}  // namespace corvexa
