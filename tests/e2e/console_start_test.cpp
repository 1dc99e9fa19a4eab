// The console binary itself: a first start, and starts refused because of a
// broken settings folder, which must leave the user's files as they were.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "support/temp_home.h"

namespace {

namespace test = corvexa::test;

constexpr int START_TIMEOUT_MS = 20000;

class ConsoleStartTest : public ::testing::Test {
protected:
  // Starts the console from its build folder (its installation layout).
  void start(const QStringList& arguments = {}) {
    // Test executables live in tests/ below the build folder.
    const QString folder = QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath();
    console_.setWorkingDirectory(folder);
    console_.setProcessChannelMode(QProcess::SeparateChannels);
    console_.start(folder + "/corvexa-gui", QStringList{"--report-startup"} + arguments);
    ASSERT_TRUE(console_.waitForStarted(START_TIMEOUT_MS));
  }

  // Reads standard output until `text` appears or the console ends.
  bool wait_for_output(const QString& text) {
    QElapsedTimer timer;
    timer.start();
    while (!output_.contains(text) && timer.elapsed() < START_TIMEOUT_MS) {
      if (console_.state() == QProcess::NotRunning) break;
      console_.waitForReadyRead(200);
      output_ += QString::fromUtf8(console_.readAllStandardOutput());
    }
    output_ += QString::fromUtf8(console_.readAllStandardOutput());
    return output_.contains(text);
  }

  void TearDown() override {
    if (console_.state() != QProcess::NotRunning) {
      console_.kill();
      console_.waitForFinished(5000);
    }
  }

  QString log_text(const char* name) const {
    return QString::fromUtf8(test::read_file(home_.settings_dir() + "/logs/" + name));
  }

  test::TempHome home_;
  QProcess console_;
  QString output_;
};

TEST_F(ConsoleStartTest, FirstStartCreatesSettingsFolderShowsWindowAndQuits) {
  // 0: the close comes as soon as start-up is over, the moment a hang would hide in.
  start({"--quit-after-ms", "0"});
  EXPECT_TRUE(wait_for_output("main window shown at monotonic")) << output_.toStdString();
  ASSERT_TRUE(console_.waitForFinished(START_TIMEOUT_MS));
  EXPECT_EQ(console_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(console_.exitCode(), 0);
  EXPECT_TRUE(QDir(home_.settings_dir()).exists());
  EXPECT_TRUE(log_text("corvexa-gui.app.log")
                  .contains(" - INFO - initialize_fonts - - Loading font Roboto-Regular.ttf"));
  EXPECT_TRUE(output_.contains("Watching for " + home_.settings_dir() + "/logs/dump.now"));
}

struct BrokenFileCase {
  const char* file_name;
  const char* content;
  const char* position;
};

class BrokenSettingsStartTest : public ConsoleStartTest,
                                public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenSettingsStartTest, RefusesToStartNamingFileAndPosition) {
  const BrokenFileCase& c = GetParam();
  const QString path = home_.settings_dir() + "/" + c.file_name;
  ASSERT_TRUE(test::write_file(path, c.content));
  start();
  ASSERT_TRUE(wait_for_output("The console cannot start.")) << output_.toStdString();
  EXPECT_TRUE(output_.contains(path)) << output_.toStdString();
  EXPECT_TRUE(output_.contains(c.position)) << output_.toStdString();
  EXPECT_FALSE(output_.contains("main window shown"));
  EXPECT_EQ(test::read_file(path), QByteArray(c.content));
  EXPECT_TRUE(log_text("corvexa-gui.others.log").contains(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsStartTest,
    ::testing::Values(BrokenFileCase{"database.json", "[{\"id\": \"a\",\n \"name\": }]", "line 2"},
                      BrokenFileCase{"config_ui.json", "{\"log\" \"DEBUG\"}", "line 1"}),
    [](const auto& info) { return std::string(info.index ? "config_ui" : "database"); });

TEST_F(ConsoleStartTest, UnusableSettingsFolderIsReported) {
  // A plain file stands where the settings folder should be.
  ASSERT_TRUE(test::write_file(home_.settings_dir(), "not a folder"));
  start();
  ASSERT_TRUE(wait_for_output("The console cannot start.")) << output_.toStdString();
  EXPECT_TRUE(output_.contains("the settings folder cannot be created"));
  EXPECT_EQ(test::read_file(home_.settings_dir()), QByteArray("not a folder"));
}

}  // namespace
