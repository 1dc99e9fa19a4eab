// Files that break the INI dialect or are not UTF-8: the documents refuse them
// with an error naming the file, the line and the rule, and the manager
// journals that error, caches nothing and refuses to upload such a file.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "config/config_error.h"
#include "config/config_text_decoding.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "config/text_config_notifable.h"
#include "journal_recorder.h"
#include "support/temp_home.h"

namespace corvexa::config {
namespace {

using Kind = ConfigError::Kind;
using corvexa::test::write_file;

// -- the dialect's rules, read from a file

struct BrokenIni {
  const char* name;
  const char* content;
  Kind kind;
  const char* line;  // as the message gives it
  const char* rule;  // words of the rule that the message must hold
};

void PrintTo(const BrokenIni& c, std::ostream* os) { *os << c.name; }

class BrokenIniFile : public ::testing::TestWithParam<BrokenIni> {};

TEST_P(BrokenIniFile, NamesTheFileTheLineAndTheRule) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pipeline.ini");
  ASSERT_TRUE(write_file(path, GetParam().content));
  RawConfigParserNotifable doc("etc/ai/deepstream_multi/p1/pipeline.ini");
  try {
    doc.read(path, "utf8");
    FAIL() << "read without an error";
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.kind(), GetParam().kind);
    const QString message = error.message();
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().line)) << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().rule)) << message.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialect, BrokenIniFile,
    ::testing::Values(
        BrokenIni{"KeyWithoutDelimiter", "[a]\nx=1\n# note\nenable\n", Kind::Parsing, "line 4",
                  "needs \"=\" or \":\""},
        BrokenIni{"EmptyKey", "[a]\n  \n: 5\n", Kind::Parsing, "line 3", "needs a key"},
        BrokenIni{"KeyBeforeFirstSection", "; head\n\nwidth = 4\n[a]\n", Kind::MissingSectionHeader,
                  "line 3", "before the first [section]"},
        BrokenIni{"SectionTwice", "[a]\nx=1\n[b]\n[a]\n", Kind::DuplicateSection, "line 4",
                  "section 'a' occurs twice"},
        BrokenIni{"KeyTwiceAfterFolding", "[a]\nWidth=1\nheight=2\nwidth : 3\n",
                  Kind::DuplicateOption, "line 4", "key 'width' occurs twice in section 'a'"},
        // Line numbers count continuation lines and blank lines too.
        BrokenIni{"AfterAContinuedValue", "[a]\nlist = 1\n  2\n\n  3\nbroken\n", Kind::Parsing,
                  "line 6", "needs \"=\" or \":\""}),
    [](const auto& info) { return std::string(info.param.name); });

// -- bytes that are not UTF-8

struct BadBytes {
  const char* name;
  QByteArray content;
  const char* line;
  const char* byte;
};

void PrintTo(const BadBytes& c, std::ostream* os) { *os << c.name; }

class NotUtf8 : public ::testing::TestWithParam<BadBytes> {};

void expect_encoding_error(ConfigDocument& doc, const QString& path, const BadBytes& c) {
  try {
    doc.read(path, "utf8");
    ADD_FAILURE() << "read without an error";
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.kind(), Kind::Encoding);
    const QString message = error.message();
    for (const QString& part : {path, QString(c.line), QString(c.byte), QString("not UTF-8")})
      EXPECT_TRUE(message.contains(part))
          << message.toStdString() << " lacks " << part.toStdString();
  }
}

TEST_P(NotUtf8, BothDocumentKindsRefuseTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("stream1");
  ASSERT_TRUE(write_file(path, GetParam().content));
  RawConfigParserNotifable ini("etc/ai/streams/stream1");
  expect_encoding_error(ini, path, GetParam());
  EXPECT_TRUE(ini.options("DEFAULT").isEmpty());
  TextConfigNotifable text("etc/ai/streams/stream1");
  expect_encoding_error(text, path, GetParam());
  EXPECT_TRUE(text.data().isEmpty()) << "nothing half-decoded is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, NotUtf8,
    ::testing::Values(BadBytes{"Latin1Letter", "[DEFAULT]\nname = Caf\xe9\n", "line 2", "0xe9"},
                      BadBytes{"OverlongSlash",
                               QByteArray("[DEFAULT]\n\nuri = a\xc0\xaf"
                                          "b\n"),
                               "line 3", "0xc0"},
                      BadBytes{"Surrogate", "[DEFAULT]\nx = \xed\xa0\x80\n", "line 2", "0xed"},
                      BadBytes{"PastTheLastCodePoint", "[DEFAULT]\nx = \xf4\x90\x80\x80\n",
                               "line 2", "0xf4"},
                      BadBytes{"LoneContinuation", "\x80[DEFAULT]\n", "line 1", "0x80"},
                      BadBytes{"CutAtTheEnd", "[DEFAULT]\nx = \xe2\x82", "line 2", "0xe2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Check, WellFormedTextPasses) {
  // Two-, three- and four-byte forms, and a replacement character that is
  // really in the file.
  const QByteArray text = "[DEFAULT]\nname = Café ≠ 😀 \xef\xbf\xbd\n";
  EXPECT_EQ(first_invalid_utf8(text), -1);
  EXPECT_EQ(decode_config_text(text, "utf8", "x"),
            QString::fromUtf8("[DEFAULT]\nname = Café ≠ 😀 \xef\xbf\xbd\n"));
  EXPECT_EQ(first_invalid_utf8("ab\xe2\x82\xac\xe2\x82"), 5);
  // Another encoding named by the caller is honoured.
  EXPECT_EQ(decode_config_text("Caf\xe9", "latin1", "x"), QString::fromUtf8("Café"));
}

// -- the manager with such files in its cache

class ManagerBadInput : public ::testing::Test {
protected:
  void cache(const QString& name, const QByteArray& content) {
    ASSERT_TRUE(write_file(manager_.local_cache().absolute(name), content));
  }
  test::JournalRecorder journal_;
  ConfigurationManager manager_{QJsonObject{{"id", "dev1"}, {"pipeline", "p1"}},
                                nullptr,
                                "multipipeline_v1",
                                &journal_,
                                nullptr,
                                "p1"};
};

TEST_F(ManagerBadInput, ABrokenFileIsJournaledNotCachedAndNotUploaded) {
  const QString broken = "etc/ai/deepstream_multi/p1/pipeline.ini";
  const QString good = "etc/ai/deepstream_multi/p1/analytics.ini";
  cache(broken, "[property]\nenable=1\n[property]\n");
  cache(good, "[roi]\ndoor=1\n");
  QSignalSpy loaded(&manager_, &ConfigurationManager::configuration_file_loaded);

  EXPECT_EQ(manager_.get_configuration(broken), nullptr);
  ASSERT_EQ(journal_.lines.size(), 1);
  const QString line = journal_.lines.first();
  EXPECT_TRUE(line.startsWith("Error cannot open " + broken + ": ")) << line.toStdString();
  EXPECT_TRUE(line.contains("line 3")) << line.toStdString();
  EXPECT_TRUE(line.contains("section 'property' occurs twice")) << line.toStdString();
  EXPECT_TRUE(manager_.cached_names().isEmpty());
  EXPECT_EQ(loaded.count(), 0);

  // Neither as INI nor in its place as plain text: the whole batch is refused.
  try {
    manager_.assemble_upload_files({good, broken});
    ADD_FAILURE() << "a broken file was assembled for upload";
  } catch (const UploadAssemblyError& error) {
    EXPECT_TRUE(QString(error.what()).contains("occurs twice")) << error.what();
  }
  EXPECT_EQ(manager_.cached_names(), QStringList{good});
  EXPECT_EQ(manager_.get_text_configuration(broken)->data(), "[property]\nenable=1\n[property]\n")
      << "asked for as text on purpose, the file is still readable";
}

TEST_F(ManagerBadInput, AFileThatIsNotUtf8IsRefusedInBothForms) {
  const QString rule = "etc/ai/eventbus/base/alerter/rules/a1.json";
  const QString stream = "etc/ai/streams/stream1";
  cache(rule, "{\"name\": \"Caf\xe9\"}");
  cache(stream, "[DEFAULT]\nname = Caf\xe9\n");

  EXPECT_EQ(manager_.get_text_configuration(rule), nullptr);
  EXPECT_EQ(manager_.get_configuration(stream), nullptr);
  EXPECT_TRUE(manager_.cached_names().isEmpty());
  ASSERT_EQ(journal_.lines.size(), 2);
  for (const QString& line : journal_.lines) {
    EXPECT_TRUE(line.startsWith("Error cannot open etc/ai/")) << line.toStdString();
    EXPECT_TRUE(line.contains("0xe9")) << line.toStdString();
  }
  EXPECT_THROW(manager_.assemble_upload_files({rule}), UploadAssemblyError);
  EXPECT_THROW(manager_.assemble_upload_files({stream}), UploadAssemblyError);
}

}  // namespace
}  // namespace corvexa::config
