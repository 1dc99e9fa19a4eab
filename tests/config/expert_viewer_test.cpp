// The expert editor over a configuration manager's cache: listing, showing,
// editing, applying, reverting and following the manager's notifications.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "config/config_error.h"
#include "config/config_text_editor.h"
#include "config/configuration_manager.h"
#include "config/expert_viewer_widget.h"
#include "config/line_edit_active.h"
#include "support/temp_home.h"

namespace corvexa::config {
namespace {

// Runs an expert viewer over a real configuration manager and checks what the widget shows and
// what the manager holds after each user action. The fixture loads one INI document and two text
// documents from strings; a test then builds a viewer, selects a document and clicks its buttons.
// One button both starts editing and applies, so the applying tests click it twice with setText in
// between. Bound controls and test listeners hang on the same manager. Expectations follow the
// calls directly, with no event loop in between, so the reactions must be synchronous.
const QString PIPELINE = "etc/ai/deepstream_multi/p1/pipeline.ini";
const QString RULE = "etc/ai/eventbus/base/alerter/rules/alert-1.json";
const QString TEMPLATE = "etc/ai/eventbus/base/alerter/rules/alert-1.beg";

class ExpertViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The text mixes a comment, blanks and both delimiters, = and :, so comparing it with the
    // editor's text shows whether the document was parsed and written out again.
    manager_.load_configuration_from_str(
        PIPELINE,
        "# written on the device\n[source]\nwidth = 1280\nheight : 720\n\n[sink]\nfps=25\n");
    manager_.load_text_configuration_from_str(RULE, "{\"title\": \"Door\"}");
    manager_.load_text_configuration_from_str(TEMPLATE, "Seen @!x!@");
  }
  // A failed assertion returns from this helper alone; the calling test goes on with the earlier
  // selection.
  void select(ExpertViewerWidget& viewer, const QString& name) {
    const int index = viewer.configs_list()->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    viewer.configs_list()->setCurrentIndex(index);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the helper
    // sends it by hand.
    Q_EMIT viewer.configs_list()->activated(index);
  }
  // Looks the document up anew on each call, so after an apply it gives what the manager holds
  // now. Tests that kept an earlier pointer compare it with this one to see whether the object
  // itself survived.
  RawConfigParserNotifable* pipeline() { return manager_.get_configuration(PIPELINE); }

  // A fixture member, so each test has its own manager, and it outlives the viewers and controls
  // that tests create as locals with a pointer to it.
  ConfigurationManager manager_{QJsonObject{{"id", "dev1"}, {"pipeline", "p1"}}, nullptr,
                                "multipipeline_v1", nullptr};
};

TEST_F(ExpertViewerTest, ListsCacheAndShowsDocumentsAsUploaded) {
  ExpertViewerWidget viewer(&manager_);
  // The order is that of loading: sorted by name, alert-1.beg would come before alert-1.json.
  EXPECT_EQ(viewer.loaded_configs(), (QStringList{PIPELINE, RULE, TEMPLATE}));
  EXPECT_EQ(viewer.configs_list()->count(), 3);
  EXPECT_TRUE(viewer.editor()->isReadOnly());
  // The viewer is not shown in these tests, so isVisible() would be false for its children in
  // either case; isVisibleTo() tells whether the button would appear together with the viewer.
  EXPECT_FALSE(viewer.revert_button()->isVisibleTo(&viewer));
  EXPECT_EQ(viewer.edit_button()->text(), "Start editing");

  const struct {
    QString name;
    QString text;
    Highlighting highlighting;
  } cases[] = {
      // comments dropped, no blanks around "=", an empty line after each section
      {PIPELINE, "[source]\nwidth=1280\nheight=720\n\n[sink]\nfps=25\n\n", Highlighting::INI},
      {RULE, "{\"title\": \"Door\"}", Highlighting::JSON},
      {TEMPLATE, "Seen @!x!@", Highlighting::TEMPLATE},
  };
  // One viewer goes through all three documents, so each pass also checks that the previous text
  // and highlighting were replaced.
  for (const auto& c : cases) {
    select(viewer, c.name);
    EXPECT_EQ(viewer.selected_config(), c.name);
    EXPECT_EQ(viewer.editor()->text(), c.text) << c.name.toStdString();
    EXPECT_EQ(viewer.editor()->highlighting(), c.highlighting) << c.name.toStdString();
    EXPECT_EQ(viewer.changes_label()->text(), "Changes: 0");
  }
}

TEST_F(ExpertViewerTest, FollowsChangesOfTheSelectedDocument) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, PIPELINE);
  QObject someone;
  // The value is set before the announcement, so a listener that reads the document during
  // notify_changed finds 1920 and not 1280.
  pipeline()->set("source", "width", 1920);
  pipeline()->notify_changed("source", &someone);
  pipeline()->set("sink", "fps", 30);
  pipeline()->notify_changed("sink", &someone);
  // The count follows the announcements: two notify_changed calls give 2.
  EXPECT_EQ(viewer.changes_label()->text(), "Changes: 2");
  EXPECT_TRUE(viewer.editor()->text().contains("width=1920\n"));
  EXPECT_TRUE(viewer.editor()->text().contains("fps=30\n"));

  // A document loaded later joins the list; the shown one stays selected.
  manager_.load_configuration_from_str("etc/ai/limits.ini", "[limits]\nstreams=4\n");
  EXPECT_EQ(viewer.loaded_configs().last(), "etc/ai/limits.ini");
  EXPECT_EQ(viewer.configs_list()->currentText(), PIPELINE);
  EXPECT_EQ(viewer.selected_config(), PIPELINE);

  // After stop() the viewer no longer follows.
  viewer.stop();
  pipeline()->set("source", "width", 640);
  pipeline()->notify_changed("source", &someone);
  // The document now holds 640, so finding 1920 still in the editor shows that the view was not
  // refreshed.
  EXPECT_TRUE(viewer.editor()->text().contains("width=1920\n"));
}

TEST_F(ExpertViewerTest, ApplyReplacesTheDocumentForEveryListener) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, PIPELINE);
  QObject someone;
  // Raises the counter to 1 first; otherwise the "Changes: 0" expected after applying would prove
  // no reset.
  pipeline()->notify_changed("source", &someone);
  ASSERT_EQ(viewer.changes_label()->text(), "Changes: 1");

  viewer.edit_button()->click();
  EXPECT_TRUE(viewer.edit_mode());
  EXPECT_EQ(viewer.edit_button()->text(), "Apply changes");
  EXPECT_FALSE(viewer.editor()->isReadOnly());
  // With the list disabled, the user cannot switch to another document while edited text is open.
  EXPECT_FALSE(viewer.configs_list()->isEnabled());
  EXPECT_TRUE(viewer.revert_button()->isVisibleTo(&viewer));

  // What a bound control does on the announcement: read the key again.
  QString width_seen_by_control;
  // The handler looks the document up by name while the signal is being emitted. The manager must
  // therefore hold the new document before it announces it; in the opposite order the handler
  // would read 1280 instead of 800.
  QObject::connect(&manager_, &ConfigurationManager::configuration_file_loaded, &someone,
                   [&](const QString& name) {
                     if (name == PIPELINE)
                       width_seen_by_control = pipeline()->get("source", "width");
                   });
  viewer.editor()->setText("[source]\nwidth = 800\nheight = 600\n");
  viewer.edit_button()->click();

  EXPECT_EQ(width_seen_by_control, "800");
  EXPECT_EQ(pipeline()->get("source", "height"), "600");
  // The edited text has no [sink], so its absence shows that applying replaces the whole document
  // and does not merge keys into the old one.
  EXPECT_FALSE(pipeline()->has_section("sink"));
  EXPECT_FALSE(viewer.edit_mode());
  EXPECT_TRUE(viewer.editor()->isReadOnly());
  EXPECT_TRUE(viewer.configs_list()->isEnabled());
  // The editor shows the document as written out again, not the typed text: "width = 800" has
  // become "width=800" and an empty line closes the section.
  EXPECT_EQ(viewer.editor()->text(), "[source]\nwidth=800\nheight=600\n\n");
  EXPECT_EQ(viewer.changes_label()->text(), "Changes: 0");
  // The replaced document keeps its first place; removing and adding it again would put it last.
  EXPECT_EQ(manager_.cached_names(), (QStringList{PIPELINE, RULE, TEMPLATE}));
}

TEST_F(ExpertViewerTest, ApplyTextDocumentKeepsItText) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, RULE);
  viewer.edit_button()->click();
  viewer.editor()->setText("{\"title\": \"Gate\"}");
  viewer.edit_button()->click();
  // Finding the rule among the text documents shows that applying kept its kind; the assertion
  // also guards the dereference below.
  ASSERT_NE(manager_.get_text_configuration(RULE), nullptr);
  EXPECT_EQ(manager_.get_text_configuration(RULE)->data(), "{\"title\": \"Gate\"}");
  EXPECT_EQ(viewer.editor()->text(), "{\"title\": \"Gate\"}");
}

TEST_F(ExpertViewerTest, RevertShowsTheCachedDocumentUnchanged) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, PIPELINE);
  const QString shown = viewer.editor()->text();
  RawConfigParserNotifable* before = pipeline();
  viewer.edit_button()->click();
  viewer.editor()->setText("[source]\nwidth=1\n");
  viewer.revert_button()->click();
  EXPECT_FALSE(viewer.edit_mode());
  EXPECT_EQ(viewer.editor()->text(), shown);
  // The same pointer means that reverting left the cached object in place and did not build a new
  // one from text.
  EXPECT_EQ(pipeline(), before);
  EXPECT_EQ(pipeline()->get("source", "width"), "1280");
}

TEST_F(ExpertViewerTest, TextThatIsNotIniStaysInTheEditor) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, PIPELINE);
  RawConfigParserNotifable* before = pipeline();
  // Created before the apply, so a count of 0 at the end proves that the rejected text was not
  // announced to any listener.
  QSignalSpy loaded(&manager_, &ConfigurationManager::configuration_file_loaded);
  viewer.edit_button()->click();
  // The third line has neither = nor :, which makes the whole text fail to parse although the
  // lines before it are valid.
  const QString broken = "[source]\nwidth = 1\nno delimiter here\n";
  viewer.editor()->setText(broken);
  viewer.edit_button()->click();

  // Edit mode stays on and the text stays as typed, so the user can correct it instead of typing
  // it again.
  EXPECT_TRUE(viewer.edit_mode());
  EXPECT_EQ(viewer.editor()->text(), broken);
  EXPECT_TRUE(viewer.error_label()->isVisibleTo(&viewer));
  EXPECT_FALSE(viewer.error_label()->text().isEmpty());
  EXPECT_EQ(loaded.count(), 0);
  EXPECT_EQ(pipeline(), before);
  EXPECT_EQ(pipeline()->get("source", "width"), "1280");

  viewer.revert_button()->click();
  EXPECT_FALSE(viewer.error_label()->isVisibleTo(&viewer));
}

// A part of the window that fails to take the applied document (a control reading a number
// that is not one, say) must not leave the window half-way: the earlier document comes back
// everywhere, and the user stays in the edited text.
struct FailingPart {
  // Also becomes the suffix of the test name, where googletest accepts letters, digits and
  // underscores.
  const char* name;
  bool fails_on_the_earlier_too;  // it fails again when the earlier document is announced back
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailingPart; failures then print the name instead of raw bytes.
void PrintTo(const FailingPart& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ApplyAllOrNothing : public ExpertViewerTest,
                          public ::testing::WithParamInterface<FailingPart> {};

TEST_P(ApplyAllOrNothing, APartThatFailsLeavesEveryPartWithTheEarlierDocument) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, PIPELINE);
  RawConfigParserNotifable* before = pipeline();
  // The order of the next objects matters. Qt calls slots in connection order, and the failing
  // part is set up between two controls bound to the same key, so a failure can strike when one
  // has the new value and the other has not.
  LineEditActive first(nullptr, &manager_, PIPELINE, "source", "width", "", "Width");
  // Stays false during setup, because the OnEveryDocument case would otherwise throw on the first
  // announcement of 1280.
  bool failing = false;
  QObject part;
  QObject::connect(
      &manager_, &ConfigurationManager::configuration_file_loaded, &part, [&](const QString& name) {
        if (!failing || name != PIPELINE) return;
        // With the flag false this throws for the new width 800 and lets the returning 1280 pass.
        // With the flag true it throws both times, so the restoring announcement must reach the
        // other listeners in spite of a second failure.
        if (GetParam().fails_on_the_earlier_too || pipeline()->get("source", "width") == "800")
          throw ConfigError(ConfigError::Kind::Value, "Not a number: wide");
      });
  LineEditActive last(nullptr, &manager_, PIPELINE, "source", "width", "", "Width");
  // Announces the cached document again so that both controls start from 1280, which the
  // assertions confirm before the failure is switched on.
  manager_.re_notify_on_cached_configuration(PIPELINE);
  ASSERT_EQ(first.line_edit()->text(), "1280");
  ASSERT_EQ(last.line_edit()->text(), "1280");
  failing = true;

  viewer.edit_button()->click();
  viewer.editor()->setText("[source]\nwidth = 800\n");
  viewer.edit_button()->click();
  EXPECT_TRUE(viewer.edit_mode()) << "the user stays in the edited text";
  EXPECT_EQ(viewer.editor()->text(), "[source]\nwidth = 800\n");
  EXPECT_TRUE(viewer.error_label()->isVisibleTo(&viewer));
  EXPECT_TRUE(viewer.error_label()->text().contains("Not a number: wide"))
      << viewer.error_label()->text().toStdString();
  // The earlier object itself must come back, not an equal copy parsed again.
  EXPECT_EQ(pipeline(), before);
  EXPECT_EQ(pipeline()->get("source", "width"), "1280");
  EXPECT_EQ(first.line_edit()->text(), "1280") << "announced back to the earlier document";
  EXPECT_EQ(last.line_edit()->text(), "1280");
  EXPECT_EQ(manager_.cached_names(), (QStringList{PIPELINE, RULE, TEMPLATE}));

  // Once the part copes, the same text goes everywhere.
  failing = false;
  // The viewer is still in edit mode with the same text, so a single click applies it.
  viewer.edit_button()->click();
  EXPECT_FALSE(viewer.edit_mode());
  EXPECT_EQ(pipeline()->get("source", "width"), "800");
  EXPECT_EQ(first.line_edit()->text(), "800");
  EXPECT_EQ(last.line_edit()->text(), "800");
  first.stop();
  last.stop();
}

INSTANTIATE_TEST_SUITE_P(Parts, ApplyAllOrNothing,
                         ::testing::Values(FailingPart{"OnTheNewDocument", false},
                                           FailingPart{"OnEveryDocument", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cached file that breaks the INI rules: the controls get nothing, the expert editor shows its
// text with the parse error, and the user mends it there.
TEST_F(ExpertViewerTest, AFileThatIsNotIniIsShownAsTextAndMendedHere) {
  const QString broken = "etc/ai/deepstream_multi/p1/analytics.ini";
  // The section roi appears twice, which the parser refuses.
  const QString broken_text = "[roi]\ndoor=1\n[roi]\n";
  // Written straight into the local cache directory, since this document must be met as a file and
  // not be loaded from a string as in SetUp.
  ASSERT_TRUE(
      corvexa::test::write_file(manager_.local_cache().absolute(broken), broken_text.toUtf8()));
  ExpertViewerWidget viewer(&manager_);
  LineEditActive door(nullptr, &manager_, broken, "roi", "door", "", "Door");
  // For callers that want an INI document the broken file does not exist, while the viewer lists
  // the same name as text.
  EXPECT_EQ(manager_.get_configuration(broken), nullptr);
  EXPECT_EQ(door.line_edit()->text(), "");
  ASSERT_TRUE(viewer.loaded_configs().contains(broken)) << "listed once it stands in";

  select(viewer, broken);
  EXPECT_EQ(viewer.editor()->text(), broken_text);
  EXPECT_TRUE(viewer.error_label()->isVisibleTo(&viewer));
  EXPECT_TRUE(viewer.error_label()->text().contains("section 'roi' occurs twice"))
      << viewer.error_label()->text().toStdString();
  EXPECT_TRUE(viewer.error_label()->text().contains("only once you applied edited text"));

  struct Step {
    const char* what;
    QString text;
    bool stands_in;      // still held as text afterwards
    QString door_shown;  // what the bound control shows
    bool error_shown;
  };
  // Broken text is accepted here and edit mode ends, unlike for a document that was valid before,
  // where it is refused. In the first step door=2 does not reach the control, because the file is
  // still held as text.
  const Step steps[] = {
      {"still broken: kept as written", "[roi]\ndoor=2\n[roi]\n", true, "", true},
      {"mended: an INI document the controls show", "[roi]\ndoor = 3\n", false, "3", false},
  };
  // The steps share one viewer and one control, so the second starts from the broken text the
  // first applied.
  for (const Step& step : steps) {
    viewer.edit_button()->click();
    viewer.editor()->setText(step.text);
    viewer.edit_button()->click();
    EXPECT_FALSE(viewer.edit_mode()) << step.what;
    EXPECT_EQ(manager_.is_ini_stand_in(broken), step.stands_in) << step.what;
    EXPECT_EQ(door.line_edit()->text(), step.door_shown) << step.what;
    EXPECT_EQ(viewer.error_label()->isVisibleTo(&viewer), step.error_shown) << step.what;
  }
  // Once mended, the file is shown as a written-out INI document; while broken, it was shown
  // exactly as stored.
  EXPECT_EQ(viewer.editor()->text(), "[roi]\ndoor=3\n\n");
  door.stop();
}

TEST_F(ExpertViewerTest, DeletingTheSelectedDocumentClearsTheView) {
  ExpertViewerWidget viewer(&manager_);
  select(viewer, RULE);
  // Editing is under way when the document disappears, so the deletion has to end edit mode as
  // well as empty the view.
  viewer.edit_button()->click();
  manager_.local_file_deleted(RULE);
  EXPECT_EQ(viewer.loaded_configs(), (QStringList{PIPELINE, TEMPLATE}));
  EXPECT_TRUE(viewer.selected_config().isEmpty());
  EXPECT_FALSE(viewer.edit_mode());
  EXPECT_TRUE(viewer.editor()->text().isEmpty());
  // In a QComboBox, -1 means that no entry is current.
  EXPECT_EQ(viewer.configs_list()->currentIndex(), -1);

  // Deleting another document only shortens the list.
  select(viewer, PIPELINE);
  manager_.local_file_deleted(TEMPLATE);
  EXPECT_EQ(viewer.loaded_configs(), (QStringList{PIPELINE}));
  EXPECT_EQ(viewer.selected_config(), PIPELINE);
  EXPECT_FALSE(viewer.editor()->text().isEmpty());
}

}  // namespace
}  // namespace corvexa::config
