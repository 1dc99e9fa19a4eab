// The shared text editor's line numbers and the event-bus text view's modes.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QJsonObject>
#include <QTemporaryDir>

#include "config/config_text_editor.h"
#include "config/configuration_manager.h"
#include "config/eventbus_expert_viewer_widget.h"
#include "widgets/fonts.h"

namespace corvexa::config {
namespace {

// Measures a run of nines in the margin's own font, for example "999" for three digits, and adds
// the fixed padding. The expected widths therefore follow the font of the machine running the
// test.
int margin_for_digits(const ConfigTextEditor& editor, int digits) {
  return QFontMetrics(editor.line_number_font())
             .horizontalAdvance(QString(digits, QLatin1Char('9'))) +
         ConfigTextEditor::MARGIN_PADDING;
}

TEST(ConfigTextEditor, LineNumberMarginHasRoomForOneDigitMore) {
  ConfigTextEditor editor;
  EXPECT_EQ(editor.marginType(ConfigTextEditor::LINE_NUMBER_MARGIN), QsciScintilla::NumberMargin);
  EXPECT_TRUE(editor.marginLineNumbers(ConfigTextEditor::LINE_NUMBER_MARGIN));
  EXPECT_EQ(editor.line_number_font().pointSize(), default_font_mono().pointSize() - 1);
  // The margin is one digit wider than the line count needs: 9 lines have one digit and get room
  // for two, 10 lines get three and 120 lines get four. The steps from 9 to 10 check the boundary.
  const struct {
    int lines;
    int digits;
  } cases[] = {{1, 2}, {9, 2}, {10, 3}, {120, 4}};
  for (const auto& c : cases) {
    // The last line has no newline, because a trailing one would count as a further, empty line.
    // For 10 lines this makes nine times "x\n" and a final "x".
    editor.show_text(QString("x\n").repeated(c.lines - 1) + "x");
    ASSERT_EQ(editor.lines(), c.lines);
    EXPECT_EQ(editor.marginWidth(ConfigTextEditor::LINE_NUMBER_MARGIN),
              margin_for_digits(editor, c.digits))
        << c.lines << " lines";
  }
  // Typing past the tenth line widens it too.
  editor.show_text(QString("x\n").repeated(8) + "x");
  // The text before has nine lines, so this append crosses from two digits of room to three. No
  // call to adjust the margin is made here, so the editor has to notice the change itself.
  editor.append("\ny");
  EXPECT_EQ(editor.lines(), 10);
  EXPECT_EQ(editor.marginWidth(ConfigTextEditor::LINE_NUMBER_MARGIN), margin_for_digits(editor, 3));
}

TEST(ConfigTextEditor, ClearEditorEmptiesAndSwitchesColouring) {
  ConfigTextEditor editor;
  editor.set_highlighting(Highlighting::JSON);
  editor.show_text("{\"a\": 1}");
  // Read-only stops the user, not the program: clear_editor() must still be able to empty the
  // text.
  editor.setReadOnly(true);
  editor.clear_editor(Highlighting::TEMPLATE);
  EXPECT_TRUE(editor.text().isEmpty());
  EXPECT_EQ(editor.highlighting(), Highlighting::TEMPLATE);
  ASSERT_NE(editor.lexer(), nullptr);
  EXPECT_STREQ(editor.lexer()->language(), "Template");
  editor.clear_editor(Highlighting::NONE);
  // Plain text means no lexer at all, so code that uses lexer() has to expect a null pointer.
  EXPECT_EQ(editor.lexer(), nullptr);
}

// The extension decides, whatever its case. A name without one counts as INI, since stream files
// have none, while an extension without a scheme, such as "txt", gets no colouring.
TEST(Highlighting, ChosenByFileName) {
  const struct {
    const char* name;
    Highlighting expected;
  } cases[] = {
      {"etc/ai/eventbus/base/alerter/rules/alert-1.json", Highlighting::JSON},
      {"etc/ai/eventbus/base/alerter/rules/alert-1.BEG", Highlighting::TEMPLATE},
      {"etc/ai/eventbus/base/alerter/rules/alert-1.con", Highlighting::TEMPLATE},
      {"etc/ai/eventbus/base/alerter/rules/alert-1.end", Highlighting::TEMPLATE},
      {"deepstream/entrance.log", Highlighting::LOG},
      {"opt/ai/models/detectors/labels.txt", Highlighting::NONE},
      {"etc/ai/deepstream_multi/p1/pipeline.ini", Highlighting::INI},
      {"etc/ai/streams/stream1", Highlighting::INI},
      {"etc/ai.d/stream1", Highlighting::INI},  // a dot in a folder is no extension
  };
  for (const auto& c : cases) EXPECT_EQ(highlighting_for_name(c.name), c.expected) << c.name;
}

class EventbusTextViewTest : public ::testing::Test {
protected:
  // The manager gets no communicator. SetUp() loads its documents from strings, so these tests
  // need neither a device nor a download.
  ConfigurationManager manager_{QJsonObject{{"id", "dev1"}}, nullptr, "eventbus_v1", nullptr};
  const QString rule_ = "etc/ai/eventbus/base/alerter/rules/alert-1";
  const QString rule_text_ = "{\"title\": \"Door\"}\n";
  const QString template_text_ = "Detected @!data[\"v\"]!@ object(s).";
  QTemporaryDir dir_;

  void SetUp() override {
    manager_.load_text_configuration_from_str(rule_, rule_text_);
    manager_.load_text_configuration_from_str(rule_ + ".beg", template_text_);
  }
  // Each call writes the same path and replaces the earlier content. The file is closed when the
  // function returns, so the view reads complete data.
  QString write_data(const QByteArray& content) {
    const QString path = dir_.filePath("data.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
};

TEST_F(EventbusTextViewTest, DocumentModes) {
  // The type given to the view decides whether the text can be edited: the same rule is read-only
  // under "all" and editable under "rules". The rule's name has no extension and is still coloured
  // as JSON.
  const struct {
    const char* type;
    QString name;
    QString text;
    bool read_only;
    Highlighting highlighting;
  } cases[] = {
      {"all", rule_, rule_text_, true, Highlighting::JSON},
      {"rules", rule_, rule_text_, false, Highlighting::JSON},
      {"template", rule_ + ".beg", template_text_, false, Highlighting::TEMPLATE},
      // A document that is not there leaves the editor empty.
      {"rules", rule_ + ".missing.json", QString(), false, Highlighting::JSON},
  };
  for (const auto& c : cases) {
    eventbus::ExpertViewerWidget view(&manager_, c.type);
    // Old text is put in first, so the empty result expected for a missing document shows that the
    // view was cleared and not merely left untouched.
    view.editor()->show_text("previous");
    view.show_config(c.name);
    EXPECT_EQ(view.editor()->text(), c.text) << c.type;
    EXPECT_EQ(view.editor()->isReadOnly(), c.read_only) << c.type;
    EXPECT_EQ(view.editor()->highlighting(), c.highlighting) << c.type;
  }
}

TEST_F(EventbusTextViewTest, DataFileReindentedWithTwoSpaces) {
  eventbus::ExpertViewerWidget view(&manager_, "data");
  // In this mode show_config() takes a path in the file system, not the name of a document held by
  // the manager. The compact input makes the new indentation visible.
  view.show_config(write_data(R"({"_data": {"fields": {"val": 3}, "tags": ["a b"]}})"));
  EXPECT_EQ(view.editor()->text(),
            "{\n"
            "  \"_data\": {\n"
            "    \"fields\": {\n"
            "      \"val\": 3\n"
            "    },\n"
            "    \"tags\": [\n"
            "      \"a b\"\n"
            "    ]\n"
            "  }\n"
            "}");
  EXPECT_EQ(view.editor()->highlighting(), Highlighting::JSON);
  EXPECT_FALSE(view.editor()->isReadOnly());

  // Unreadable or broken data leaves the editor as it was.
  for (const QString& path : {dir_.filePath("absent.json"), write_data("{\"open\": ")}) {
    // Filled again for each path, so that both failures, a file that does not exist and JSON that
    // breaks off, are checked on their own. Here a failed load keeps the text, unlike a missing
    // document in the other modes.
    view.editor()->show_text("kept");
    view.show_config(path);
    EXPECT_EQ(view.editor()->text(), "kept") << path.toStdString();
  }
}

TEST_F(EventbusTextViewTest, FreeEditorKeepsTextAndLooks) {
  eventbus::ExpertViewerWidget view(nullptr, "free");
  view.editor()->show_text("typed by the user");
  // A free editor belongs to its user, so a request to show a document must not overwrite what was
  // typed.
  view.show_config(rule_);
  EXPECT_EQ(view.editor()->text(), "typed by the user");
  EXPECT_EQ(view.editor()->text_font().pointSize(), default_font_mono().pointSize() - 2);
  EXPECT_GE(view.editor()->minimumHeight(), 200);

  // Clearing is an explicit request and does work on a free editor, where it also switches the
  // colouring.
  view.clear_editor(Highlighting::TEMPLATE);
  EXPECT_TRUE(view.editor()->text().isEmpty());
  EXPECT_EQ(view.editor()->highlighting(), Highlighting::TEMPLATE);
  // Without a manager the document modes show nothing rather than failing.
  eventbus::ExpertViewerWidget rules(nullptr, "rules");
  rules.show_config(rule_);
  EXPECT_TRUE(rules.editor()->text().isEmpty());
}

}  // namespace
}  // namespace corvexa::config
