// Loading the web library when the first web window is made: the console
// itself holds no browser engine, every name the library takes from the
// console is there, and a library that is missing or wrong leaves the main
// area as it was with a message and a log line that say why.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "online/grafana_window.h"
#include "online/web_library_loader.h"
#include "online/web_window_classes.h"
#include "shell/main_area.h"
#include "shell/window_openers.h"
#include "support/command_output.h"
#include "support/log_capture.h"
#include "support/test_shell_window.h"
#include "web_test_support.h"

namespace corvexa::online::web_library_test {

QJsonObject grafana_item() {
  return {{"type", "grafana"}, {"id", "dev-7"}, {"name", "Yard"}, {"ip", "10.0.0.7"}};
}

using corvexa::test::command_output_lines;

TEST(WebLibraryBuild, ConsoleLinksNoBrowserEngine) {
  const QStringList linked =
      command_output_lines(QStringLiteral("ldd '%1'").arg(CORVEXA_TEST_CONSOLE));
  ASSERT_FALSE(linked.isEmpty());
  for (const QString& line : linked)
    EXPECT_FALSE(line.contains("WebEngine", Qt::CaseInsensitive)) << line.toStdString();
  EXPECT_FALSE(command_output_lines(QStringLiteral("ldd '%1'").arg(CORVEXA_TEST_WEB_LIBRARY))
                   .filter("WebEngine", Qt::CaseInsensitive)
                   .isEmpty());
}

// The library binds our own names to the executable's copies when it is
// loaded; a name the executable lost (nothing else in it used it) would
// make every web window fail to open.
TEST(WebLibraryBuild, EveryNameTheLibraryTakesFromTheConsoleIsExported) {
  const QStringList missing =
      corvexa::test::names_the_executable_lacks(CORVEXA_TEST_WEB_LIBRARY, CORVEXA_TEST_CONSOLE);
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

class WebLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(test::web_engine_prepared());
    register_web_window_classes();
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }
  void TearDown() override {
    WebLibraryLoader::instance().set_file(CORVEXA_TEST_WEB_LIBRARY);
    area_->close_all_widgets();
  }

  // The message boxes the failed opens left behind.
  QStringList messages() const {
    QStringList texts;
    for (QMessageBox* box : shell_.findChildren<QMessageBox*>()) texts << box->text();
    return texts;
  }

  corvexa::test::TestShellWindow shell_;
  shell::MainArea* area_ = new shell::MainArea(&shell_);
};

// What is found where the library is looked for.
enum class Found { NOTHING, TEXT_FILE, OTHER_LIBRARY };

struct BrokenLibraryCase {
  const char* name;
  Found found;
  QString other_library;  // for OTHER_LIBRARY
  QString reason;
};

void PrintTo(const BrokenLibraryCase& row, std::ostream* out) { *out << row.name; }

class BrokenWebLibraryTest : public WebLibraryTest,
                             public ::testing::WithParamInterface<BrokenLibraryCase> {};

TEST_P(BrokenWebLibraryTest, OpenLeavesTheMainAreaAsItWasAndSaysWhy) {
  QTemporaryDir folder;
  QString path = folder.filePath("libcorvexa-web.so");
  if (GetParam().found == Found::OTHER_LIBRARY) path = GetParam().other_library;
  if (GetParam().found == Found::TEXT_FILE) {
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
  }
  WebLibraryLoader::instance().set_file(path);
  corvexa::test::LogCapture log;

  shell::open_archive_window(grafana_item());
  EXPECT_TRUE(area_->get_all_widgets().isEmpty());
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.first().startsWith("The web window cannot be opened: "))
      << shown.first().toStdString();
  EXPECT_TRUE(shown.first().contains(path)) << shown.first().toStdString();
  EXPECT_TRUE(shown.first().contains(GetParam().reason)) << shown.first().toStdString();
  const QStringList logged = log.messages("app.online.library", QtWarningMsg);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged.first().contains(path) && logged.first().contains(GetParam().reason))
      << logged.first().toStdString();

  // Once the library is there again, the same item opens.
  WebLibraryLoader::instance().set_file(CORVEXA_TEST_WEB_LIBRARY);
  shell::open_archive_window(grafana_item());
  ASSERT_EQ(area_->get_all_widgets().size(), 1);
  EXPECT_NE(qobject_cast<GrafanaWindow*>(area_->get_all_widgets().first()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, BrokenWebLibraryTest,
    ::testing::Values(
        BrokenLibraryCase{"missing", Found::NOTHING, {}, "is missing"},
        BrokenLibraryCase{"not_a_library", Found::TEXT_FILE, {}, "cannot be loaded: "},
        BrokenLibraryCase{"without_entry_point", Found::OTHER_LIBRARY,
                          CORVEXA_TEST_STUB_WITHOUT_ENTRY,
                          "has no entry point corvexa_web_library_api"},
        BrokenLibraryCase{"other_interface_version", Found::OTHER_LIBRARY,
                          CORVEXA_TEST_STUB_OTHER_VERSION,
                          QStringLiteral("is of interface version %1, this program needs %2")
                              .arg(WEB_LIBRARY_API_VERSION + 1)
                              .arg(WEB_LIBRARY_API_VERSION)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebLibraryLocation, IsBesideTheExecutable) {
  EXPECT_EQ(WebLibraryLoader::default_file(),
            QCoreApplication::applicationDirPath() + "/libcorvexa-web.so");
}

}  // namespace corvexa::online::web_library_test
