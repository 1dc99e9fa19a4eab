// Brings up one simulated device, connects it through the connection
// manager's ssh tunnel and shows the showcase configuration window in a plain
// main window for a number of seconds, so that it can be looked at or
// captured (for example under xvfb-run). Prints "showcase ready" once the
// window shows the downloaded content. An optional tab title ("Journal",
// "Expert", "Logs") opens that tab instead of the editors.
//
//   scripts/netns-run xvfb-run -a build/tests/config_window_showcase 30 [TAB]

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "api/api_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "shell/theme.h"
#include "showcase_config_window.h"
#include "support/device_testbed.h"
#include "widgets/fonts.h"

namespace {

constexpr int READY_TIMEOUT_MS = 60000;

QJsonObject first_device() {
  for (const QJsonValue& value : corvexa::get_database())
    if (value.toObject().value("type").toString() == "device") return value.toObject();
  return {};
}

// The themes and icons are looked up beside the program's build folder.
void enter_runtime_folder() {
  QDir folder(QCoreApplication::applicationDirPath());
  for (int up = 0; up < 2; ++up, folder.cdUp()) {
    if (QFileInfo(folder.filePath("app/styles/resources")).isDir()) {
      QDir::setCurrent(folder.path());
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool ok = false;
  const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&ok) : 0;
  if (!ok || seconds <= 0) {
    std::fprintf(stderr, "usage: %s SECONDS [TAB]\n", argv[0]);
    return 2;
  }
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false"));
  enter_runtime_folder();

  corvexa::test::DeviceTestbed testbed(1);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  // The console reads the registry and keys that the test bed wrote.
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  corvexa::reset_settings_caches();
  // The console's own fonts, as at its start.
  corvexa::initialize_fonts(app);
  corvexa::shell::set_app_theme(QString::fromLatin1(corvexa::shell::DEFAULT_THEME));

  const QJsonObject device = first_device();
  corvexa::conn::SecuredConnectionManager cman(corvexa::conn::SecuredConnectionOptions{});
  if (cman._connect(device) != corvexa::conn::AttemptResult::CONNECTED) {
    std::fprintf(stderr, "the tunnel to the simulated device did not open\n");
    return 1;
  }
  corvexa::api::ComunicatorHooks hooks;
  hooks.get_connection = corvexa::api::lookup_in(cman);
  corvexa::api::ApiOperAsyncComunicator oper(hooks);
  corvexa::api::ApiAsyncComunicator guest(hooks);

  int status = 0;
  {
    QMainWindow main_window;
    main_window.setWindowTitle(
        QStringLiteral("Device configuration: %1").arg(device.value("name").toString()));
    auto* window = new corvexa::config::test::ShowcaseConfigWindow(device, &oper, &guest);
    const QString tab = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (int i = 0; i < window->tabs()->count(); ++i)
      if (window->tabs()->tabText(i).compare(tab, Qt::CaseInsensitive) == 0)
        window->tabs()->setCurrentIndex(i);
    main_window.setCentralWidget(window);
    main_window.resize(1100, 720);
    main_window.show();

    QObject::connect(window, &corvexa::config::test::ShowcaseConfigWindow::content_ready, [&] {
      std::printf("showcase ready\n");
      std::fflush(stdout);
      QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(READY_TIMEOUT_MS, &app, [&] {
      if (window->content_shown()) return;
      std::fprintf(stderr, "the window did not show the device's content in time\n");
      status = 1;
      app.quit();
    });
    window->start_download();
    app.exec();
    window->stop();
  }
  cman.close_all(false);
  return status;
}
