// Colourings of the text views, read back from a real editor: which bytes of
// a small text get which style.

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "config/config_text_editor.h"
#include "config/ini_lexer.h"
#include "config/json_lexer.h"
#include "config/log_lexer.h"
#include "config/template_lexer.h"

namespace corvexa::config {
namespace {

// Checks the colouring of INI, JSON, template and log texts by loading small samples into a real
// editor and reading back the style number of single bytes. A table of cases feeds one
// parameterised test, which sets the highlighting, shows the text, recolours it and looks up the
// expected fragments in order. Positions are byte offsets in the UTF-8 text throughout. Two
// further tests cover styling that starts at a later line and restyling after an insertion. Styles
// are read after an explicit recolor(), since no editor here is shown and painted.
struct Expect {
  const char* fragment;  // UTF-8; its first occurrence at or after the previous one's start
  int style;
};

// The entries in expected must follow the order of the text, because each search starts where the
// previous fragment was found.
struct LexerCase {
  const char* name;
  Highlighting highlighting;
  const char* text;
  std::vector<Expect> expected;
};

// Takes a byte position, not a character index; the two differ after the first non-ASCII
// character.
int style_at(ConfigTextEditor& editor, int position) {
  return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position));
}

// Every byte of each fragment must carry the fragment's style; fragments are
// looked up in order so a repeated word can be pinned at each occurrence.
void expect_styles(ConfigTextEditor& editor, const LexerCase& c) {
  // Searched as bytes so that the offsets match the editor's positions. "[café]" has 6 characters
  // but 7 bytes, and an index into a QString would be one too low for everything behind it.
  const QByteArray text(c.text);
  qsizetype from = 0;
  for (const Expect& e : c.expected) {
    const qsizetype at = text.indexOf(e.fragment, from);
    // Ends the check of this case when a fragment is missing, since a start of -1 would send the
    // loop below to invalid positions. The style check itself uses EXPECT, so each wrong byte is
    // reported.
    ASSERT_GE(at, 0) << c.name << ": no " << e.fragment;
    for (qsizetype i = at; i < at + qsizetype(qstrlen(e.fragment)); ++i) {
      EXPECT_EQ(style_at(editor, int(i)), e.style)
          << c.name << ": byte " << i << " of \"" << e.fragment << "\"";
    }
    // Continues from the start of the match, not its end, so the next fragment may overlap this
    // one. The same fragment listed twice in a row would therefore match the same place again;
    // another fragment has to stand between them.
    from = at;
  }
}

// Makes googletest name the case in its output instead of dumping the struct's bytes.
void PrintTo(const LexerCase& c, std::ostream* os) { *os << c.name; }

class LexerTest : public ::testing::TestWithParam<LexerCase> {};

TEST_P(LexerTest, StylesRanges) {
  const LexerCase& c = GetParam();
  ConfigTextEditor editor;
  editor.set_highlighting(c.highlighting);
  editor.show_text(QString::fromUtf8(c.text));
  // Styles the whole text at once; without it the styles read next would depend on when the editor
  // gets round to painting.
  editor.recolor();
  expect_styles(editor, c);
}

using I = IniLexer;
using J = JsonLexer;
using T = TemplateLexer;
using L = LogLexer;

INSTANTIATE_TEST_SUITE_P(
    Texts, LexerTest,
    ::testing::Values(
        LexerCase{"ini_lines",
                  Highlighting::INI,
                  "[stream]\n# a note\nName = Door ; kept\nuri: rtsp://x:554/a\nbroken line\n"
                  "[open\n",
                  {{"[stream]", I::SECTION},
                   {"# a note", I::COMMENT},
                   {"Name", I::KEY},
                   {"=", I::DELIMITER},
                   {"Door ; kept", I::VALUE},
                   {"uri", I::KEY},
                   {":", I::DELIMITER},
                   {"rtsp://x:554/a", I::VALUE},
                   {"broken line", I::ERROR},
                   {"[open", I::ERROR}}},
        LexerCase{"ini_continuation",
                  Highlighting::INI,
                  "[a]\nkey = one\n  two\n\n  three\n  ; skipped\n  four\nnext = 1\n  five\n"
                  "[b]\n  k = v\n",
                  {{"two", I::VALUE},
                   {"three", I::VALUE},
                   {"; skipped", I::COMMENT},
                   {"four", I::VALUE},
                   {"next", I::KEY},
                   {"five", I::VALUE},
                   {"[b]", I::SECTION},
                   // nothing open after a section header: an indented key line
                   {"k", I::KEY},
                   {"v", I::VALUE}}},
        LexerCase{
            "ini_utf8",
            Highlighting::INI,
            "[café]\nnom = données ünd\nclé = 1\n",
            {{"[café]", I::SECTION}, {"données ünd", I::VALUE}, {"clé", I::KEY}, {"1", I::VALUE}}},
        LexerCase{"json_tokens",
                  Highlighting::JSON,
                  "{\"name\": \"Door \\\"A\\\"\", \"n\": -1.5e3,\n \"ok\": true, \"x\": null, "
                  "\"l\": [0, \"s\"], \"bad\": tru}\n\"open",
                  {{"{", J::OPERATOR},
                   {"\"name\"", J::KEY},
                   {":", J::OPERATOR},
                   {"\"Door \\\"A\\\"\"", J::STRING},
                   {"\"n\"", J::KEY},
                   {"-1.5e3", J::NUMBER},
                   {"\"ok\"", J::KEY},
                   {"true", J::KEYWORD},
                   {"null", J::KEYWORD},
                   {"[", J::OPERATOR},
                   {"0", J::NUMBER},
                   {"\"s\"", J::STRING},
                   {"tru", J::ERROR},
                   {"\"open", J::ERROR}}},
        LexerCase{"template_expressions",
                  Highlighting::TEMPLATE,
                  "Detected @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) for "
                  "@!\"%.2f\"%(data['v'])!@ sec.",
                  {{"Detected ", T::DEFAULT},
                   {"@!", T::DELIMITER},
                   {"data[", T::EXPRESSION},
                   {"\"_data\"", T::STRING},
                   {"][", T::EXPRESSION},
                   {"!@", T::DELIMITER},
                   {" object(s) for ", T::DEFAULT},
                   {"\"%.2f\"", T::STRING},
                   {"%(data[", T::EXPRESSION},
                   {"'v'", T::STRING},
                   {" sec.", T::DEFAULT}}},
        LexerCase{"template_across_lines",
                  Highlighting::TEMPLATE,
                  "Object(s) @!x +\n  y!@ done\nnext ! @ line",
                  {{"x +", T::EXPRESSION},
                   {"  y", T::EXPRESSION},
                   {"!@", T::DELIMITER},
                   {" done", T::DEFAULT},
                   {"next ! @ line", T::DEFAULT}}},
        LexerCase{"log_levels",
                  Highlighting::LOG,
                  "2024-03-07T14:05:09+01:00 INFO entrance: perf fps=24\n"
                  "2024-03-07 14:05:10,120 ERROR lost stream\n"
                  "07.03 14:05 - OK downloaded etc/ai/limits.ini\n"
                  "07.03 14:06 - ERROR device reconfiguration\n"
                  "Mar  7 14:05:11 dev warning: disk\n"
                  "    plain continuation\n"
                  "2024-03-07T14:05:12 DEBUG informative, not info-less\n"
                  "2024-03-07T14:05:13 INFO error count 0\n",
                  {{"2024-03-07T14:05:09+01:00", L::TIMESTAMP},
                   {" INFO entrance: perf fps=24", L::INFO},
                   {"2024-03-07 14:05:10,120", L::TIMESTAMP},
                   {" ERROR lost stream", L::ERROR},
                   {"07.03 14:05", L::TIMESTAMP},
                   {" - OK downloaded etc/ai/limits.ini", L::SUCCESS},
                   {" - ERROR device reconfiguration", L::ERROR},
                   {"Mar  7 14:05:11", L::TIMESTAMP},
                   {" dev warning: disk", L::WARNING},
                   {"    plain continuation", L::DEFAULT},
                   // the first level word decides, not the most severe one
                   {" DEBUG informative, not info-less", L::DEBUG},
                   {" INFO error count 0", L::INFO}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Restyling from a later line must pick up the state the earlier lines ended
// in: an expression left open on one line goes on in the next.
TEST(LexerRestyle, LaterLineContinuesOpenState) {
  const struct {
    Highlighting highlighting;
    const char* text;
    const char* fragment;
    int style;
  } cases[] = {
      {Highlighting::TEMPLATE, "a\nb @!x\nc!@ d\ne\n", "c", T::EXPRESSION},
      {Highlighting::INI, "[s]\nk = v\n  more\n", "more", I::VALUE},
  };
  for (const auto& c : cases) {
    ConfigTextEditor editor;
    editor.set_highlighting(c.highlighting);
    editor.show_text(c.text);
    editor.recolor();
    const int line_start = int(editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 2));
    // Wipe the styles of line 2 onwards, then style only from there.
    editor.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, line_start);
    // Sets style 0 from the position given by SCI_STARTSTYLING to the end, so a right style read
    // afterwards must come from the second recolor(). The casts select the overload with two
    // integers; a plain 0 would also convert to the pointer overloads.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSTYLING,
                         (unsigned long)(editor.length() - line_start), long(0));
    editor.recolor(line_start);
    // The search begins at line_start, so an equal fragment on an earlier, untouched line cannot
    // be taken by mistake.
    const int at = int(QByteArray(c.text).indexOf(c.fragment, line_start));
    EXPECT_EQ(style_at(editor, at), c.style) << c.text;
  }
}

// Typing an opening mark restyles what follows it.
TEST(LexerRestyle, EditingRestylesFollowingText) {
  ConfigTextEditor editor;
  editor.set_highlighting(Highlighting::TEMPLATE);
  // The closing mark has no opening one yet, so "two" at byte 4 is ordinary text at first.
  editor.show_text("one\ntwo!@ three");
  editor.recolor();
  EXPECT_EQ(style_at(editor, 4), T::DEFAULT);
  editor.insertAt("@!", 0, 0);
  editor.recolor();
  EXPECT_EQ(style_at(editor, 0), T::DELIMITER);
  // The two inserted bytes move "two" from 4 to 6, and the closing mark, three bytes further on,
  // to 9.
  EXPECT_EQ(style_at(editor, 2 + 4), T::EXPRESSION);  // "two"
  EXPECT_EQ(style_at(editor, 2 + 4 + 3), T::DELIMITER);
}

}  // namespace
}  // namespace corvexa::config
