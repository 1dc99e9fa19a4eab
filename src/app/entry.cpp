#include "app/entry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <optional>

#include "app/app.h"
#include "app/termination_signals.h"
#include "conn/secured_connection_manager.h"
#include "core/device_registry.h"
#include "core/fault_dumps.h"
#include "core/logging.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "online/web_engine_environment.h"
#include "shell/theme.h"
#include "widgets/fonts.h"
#include "widgets/splash.h"

namespace corvexa {
namespace {

struct Options {
  bool report_startup = false;  // print when the main window is first shown
  int quit_after_ms = -1;       // leave that long after showing, without asking
};

Options parse_options(const QApplication& application) {
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption report("report-startup",
                                  "Print the monotonic clock when the main window is first shown.");
  const QCommandLineOption quit(
      "quit-after-ms", "Quit this many milliseconds after the main window is shown.", "ms");
  parser.addOption(report);
  parser.addOption(quit);
  parser.process(application);
  Options options;
  options.report_startup = parser.isSet(report);
  if (parser.isSet(quit)) options.quit_after_ms = parser.value(quit).toInt();
  return options;
}

qint64 monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Settings files that cannot be read stop the start before the main window
// exists; the user is told which file and where it is broken, and the file is
// left as it is.
std::optional<SettingsError> check_settings_files() {
  try {
    get_settings_ui();
    get_settings_layout();
    DeviceRegistry().records();
  } catch (const SettingsError& error) {
    return error;
  }
  return std::nullopt;
}

int report_settings_error(const SettingsError& error) {
  const QString text =
      QStringLiteral("The console cannot start.\n\n%1\n\n%2").arg(error.file(), error.problem());
  qCCritical(LOG_APP).noquote() << text;
  std::fprintf(stdout, "%s\n", qPrintable(text));
  std::fflush(stdout);
  QMessageBox::critical(nullptr, APP_TITLE, text);
  return 1;
}

// A broken config_ui.json still gets logged: logging then starts with its
// defaults so the failure lands in the log files too.
std::optional<SettingsError> setup_logging() {
  std::optional<SettingsError> failure;
  try {
    setup_log();
  } catch (const SettingsError& error) {
    failure = error;
    try {
      setup_log(LogConfig{get_logs_dir()});
    } catch (const SettingsError&) {
      return failure;  // no usable settings folder: nothing to log into
    }
  }
  setup_fault_handler();
  return failure;
}

Splash* create_splash() {
  auto* splash = new Splash(QPixmap(application_path("img/splash.png")));
  Qt::WindowFlags flags = splash->windowFlags() | Qt::WindowStaysOnTopHint;
#ifdef Q_OS_LINUX
  flags |= Qt::X11BypassWindowManagerHint;
#endif
  splash->setWindowFlags(flags);
  splash->show();
  return splash;
}

void report_startup(App& window, const Options& options) {
  if (!options.report_startup) return;
  QObject::connect(&window, &App::first_shown, &window, [] {
    std::fprintf(stdout, "main window shown at monotonic %lld ns\n",
                 static_cast<long long>(monotonic_ns()));
    std::fflush(stdout);
  });
}

// Closes without the question on a termination signal or when --quit-after-ms
// runs out. Armed only once start-up is over: the splash lets events through
// while it paints, and a window closed before the event loop runs never
// reports its last window closed, so the process would never end.
void arm_unattended_close(App& window, const Options& options, TerminationSignals& termination) {
  QObject::connect(&termination, &TerminationSignals::termination_requested, &window,
                   [&window](int number) {
                     qCInfo(LOG_APP) << "Closing on signal" << number;
                     window.close_without_question();
                   });
  if (options.quit_after_ms >= 0)
    QTimer::singleShot(options.quit_after_ms, &window,
                       [&window] { window.close_without_question(); });
}

}  // namespace

// An older version or the user may have left the folder readable by others;
// it holds keys' paths, the registry and the logs.
void make_settings_private() {
  try {
    make_settings_folder_private();
  } catch (const SettingsError&) {
    // No usable settings folder: the checks that follow say so.
  }
}

int run_console(int argc, char** argv) {
  make_settings_private();
  const std::optional<SettingsError> logging_error = setup_logging();

  // The web engine reads its sandbox switch once, before the application exists.
  online::disable_web_sandbox_when_root();
  // Qt 6 scales for high-DPI screens and uses high-DPI pixmaps by itself.
  QApplication application(argc, argv);
  QApplication::setApplicationName("corvexa-gui");
  const Options options = parse_options(application);

  if (logging_error) return report_settings_error(*logging_error);
  if (const auto error = check_settings_files()) return report_settings_error(*error);

  Splash* splash = create_splash();
  if (const auto version = get_version_info()) splash->show_message("Version: " + *version);
  splash->show_message("Loading fonts");
  initialize_fonts(application);
  splash->show_message("Setting styles");
  shell::set_app_theme(get_settings_ui_value("app_theme", shell::DEFAULT_THEME).toString());

  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                   [] { QTimer::singleShot(1000, qApp, [] { QCoreApplication::exit(0); }); });

  splash->show_message("Creating main app");
  App window(splash);
  report_startup(window, options);
  window.showNormal();
  splash->show_message("Starting secured connection manager");
  window.services().cman->defered_start();
  QTimer::singleShot(50, &window, [&window] { window.add_welcome_window(); });
  // Keeps the steps readable without a window manager to honour stays-on-top.
  splash->raise();

  TerminationSignals termination;
  arm_unattended_close(window, options, termination);
  const int status = QApplication::exec();
  delete splash;
  shutdown_log();
  return status;
}

}  // namespace corvexa
