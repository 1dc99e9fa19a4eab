// Files that break the INI dialect or are not UTF-8: the documents refuse them
// with an error naming the file, the line and the rule, and the manager
// journals that error. A file that breaks the dialect stands in as text, to be
// mended in the expert editor, and goes up only once edited; a file that is
// not UTF-8 is neither cached nor uploaded.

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

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// output. Without it a failing case would be described by a dump of the raw bytes of the struct.
void PrintTo(const BrokenIni& c, std::ostream* os) { *os << c.name; }

class BrokenIniFile : public ::testing::TestWithParam<BrokenIni> {};

// The document is named by its configuration name but read from a temporary path, so a message
// that holds the path proves that the file really read is named, not the configuration entry.
TEST_P(BrokenIniFile, NamesTheFileTheLineAndTheRule) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pipeline.ini");
  ASSERT_TRUE(write_file(path, GetParam().content));
  RawConfigParserNotifable doc("etc/ai/deepstream_multi/p1/pipeline.ini");
  try {
    // A successful read is the failure here. FAIL() on the next line returns from the test at
    // once, so the checks on kind and message run only inside the handler.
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
  // Held as a byte array, since the contents are deliberately not valid text and must reach the
  // file unchanged.
  QByteArray content;
  const char* line;
  // The first byte of the malformed sequence in hexadecimal, as the message writes it.
  const char* byte;
};

void PrintTo(const BadBytes& c, std::ostream* os) { *os << c.name; }

class NotUtf8 : public ::testing::TestWithParam<BadBytes> {};

// Takes the base class so that the INI and the text document go through the same checks.
// ADD_FAILURE does not return, unlike FAIL, so a document that wrongly accepts the file is
// reported and the caller still tests the other kind.
void expect_encoding_error(ConfigDocument& doc, const QString& path, const BadBytes& c) {
  try {
    doc.read(path, "utf8");
    ADD_FAILURE() << "read without an error";
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.kind(), Kind::Encoding);
    const QString message = error.message();
    // The message must hold all four parts. They are checked one by one, so a failure says which
    // part is lacking.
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
  // "[DEFAULT]" and any whole lines ahead of the bad byte are well formed, yet no option from them
  // may remain: a refused read leaves the document empty.
  EXPECT_TRUE(ini.options("DEFAULT").isEmpty());
  TextConfigNotifable text("etc/ai/streams/stream1");
  expect_encoding_error(text, path, GetParam());
  EXPECT_TRUE(text.data().isEmpty()) << "nothing half-decoded is kept";
}

// Each case breaks UTF-8 in its own way. 0xe9 opens a three-byte form but a newline follows; 0xc0
// 0xaf is "/" spelled in two bytes; 0xed 0xa0 0x80 would be U+D800, a surrogate; 0xf4 0x90 0x80
// 0x80 would be U+110000, one past the last code point; 0x80 continues nothing; 0xe2 0x82 lacks
// its third byte. The literal in OverlongSlash is split because "b" is a hexadecimal digit and
// would otherwise join the escape before it.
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
  // The result is a byte offset, and -1 means that no malformed sequence was found.
  EXPECT_EQ(first_invalid_utf8(text), -1);
  EXPECT_EQ(decode_config_text(text, "utf8", "x"),
            QString::fromUtf8("[DEFAULT]\nname = Café ≠ 😀 \xef\xbf\xbd\n"));
  // "ab" takes offsets 0 and 1 and the complete euro sign 2 to 4, so the cut sequence starts at 5.
  // The offset is that of its lead byte, not of the place where the missing byte should be.
  EXPECT_EQ(first_invalid_utf8("ab\xe2\x82\xac\xe2\x82"), 5);
  // Another encoding named by the caller is honoured.
  EXPECT_EQ(decode_config_text("Caf\xe9", "latin1", "x"), QString::fromUtf8("Café"));
}

// -- the manager with such files in its cache

class ManagerBadInput : public ::testing::Test {
protected:
  // Writes straight into the manager's cache directory, so the manager finds the file under its
  // configuration name with no download. The ASSERT only leaves this helper, not the test that
  // calls it.
  void cache(const QString& name, const QByteArray& content) {
    ASSERT_TRUE(write_file(manager_.local_cache().absolute(name), content));
  }
  // Declared before the manager, which is given its address: members are built in this order and
  // destroyed in reverse, so the recorder outlives its user.
  test::JournalRecorder journal_;
  ConfigurationManager manager_{QJsonObject{{"id", "dev1"}, {"pipeline", "p1"}},
                                nullptr,
                                "multipipeline_v1",
                                &journal_,
                                nullptr,
                                "p1"};
};

TEST_F(ManagerBadInput, ABrokenFileStandsInAsTextAndGoesUpOnlyOnceEdited) {
  const QString broken = "etc/ai/deepstream_multi/p1/pipeline.ini";
  const QString good = "etc/ai/deepstream_multi/p1/analytics.ini";
  const QByteArray broken_bytes = "[property]\nenable=1\n[property]\n";
  cache(broken, broken_bytes);
  cache(good, "[roi]\ndoor=1\n");
  // The spy must exist before the first request below, since that request is what emits the
  // signal.
  QSignalSpy loaded(&manager_, &ConfigurationManager::configuration_file_loaded);

  // No INI document for the controls; the text stands in for the expert editor.
  EXPECT_EQ(manager_.get_configuration(broken), nullptr);
  ASSERT_EQ(journal_.lines.size(), 1);
  const QString line = journal_.lines.first();
  EXPECT_TRUE(line.startsWith("Error cannot open " + broken + ": ")) << line.toStdString();
  EXPECT_TRUE(line.contains("line 3")) << line.toStdString();
  EXPECT_TRUE(line.contains("section 'property' occurs twice")) << line.toStdString();
  // The good file lies in the cache directory too but has not been asked for, so only the opened
  // one is listed.
  EXPECT_EQ(manager_.cached_names(), QStringList{broken});
  EXPECT_TRUE(manager_.is_ini_stand_in(broken));
  ASSERT_EQ(loaded.count(), 1) << "announced, so the expert editor lists it";
  ASSERT_NE(manager_.get_text_configuration(broken), nullptr);
  EXPECT_EQ(manager_.get_text_configuration(broken)->data(), broken_bytes);
  const std::optional<QString> error = manager_.ini_error(broken);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains("section 'property' occurs twice")) << error->toStdString();
  EXPECT_EQ(manager_.get_configuration(broken), nullptr);
  EXPECT_EQ(journal_.lines.size(), 1) << "asked again, journaled once";

  // Unedited, the batch goes without it: the device has that very file already.
  journal_.lines.clear();
  // Leaving out the unedited file is not an error for the batch: the good file still goes, and the
  // omission is journaled with its reason.
  api::FilesToUpload files = manager_.assemble_upload_files({good, broken});
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].first, good);
  ASSERT_EQ(journal_.lines.size(), 1);
  EXPECT_TRUE(journal_.lines[0].startsWith("Error not sent " + broken + ": "))
      << journal_.lines[0].toStdString();
  EXPECT_TRUE(journal_.lines[0].contains("occurs twice")) << journal_.lines[0].toStdString();

  // Edited, it goes up as the user wrote it, broken or not.
  struct Edit {
    const char* what;
    QString text;
    bool stays_text;
    QByteArray sent;
  };
  // The broken text is sent character for character. The mended one goes through the INI writer,
  // which drops the spaces around "=" and ends the section with a blank line, so "enable = 3"
  // becomes "enable=3" and an empty line.
  const Edit edits[] = {
      {"still broken", "[property]\nenable=2\n[property]\n", true,
       "[property]\nenable=2\n[property]\n"},
      {"mended", "[property]\nenable = 3\n", false, "[property]\nenable=3\n\n"},
  };
  for (const Edit& e : edits) {
    if (e.stays_text)
      manager_.load_text_configuration_from_str(broken, e.text);
    else
      manager_.load_configuration_from_str(broken, e.text);
    EXPECT_EQ(manager_.is_ini_stand_in(broken), e.stays_text) << e.what;
    EXPECT_EQ(manager_.get_configuration(broken) != nullptr, !e.stays_text) << e.what;
    files = manager_.assemble_upload_files({broken});
    ASSERT_EQ(files.size(), 1) << e.what;
    EXPECT_EQ(files[0].second, e.sent) << e.what;
  }
}

TEST_F(ManagerBadInput, AStandInChangedInPlaceCountsAsEdited) {
  const QString broken = "etc/ai/streams/stream4";
  cache(broken, "[DEFAULT]\nuri\n");
  manager_.get_configuration(broken);
  TextConfigNotifable* text = manager_.get_text_configuration(broken);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(manager_.assemble_upload_files({broken}).isEmpty());
  QObject editor;
  // Setting the data and announcing the change is how an open editor edits the document, without
  // going through the manager's load functions.
  text->set_data("[DEFAULT]\nuri = rtsp://cam\n");
  text->notify_changed("DEFAULT", &editor);
  const api::FilesToUpload files = manager_.assemble_upload_files({broken});
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].second, "[DEFAULT]\nuri = rtsp://cam\n");
  // Forgotten with the cache: a fresh download starts over.
  manager_.clear_cached_configs();
  EXPECT_FALSE(manager_.is_ini_stand_in(broken));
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
