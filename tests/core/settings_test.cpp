// The settings folder, the JSON files' exact text form and the registry.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <atomic>
#include <thread>

#include "core/json_format.h"
#include "core/settings.h"
#include "support/temp_home.h"

using namespace corvexa;

namespace {

// home_ is built with the fixture, before SetUp() runs. Clearing the caches matters because they
// live as long as the process: a font size read by one test would otherwise be returned in the
// next one, whatever its own settings file says.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override { reset_settings_caches(); }
  test::TempHome home_;

  QString file(const char* name) const { return home_.settings_dir() + "/" + name; }
};

TEST_F(SettingsTest, FirstStartCreatesPrivateFolderAndReadsDefaults) {
  // Confirms the starting point, so that the folder found below was really made by the read calls
  // in between.
  ASSERT_FALSE(QFileInfo::exists(home_.settings_dir()));
  EXPECT_TRUE(get_database().isEmpty());
  EXPECT_EQ(get_settings_ui_value("app_theme", "qtmodern-dark").toString(), "qtmodern-dark");
  EXPECT_EQ(get_settings_ui_value("log", "INFO").toString(), "INFO");
  EXPECT_EQ(get_default_font_size(), 10);
  EXPECT_EQ(get_default_font_style(), "Regular");
  EXPECT_FALSE(is_expert_mode());
  const QFileInfo folder(home_.settings_dir());
  ASSERT_TRUE(folder.isDir());
  struct stat status {};
  ASSERT_EQ(stat(QFile::encodeName(home_.settings_dir()).constData(), &status), 0);
  // The mask drops the file type bits and leaves the permissions; 0700 means access for the owner
  // only.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Reading creates no files.
  EXPECT_FALSE(QFileInfo::exists(file("config_ui.json")));
}

TEST_F(SettingsTest, SettingOneValueKeepsWhatTheFileHeld) {
  ASSERT_TRUE(test::write_file(file("config_ui.json"), R"({"log": "DEBUG", "font_size": "12"})"));
  // Setting a value has to read the file, change one key and write everything back. The font size
  // also keeps its type, the string "12".
  set_settings_ui_value("expert_mode", true);
  const QJsonObject stored = get_settings_ui();
  EXPECT_EQ(stored.value("log").toString(), "DEBUG");
  EXPECT_EQ(stored.value("font_size").toString(), "12");
  EXPECT_TRUE(stored.value("expert_mode").toBool());
}

TEST_F(SettingsTest, EmptyKeyReadsNoneAndWritesNothing) {
  set_settings_ui_value("", 1);
  EXPECT_FALSE(QFileInfo::exists(file("config_ui.json")));
  EXPECT_TRUE(get_settings_ui_value("", "fallback").isNull());
}

TEST_F(SettingsTest, StoredNullIsReturnedNotTheDefault) {
  ASSERT_TRUE(test::write_file(file("config_ui.json"), R"({"log": null})"));
  // The default stands in only for a key that is absent. Here "log" is present with the value
  // null, so returning "INFO" would be wrong.
  EXPECT_TRUE(get_settings_ui_value("log", "INFO").isNull());
}

TEST_F(SettingsTest, FilesAreCompactAsciiOnOneLine) {
  QJsonObject device{{"type", "device"},
                     {"name", QString::fromUtf8("Caméra ☃ 😀")},
                     {"auto_reconnect", false},
                     {"port", 2200},
                     {"ratio", 0.5},
                     {"tags", QJsonArray{1, "a\"b\\c\n"}}};
  save_database(QJsonArray{device});
  const QByteArray text = test::read_file(file("database.json"));
  EXPECT_EQ(
      text,
      R"([{"auto_reconnect": false, "name": "Cam\u00e9ra \u2603 \ud83d\ude00", "port": 2200, )"
      R"("ratio": 0.5, "tags": [1, "a\"b\\c\n"], "type": "device"}])");
  EXPECT_EQ(get_database(), QJsonArray{device});
}

TEST_F(SettingsTest, FontSizeReadOncePerRun) {
  set_settings_ui_value("font_size", "14");
  // This first read fixes the size at 14 for the rest of the run, so storing 20 changes the file
  // but not the answer until the caches are reset.
  EXPECT_EQ(get_default_font_size(), 14);
  set_settings_ui_value("font_size", "20");
  EXPECT_EQ(get_default_font_size(), 14);
  reset_settings_caches();  // as at the next start
  EXPECT_EQ(get_default_font_size(), 20);
}

// expected_problem is only a part of the message, so the wording around it may change.
struct BrokenFileCase {
  const char* file_name;
  const char* content;
  const char* expected_problem;
};

class BrokenSettingsFileTest : public SettingsTest,
                               public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenSettingsFileTest, ReadFailsNamingFileAndPositionAndLeavesFileAlone) {
  const BrokenFileCase& c = GetParam();
  ASSERT_TRUE(test::write_file(file(c.file_name), c.content));
  try {
    if (QString(c.file_name) == "database.json") {
      get_database();
    } else {
      get_settings_ui();
    }
    FAIL() << "a broken file was read without complaint";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.file(), file(c.file_name));
    EXPECT_TRUE(error.problem().contains(c.expected_problem)) << error.problem().toStdString();
  }
  // A reader that repaired or replaced a broken file would destroy what the user might still
  // rescue by hand.
  EXPECT_EQ(test::read_file(file(c.file_name)), QByteArray(c.content));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsFileTest,
    ::testing::Values(BrokenFileCase{"database.json", "[{\"id\": 1,\n  \"name\" \"x\"}]", "line 2"},
                      BrokenFileCase{"config_ui.json", "{\"log\": \"INFO\",}", "line 1, column"},
                      BrokenFileCase{"database.json", "{\"not\": \"an array\"}", "array"},
                      BrokenFileCase{"config_ui.json", "", "no JSON value"}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(SettingsTest, UnwritableFolderIsAClearError) {
  // Permission bits do not stop root, so the call would succeed and the test would fail for no
  // good reason.
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  QDir().mkpath(home_.settings_dir());
  // The folder exists but has lost its write bit, so finding it is not enough for
  // get_settings_dir() to succeed.
  QFile::setPermissions(home_.settings_dir(), QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_THROW(get_settings_dir(), SettingsError);
}

TEST_F(SettingsTest, FolderThatCannotBeCreatedIsAClearError) {
  // A file where the folder should be.
  ASSERT_TRUE(test::write_file(home_.settings_dir(), "x"));
  EXPECT_THROW(get_settings_dir(), SettingsError);
}

TEST_F(SettingsTest, ConcurrentReaderSeesRegistryWholeBeforeOrAfterWrite) {
  auto registry_of = [](int count, const QString& tag) {
    QJsonArray records;
    for (int i = 0; i < count; ++i)
      records.append(QJsonObject{{"type", "device"},
                                 {"id", tag + QString::number(i)},
                                 {"name", QString(200, QChar('n'))}});
    return records;
  };
  // The two registries differ in size and ids, so a mixture equals neither. The names alone take
  // 600,000 characters in the large one, which gives reads time to fall into a write.
  const QJsonArray small = registry_of(10, "a");
  const QJsonArray large = registry_of(3000, "b");
  save_database(small);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done) {
      try {
        const QJsonArray seen = get_database();
        if (seen != small && seen != large) ++torn;
      } catch (const SettingsError&) {
        // A half-written file may fail to parse, which counts as torn too. The exception also has
        // to be caught here, since one leaving a thread function ends the process.
        ++torn;
      }
      ++reads;
    }
  });
  // Even rounds write the large registry and odd ones the small, so each write changes the
  // content, starting from the small one saved above.
  for (int i = 0; i < 30; ++i) save_database(i % 2 ? small : large);
  while (reads < 20) std::this_thread::yield();
  // Set only after at least 20 reads, so the test cannot pass with a reader that hardly ran.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
