// The INI dialect read and written for the devices, the text document, the
// change count and notifications, and the colour text forms.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include "config/color_format.h"
#include "config/config_error.h"
#include "config/file_name.h"
#include "config/raw_config_parser_notifable.h"
#include "config/text_config_notifable.h"

using namespace corvexa::config;
using Kind = ConfigError::Kind;

namespace {

// Turns a document into text for comparison. The default is the form without blanks around "=",
// which most expectations here spell out.
QString written(const RawConfigParserNotifable& doc, bool spaces = false) {
  return doc.to_string(spaces);
}

// Goes through a unique_ptr because the document emits signals as a QObject, and a QObject cannot
// be copied or moved. A ConfigError from read_string passes straight to the caller, so a test with
// a malformed text fails here. IniChanges checks the name given here as the first argument of the
// changed signal.
std::unique_ptr<RawConfigParserNotifable> parsed(const QString& text) {
  auto doc = std::make_unique<RawConfigParserNotifable>("etc/ai/test.ini");
  doc->read_string(text);
  return doc;
}

// -- reading and writing back

struct RoundTrip {
  // Becomes the last part of the test's name, so it must be unique within the list and hold just
  // the characters gtest accepts there, such as letters and digits.
  const char* name;
  const char* input;
  const char* no_spaces;  // written without blanks around "="
};

class IniRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(IniRoundTrip, WritesTheExpectedText) {
  RawConfigParserNotifable doc("etc/ai/test.ini");
  doc.read_string(QString::fromUtf8(GetParam().input));
  const QString out = written(doc);
  // Compared as std::string so that a failure prints readable text with its line breaks.
  EXPECT_EQ(out.toStdString(), GetParam().no_spaces);
  // What we write must read back to the same document.
  RawConfigParserNotifable again("etc/ai/test.ini");
  again.read_string(out);
  EXPECT_EQ(written(again).toStdString(), GetParam().no_spaces);
}

// A few rows need tracing. In the continuation row the value of k is first, second, an empty line
// and third: the inner blank becomes a line with a lone tab, and the two blanks before next belong
// to no value. Equally indented keys stay separate keys, since a line continues a value when it is
// indented deeper than its key. The url row splits at "=" because that comes before the first ":",
// and the host row splits at ":" for the same reason. Every written section ends with an empty
// line.
INSTANTIATE_TEST_SUITE_P(
    Dialect, IniRoundTrip,
    ::testing::Values(
        RoundTrip{
            "CommentsDroppedKeysFolded",
            "# leading comment\n[main]\nEnable = 1\n  ; indented comment\nroi-Door: a;b # kept\n"
            "name=x\n",
            "[main]\nenable=1\nroi-door=a;b # kept\nname=x\n\n"},
        RoundTrip{"DefaultWrittenFirstNotRepeated", "[s]\na = 1\n[DEFAULT]\nb = 2\n",
                  "[DEFAULT]\nb=2\n\n[s]\na=1\n\n"},
        RoundTrip{"ContinuationKeepsInnerBlankDropsTrailing",
                  "[s]\nk = first\n  second\n\n\tthird\n\n\nnext = 2\n",
                  "[s]\nk=first\n\tsecond\n\t\n\tthird\nnext=2\n\n"},
        RoundTrip{"CommentInsideContinuationDropped", "[s]\nk = a\n# note\n  b\n",
                  "[s]\nk=a\n\tb\n\n"},
        RoundTrip{"NoInterpolation", "[s]\npath = %(home)s/x%\n", "[s]\npath=%(home)s/x%\n\n"},
        RoundTrip{"SectionNamesCaseSensitive", "[Main]\n[main]\n", "[Main]\n\n[main]\n\n"},
        RoundTrip{"EmptyValue", "[s]\nk =\nj:\n", "[s]\nk=\nj=\n\n"},
        RoundTrip{"FirstDelimiterSplits", "[s]\nurl = rtsp://u:p@h:554/x=1\nhost: a=b\n",
                  "[s]\nurl=rtsp://u:p@h:554/x=1\nhost=a=b\n\n"},
        RoundTrip{"IndentedKeysAtSameDepth", "[s]\n  a = 1\n  b = 2\n", "[s]\na=1\nb=2\n\n"},
        RoundTrip{"HeaderEndsAtFirstBracket", "[cam]1] trailing\nk=v\n", "[cam]\nk=v\n\n"},
        RoundTrip{"CarriageReturnsStripped", "[s]\r\nk = v\r\n", "[s]\nk=v\n\n"},
        RoundTrip{"EmptyDefaultNotWritten", "[DEFAULT]\n[s]\n", "[s]\n\n"},
        RoundTrip{"EmptyText", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWrite, SpacesAroundDelimiterOnRequest) {
  const auto doc = parsed("[DEFAULT]\nd=0\n[s]\nk = a\n  b\n");
  // The flag changes the delimiter alone; the continuation line starts with a single tab in both
  // forms.
  EXPECT_EQ(written(*doc, true), "[DEFAULT]\nd = 0\n\n[s]\nk = a\n\tb\n\n");
  EXPECT_EQ(written(*doc, false), "[DEFAULT]\nd=0\n\n[s]\nk=a\n\tb\n\n");
}

// Covers reading from disk, where decoding and the file's absence matter, in contrast to
// read_string.
TEST(IniRead, FileInUtf8AndMissingFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("limits.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QString("[s]\r\nnázev = Příjezd\r\n").toUtf8());
  // Closing flushes the buffered bytes; without it the reader could find an empty or partial file.
  file.close();

  RawConfigParserNotifable doc("etc/ai/limits.ini");
  EXPECT_TRUE(doc.read(path, "utf8"));
  // The lookup folds letters outside ASCII too: the upper-case name must find the key that the
  // file has in lower case, while the value keeps its capital letter.
  EXPECT_EQ(doc.get("s", QString("NÁZEV")), QString("Příjezd"));

  RawConfigParserNotifable missing("etc/ai/none.ini");
  // An absent file is reported by the return value, not by an exception, and leaves a document
  // that is empty but usable.
  EXPECT_FALSE(missing.read(dir.filePath("none.ini"), "utf8"));
  EXPECT_TRUE(missing.sections().isEmpty());
  EXPECT_EQ(written(missing), "");
}

// -- texts the reader refuses

struct BadIni {
  const char* name;
  const char* input;
  Kind kind;
};

class IniErrors : public ::testing::TestWithParam<BadIni> {};

// Each text must raise a ConfigError of the stated kind. An exception of another type is not
// caught here and reaches gtest, which counts it as a failure.
TEST_P(IniErrors, RaisesTheMatchingError) {
  RawConfigParserNotifable doc("etc/ai/bad.ini");
  try {
    doc.read_string(QString::fromUtf8(GetParam().input));
    // Reached when the text was accepted. FAIL records the failure and returns, so the handler
    // below is not involved.
    FAIL() << "no error for " << GetParam().input;
  } catch (const ConfigError& error) {
    EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
    EXPECT_FALSE(error.message().isEmpty());
  }
}

// The rows fix which kind wins where several seem to fit. An indented key before any header has no
// value to continue, so it counts as a key without a section. "a=1" followed by "A: 2" collides
// because keys are folded before they are compared. Repeating the [DEFAULT] header is allowed,
// unlike repeating [s], but its keys are still checked across both blocks, which gives
// DuplicateOption and not DuplicateSection.
INSTANTIATE_TEST_SUITE_P(
    Dialect, IniErrors,
    ::testing::Values(BadIni{"KeyWithoutDelimiter", "[s]\nnovalue\n", Kind::Parsing},
                      BadIni{"EmptyKey", "[s]\n = v\n", Kind::Parsing},
                      BadIni{"EmptySectionName", "[s]\n[]\n", Kind::Parsing},
                      BadIni{"KeyBeforeFirstSection", "k = v\n[s]\n", Kind::MissingSectionHeader},
                      BadIni{"IndentedKeyBeforeFirstSection", "# c\n  k=v\n",
                             Kind::MissingSectionHeader},
                      BadIni{"DuplicateSection", "[s]\n[t]\n[s]\n", Kind::DuplicateSection},
                      BadIni{"DuplicateKeyAfterFolding", "[s]\na=1\nA: 2\n", Kind::DuplicateOption},
                      BadIni{"DuplicateKeyInDefaultAcrossHeaders",
                             "[DEFAULT]\na=1\n[DEFAULT]\na=2\n", Kind::DuplicateOption}),
    [](const auto& info) { return std::string(info.param.name); });

// Duplicates are judged per section. The default value comes last in the text and still does not
// replace the sections' own values.
TEST(IniRead, SameKeyInTwoSectionsIsFine) {
  const auto doc = parsed("[a]\nk=1\n[b]\nk=2\n[DEFAULT]\nk=0\n");
  EXPECT_EQ(doc->get("a", "k"), "1");
  EXPECT_EQ(doc->get("b", "k"), "2");
  EXPECT_EQ(doc->get("DEFAULT", "k"), "0");
}

// -- the default section

TEST(IniDefault, InheritanceInItemsOptionsAndLookups) {
  const auto doc = parsed("[DEFAULT]\na = 1\nb = 2\n[s]\nc = 4\nb = 3\n[t]\n");
  EXPECT_EQ(doc->sections(), (QStringList{"s", "t"}));
  // The default section is hidden from sections() and has_section(), yet items(), get() and
  // has_option() accept its name.
  EXPECT_FALSE(doc->has_section("DEFAULT"));
  EXPECT_TRUE(doc->has_section("s"));

  using Items = QList<RawConfigParserNotifable::Item>;
  // Defaults come first in their own order, with overrides filled in at the default's place, then
  // the section's remaining keys. So b stands second with the value 3, although [s] lists it after
  // c.
  EXPECT_EQ(doc->items("s"), (Items{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
  EXPECT_EQ(doc->items("t"), (Items{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(doc->items("DEFAULT"), (Items{{"a", "1"}, {"b", "2"}}));
  // The order is the other way round from items(): the section's own keys as written, then the
  // inherited ones it does not override.
  EXPECT_EQ(doc->options("s"), (QStringList{"c", "b", "a"}));
  EXPECT_EQ(doc->options("t"), (QStringList{"a", "b"}));

  EXPECT_TRUE(doc->has_option("t", "A"));
  EXPECT_TRUE(doc->has_option("DEFAULT", "a"));
  EXPECT_FALSE(doc->has_option("DEFAULT", "c"));
  // Asking about an unknown section answers false, even for a key that the defaults hold; it does
  // not throw.
  EXPECT_FALSE(doc->has_option("missing", "a"));
  EXPECT_FALSE(doc->has_option("t", "c"));
  EXPECT_EQ(doc->get("t", "b"), "2");
  EXPECT_EQ(doc->get("s", "B"), "3");
  // Inherited keys are not the section's own when written.
  EXPECT_EQ(written(*doc), "[DEFAULT]\na=1\nb=2\n\n[s]\nc=4\nb=3\n\n[t]\n\n");
}

TEST(IniDefault, CannotBeAddedOrRemovedButCanBeSet) {
  auto doc = parsed("[s]\n");
  try {
    doc->add_section("DEFAULT");
    FAIL();
  } catch (const ConfigError& e) {
    EXPECT_EQ(e.kind(), Kind::Value);
  }
  // Removing the default section is refused quietly, whereas adding it raises an error.
  EXPECT_FALSE(doc->remove_section("DEFAULT"));
  // The number is stored as the text "7" under the folded key, and [s] sees it at once through
  // inheritance.
  doc->set("DEFAULT", "Shared", 7);
  EXPECT_EQ(doc->get("s", "shared"), "7");
  EXPECT_TRUE(doc->remove_option("DEFAULT", "shared"));
  EXPECT_FALSE(doc->has_option("s", "shared"));
}

// -- lookups, conversions and changes of structure

TEST(IniLookup, MissingSectionsAndKeys) {
  const auto doc = parsed("[s]\nn = 12\nf = 0.5\nbad = x\n");
  // Runs a call and returns the kind of the ConfigError it raised, or an empty optional when it
  // raised none. An empty result differs from every Kind, so a call that wrongly succeeds fails
  // the comparison without ending the test.
  auto kind_of = [](auto call) {
    try {
      call();
    } catch (const ConfigError& e) {
      return std::optional<Kind>(e.kind());
    }
    return std::optional<Kind>();
  };
  EXPECT_EQ(kind_of([&] { doc->get("nope", "n"); }), Kind::NoSection);
  EXPECT_EQ(kind_of([&] { doc->get("s", "absent"); }), Kind::NoOption);
  EXPECT_EQ(kind_of([&] { doc->getint("s", "bad"); }), Kind::Value);
  // A fallback covers a missing key or section, not a value of the wrong kind.
  EXPECT_EQ(kind_of([&] { doc->getint("s", "bad", 3); }), Kind::Value);
  EXPECT_EQ(kind_of([&] { doc->getfloat("s", "bad", 1.0); }), Kind::Value);
  EXPECT_EQ(doc->get("nope", "n", "fb"), "fb");
  EXPECT_EQ(doc->get("s", "absent", "fb"), "fb");
  EXPECT_EQ(doc->getint("s", "N"), 12);
  // The section is missing altogether, and the fallback still applies.
  EXPECT_EQ(doc->getint("nope", "n", 5), 5);
  EXPECT_DOUBLE_EQ(doc->getfloat("s", "f"), 0.5);
  EXPECT_DOUBLE_EQ(doc->getfloat("s", "n"), 12.0);
  EXPECT_DOUBLE_EQ(doc->getfloat("s", "absent", 2.5), 2.5);
}

TEST(IniLookup, TruthValues) {
  struct Case {
    const char* text;
    // Empty means the text is no truth value and the conversion must throw.
    std::optional<bool> value;
  };
  const Case cases[] = {{"1", true},   {"YES", true}, {"True", true},   {"on", true},
                        {"0", false},  {"no", false}, {"FALSE", false}, {"Off", false},
                        {"maybe", {}}, {"2", {}},     {"", {}}};
  for (const Case& c : cases) {
    auto doc = parsed("[s]\n");
    // Overload resolution prefers bool to QString for a const char*, so these rows also require
    // set to keep the argument as text: "maybe" stored as True would not throw below.
    doc->set("s", "flag", c.text);
    if (c.value) {
      EXPECT_EQ(doc->getboolean("s", "flag"), *c.value) << c.text;
    } else {
      // The fallback is passed on purpose: the key exists, so it must not hide the unreadable
      // value.
      EXPECT_THROW(doc->getboolean("s", "flag", true), ConfigError) << c.text;
    }
  }
  EXPECT_TRUE(parsed("[s]\n")->getboolean("s", "absent", true));
}

TEST(IniStructure, SectionsAndOptionsAddedAndRemoved) {
  auto doc = parsed("[a]\nx=1\n");
  doc->add_section("b");
  EXPECT_THROW(doc->add_section("a"), ConfigError);
  EXPECT_EQ(doc->sections(), (QStringList{"a", "b"}));
  EXPECT_TRUE(doc->remove_option("a", "X"));
  EXPECT_FALSE(doc->remove_option("a", "x"));
  // A missing key gives false, as on the line above, but a missing section is an error for
  // remove_option and set. remove_section answers false for it.
  EXPECT_THROW(doc->remove_option("nope", "x"), ConfigError);
  EXPECT_THROW(doc->set("nope", "x", "1"), ConfigError);
  EXPECT_TRUE(doc->remove_section("a"));
  EXPECT_FALSE(doc->remove_section("a"));
  EXPECT_EQ(written(*doc), "[b]\n\n");
}

TEST(IniSet, KeysFoldedPlacesKeptNewKeysLast) {
  auto doc = parsed("[roi]\nfirst = 1\nsecond = 2\n");
  doc->set("roi", "roi-Door", "10;20");
  doc->set("roi", "FIRST", "one");
  // Setting FIRST replaces the value at its old place, while the new key goes to the end in folded
  // form.
  EXPECT_EQ(written(*doc), "[roi]\nfirst=one\nsecond=2\nroi-door=10;20\n\n");
  EXPECT_EQ(doc->get("roi", "ROI-DOOR"), "10;20");
}

// Continuation lines need the tab: without it the reader would take "b" for a key without a
// delimiter and refuse the text. The empty line is written as a lone tab and reads back as an
// empty line.
TEST(IniSet, MultiLineValueWrittenWithTabs) {
  auto doc = parsed("[s]\n");
  doc->set("s", "list", "a\nb\n\nc");
  EXPECT_EQ(written(*doc), "[s]\nlist=a\n\tb\n\t\n\tc\n\n");
  EXPECT_EQ(parsed(written(*doc))->get("s", "list"), "a\nb\n\nc");
}

// Fixes the text form of numbers. Doubles use the shortest digits that read back to the same
// value, and whole ones keep ".0". The exponent form starts at 1e16 and is used for 1e-5, while
// 0.00015 stays plain; exponents have at least two digits. The large negative integer is one
// beyond 2^53 in size, so a detour through double would change its last digit.
TEST(IniSet, NumbersAndTruthValuesBecomeText) {
  struct Case {
    // A function per row keeps the argument's C++ type, which decides the text: 5.0 gives "5.0"
    // but 3 gives "3".
    std::function<void(RawConfigParserNotifable&)> set;
    const char* text;
  };
  const Case cases[] = {
      {[](auto& d) { d.set("s", "k", 0.25); }, "0.25"},
      {[](auto& d) { d.set("s", "k", 0.7); }, "0.7"},
      {[](auto& d) { d.set("s", "k", 0.33); }, "0.33"},
      {[](auto& d) { d.set("s", "k", 0.1 + 0.2); }, "0.30000000000000004"},
      {[](auto& d) { d.set("s", "k", 5.0); }, "5.0"},
      {[](auto& d) { d.set("s", "k", -0.5); }, "-0.5"},
      {[](auto& d) { d.set("s", "k", 0.00015); }, "0.00015"},
      {[](auto& d) { d.set("s", "k", 1e-5); }, "1e-05"},
      {[](auto& d) { d.set("s", "k", 1e-7); }, "1e-07"},
      {[](auto& d) { d.set("s", "k", 123456789012345.0); }, "123456789012345.0"},
      {[](auto& d) { d.set("s", "k", 1e16); }, "1e+16"},
      {[](auto& d) { d.set("s", "k", 1e22); }, "1e+22"},
      {[](auto& d) { d.set("s", "k", 2.5e-300); }, "2.5e-300"},
      {[](auto& d) { d.set("s", "k", 0.5f); }, "0.5"},
      {[](auto& d) { d.set("s", "k", 3); }, "3"},
      {[](auto& d) { d.set("s", "k", qint64(-9007199254740993)); }, "-9007199254740993"},
      {[](auto& d) { d.set("s", "k", 7u); }, "7"},
      {[](auto& d) { d.set("s", "k", true); }, "True"},
      {[](auto& d) { d.set("s", "k", false); }, "False"},
  };
  for (const Case& c : cases) {
    auto doc = parsed("[s]\n");
    c.set(*doc);
    EXPECT_EQ(doc->get("s", "k").toStdString(), c.text);
  }
}

// -- the change count and notifications

TEST(IniChanges, NotifyCountsAndEmitsWithOrigin) {
  auto doc = parsed("[s]\nk=1\n");
  QObject editor;
  QSignalSpy spy(doc.get(), &ConfigDocument::changed);
  doc->set("s", "k", "2");
  EXPECT_EQ(spy.count(), 0) << "setting alone announces nothing";
  // Neither reading the text nor setting a value moves the count; notify_changed does, by one per
  // call.
  EXPECT_EQ(doc->changes(), 0);
  doc->notify_changed("s", &editor);
  doc->notify_changed("DEFAULT", nullptr);
  EXPECT_EQ(doc->changes(), 2);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toString(), "etc/ai/test.ini");
  EXPECT_EQ(spy.at(0).at(1).toString(), "s");
  // The origin serves as an identity here: the very pointer given to notify_changed must arrive,
  // and a null one must arrive as null.
  EXPECT_EQ(spy.at(0).at(2).value<QObject*>(), &editor);
  EXPECT_EQ(spy.at(1).at(1).toString(), "DEFAULT");
  EXPECT_EQ(spy.at(1).at(2).value<QObject*>(), nullptr);
}

TEST(IniChanges, ListenersHaveReactedWhenNotifyReturns) {
  auto doc = parsed("[s]\nk=1\n");
  QString seen;
  // A functor connected without a context object is called directly by the emit. If notify_changed
  // deferred the signal, seen would still be empty at the check.
  QObject::connect(
      doc.get(), &ConfigDocument::changed,
      [&](const QString&, const QString& section, QObject*) { seen = doc->get(section, "k"); });
  doc->set("s", "k", "9");
  doc->notify_changed("s", nullptr);
  EXPECT_EQ(seen, "9");
}

// -- text documents

TEST(TextDocument, ReadKeepsTextAndEncodingWritesUnchanged) {
  QTemporaryDir dir;
  const QString path = dir.filePath("alert-1.json");
  // Holds what an INI reader would strip or reinterpret, such as ";", "#" and leading blanks, plus
  // letters outside ASCII to test the decoding.
  const QString content = "{\n  \"name\": \"Příjezd\" ; # not a comment\n}\n";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content.toUtf8());
  file.close();

  TextConfigNotifable doc("etc/ai/eventbus/base/alerter/rules/alert-1.json");
  EXPECT_TRUE(doc.encoding().isEmpty());
  EXPECT_TRUE(doc.read(path, "utf8"));
  EXPECT_EQ(doc.data(), content);
  EXPECT_EQ(doc.encoding(), "utf8");
  // The argument for blanks around the delimiter has no effect on a text document.
  EXPECT_EQ(doc.to_string(true), content);
  EXPECT_EQ(doc.to_string(false), content);

  QSignalSpy spy(&doc, &ConfigDocument::changed);
  doc.set_data("x");
  doc.notify_changed("", &doc);
  EXPECT_EQ(doc.changes(), 1);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(doc.to_string(), "x");

  TextConfigNotifable missing("none");
  // A failed read leaves both the text and the encoding empty, so the encoding is set by a
  // successful read.
  EXPECT_FALSE(missing.read(dir.filePath("none"), "utf8"));
  EXPECT_TRUE(missing.data().isEmpty());
  EXPECT_TRUE(missing.encoding().isEmpty());
}

// -- colours

TEST(ColorFormat, FloatForm) {
  // Channels are divided by 255 and written with two decimals: 128 / 255 is 0.502, hence "0.50".
  // Alpha comes last.
  EXPECT_EQ(color_to_str(QColor(128, 0, 0, 255)), "0.50;0.00;0.00;1.00");
  EXPECT_EQ(color_to_str(QColor(255, 0, 0)), "1.00;0.00;0.00;1.00");
  EXPECT_EQ(color_to_str(QColor(0, 255, 0, 128), ","), "0.00,1.00,0.00,0.50");
  EXPECT_EQ(color_to_str(color_from_str("0.8;0.8;0.8;0.8")), "0.80;0.80;0.80;0.80");
  // Fields after the fourth are ignored.
  const QColor blend = color_from_str("0.0,1.0,0.5,0.25,extra", ",");
  ASSERT_TRUE(blend.isValid());
  EXPECT_EQ(blend.green(), 255);
  // 0.25 * 255 is 63.75, so the value must be rounded; cutting it off would give 63.
  EXPECT_EQ(blend.alpha(), 64);
  // Unreadable text gives an invalid QColor, not an exception, so callers have to test isValid().
  for (const char* bad : {"", "  ", "1;0;0", "a;b;c;d"})
    EXPECT_FALSE(color_from_str(bad).isValid()) << bad;
}

// The digits run red, green, blue, alpha, unlike Qt's own "#AARRGGBB" form. Upper-case digits are
// read, lower-case ones are written, and each channel is padded to two digits, as 10 becomes "0a".
TEST(ColorFormat, HexForm) {
  EXPECT_EQ(color_from_hex("0xff0000ff"), QColor(255, 0, 0, 255));
  EXPECT_EQ(color_from_hex("0x00FF0080"), QColor(0, 255, 0, 128));
  EXPECT_EQ(color_to_hex(QColor(0, 255, 0, 128)), "0x00ff0080");
  EXPECT_EQ(color_to_hex(QColor(10, 11, 12)), "0x0a0b0cff");
  for (const char* bad : {"", "0x", "0xff00", "0xgg0000ff"})
    EXPECT_FALSE(color_from_hex(bad).isValid()) << bad;
}

TEST(FileName, LastComponentWithoutExtension) {
  EXPECT_EQ(file_name("etc/ai/deepstream_multi/p1/pipeline.ini"), "pipeline");
  EXPECT_EQ(file_name("etc/ai/streams/cam1"), "cam1");
  // Just the last extension is cut off, so an inner dot stays in the name.
  EXPECT_EQ(file_name("a/b.tar.gz"), "b.tar");
}

}  // namespace
