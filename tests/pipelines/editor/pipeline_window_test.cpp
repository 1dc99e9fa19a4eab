// The pipeline editor window over a cache filled by the test: loading with
// the fixed values and the steps' contents, the Inputs step's checks, steps
// and settings tabs selecting each other, left tabs opened once, reloading,
// the neighbouring editors, and the header's status polling.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "config/checkbox_active.h"
#include "config/combobox_active.h"
#include "config/configuration_manager.h"
#include "config/logfile_viewer_widget.h"
#include "config/raw_config_parser_notifable.h"
#include "config/status_messages_widget.h"
#include "config/visual_group_widget.h"
#include "core/settings.h"
#include "inputs/editor/busy_push_button.h"
#include "pipelines/analytics/analytics_management.h"
#include "pipelines/editor/pipeline_header.h"
#include "pipelines/editor/pipeline_management.h"
#include "pipelines/editor/pipeline_management_editor_widget.h"
#include "pipelines/editor/pipeline_overview_widget.h"
#include "pipelines/editor/pipeline_status_polling.h"
#include "pipelines/editor/pipeline_step_widget.h"
#include "pipelines/editor/pipeline_window_class.h"
#include "pipelines/models/classes_customization_container.h"
#include "pipelines/models/detection_model_editor_widget.h"
#include "pipelines/models/model_editor_host.h"
#include "pipelines/tabs/pipeline_detections_tab.h"
#include "pipelines/tabs/pipeline_outputs_tab.h"
#include "pipelines/tabs/pipeline_right_tabs_widget.h"
#include "shell/tab_widget.h"
#include "shell/toggle_switch.h"
#include "shell/window_openers.h"
#include "support/temp_home.h"

// gtest finds this through the namespace of QString, which is the global one, so it cannot move
// into the namespace below.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::pipelines {
namespace {

using config::PipelineLeftTabs;
using config::PipelineRightTabs;
using corvexa::test::write_file;
using std::chrono::milliseconds;

// The two names below are built from this one, so it has to stay above them: constants of one
// source file are initialized from top to bottom.
const QString FOLDER = "etc/ai/deepstream_multi/entrance/";
const QString PIPELINE = FOLDER + "pipeline.ini";
const QString ANALYTICS = FOLDER + "analytics.ini";

QString stream_name(const QString& id) { return "etc/ai/streams/" + id; }

// The extra lines land in the DEFAULT section because it is the last one opened; each of them must
// end with its own line break.
QByteArray stream_file(const QString& extra) {
  return ("[DEFAULT]\nname = Door\n" + extra).toUtf8();
}

// The settings tabs as far as the window sees them.
class StandInPanel : public PipelineRightPanel {
public:
  using PipelineRightPanel::PipelineRightPanel;
  // Records the request and answers at once with tab_shown, the signal from which the window marks
  // the active step. The list keeps the order of the requests, so a test can compare a whole
  // series of clicks.
  void show_tab(PipelineRightTabs tab) override {
    shown << tab;
    Q_EMIT tab_shown(tab);
  }
  void stop() override { stopped = true; }
  QList<PipelineRightTabs> shown;
  bool stopped = false;
  PipelineTabsContext context;
};

// Times short enough for a test but far enough apart to tell the limits from each other: with a
// poll each 20 ms, about seven fit before the 150 ms minimum and about 25 before the 500 ms
// maximum.
PipelineStatusPollingTimes fast_times() {
  PipelineStatusPollingTimes times;
  times.first_request = milliseconds(3600000);  // the window's own first poll stays out of the way
  times.first_poll = milliseconds(0);
  times.interval = milliseconds(20);
  times.min_refresh = milliseconds(150);
  times.max_refresh = milliseconds(500);
  times.check_busy = milliseconds(2000);
  return times;
}

// Each odd detail serves a check: the semicolon between the inputs, the batch-size that loading
// removes, a bitrate outside the offered list, and no sgie2 section, so the second classifier
// shown is sgie3.
const QByteArray TWO_INPUTS =
    "[application]\nuser-given-name = Entrance\n"
    "[source]\nsources = stream2; stream1\n"
    "[streammux]\nheight = 720\nbatch-size = 2\n"
    "[encoder]\nbitrate = 3000000\n"
    "[pgie]\nenabled = 1\n"
    "[sgie1]\nenable = 1\nconfig-file-path = @classifiers/car_color.v2.ini\n"
    "[sgie3]\nenable = 0\nconfig-file-path = @classifiers/car_make.ini\n";

// Drives a real window without a device: options replaces the dialogs and delays, open builds the
// window, and fill takes the place of the download. Until fill has run the window has no content
// to check.
class PipelineWindowTest : public ::testing::Test {
protected:
  // The callbacks keep a pointer to this fixture and write into its members, so the window must
  // not outlive it. Every delay is 0, which still means a later pass of the event loop and not the
  // same call; that is why many checks wait with QTRY.
  PipelineEditorOptions options(bool with_panel = true) {
    PipelineEditorOptions options;
    if (with_panel)
      options.right_panel = [this](const PipelineTabsContext& context, QWidget* parent) {
        // The panel belongs to its Qt parent. panel_ only borrows it and is valid as long as the
        // window is.
        panel_ = new StandInPanel(parent);
        panel_->context = context;
        return panel_;
      };
    options.status_times = fast_times();
    options.busy_minimum = milliseconds(0);
    options.collision_check_delay = milliseconds(0);
    options.tab_creation_delay = milliseconds(0);
    // Takes the place of the message box: it notes the question as "title|text" and returns the
    // prepared answer, so no dialog waits for a user.
    options.dialogs.question = [this](QWidget*, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
      questions_ << title + "|" + text;
      return answer_;
    };
    options.dialogs.collisions = [this](QWidget*, const QJsonObject&) { ++collision_checks_; };
    options.open_settings_window = [this](const QJsonObject& record) { opened_ << record; };
    return options;
  }
  // Opens the window and fills its cache as a finished download would.
  void open(const QMap<QString, QByteArray>& files, bool with_panel = true) {
    // No communicator is passed, so nothing is downloaded and the content comes from fill alone.
    window_ = std::make_unique<PipelineManagement>(record_, nullptr, "pipeline.svg",
                                                   shell::AppServices{}, options(with_panel));
    fill(files);
  }
  // The window with the settings tabs the application gives it, over two
  // selected inputs.
  void open_with_settings_tabs() {
    // Asks for options without the test's own panel first, then sets the factory of the real tabs;
    // panel_ stays null in these tests.
    PipelineEditorOptions settings = options(false);
    settings.right_panel = make_pipeline_right_tabs;
    window_ = std::make_unique<PipelineManagement>(record_, nullptr, "pipeline.svg",
                                                   shell::AppServices{}, settings);
    fill({{PIPELINE, TWO_INPUTS},
          {stream_name("stream1"), stream_file("enable = 1\ntype = 0\n")},
          {stream_name("stream2"), stream_file("enable = 1\ntype = 0\n")}});
  }
  void fill(const QMap<QString, QByteArray>& files) {
    for (auto it = files.begin(); it != files.end(); ++it)
      ASSERT_TRUE(write_file(manager()->local_cache().absolute(it.key()), it.value()));
    // Emitted after all files are written, because the window reads them in answer to this signal.
    // Calling fill again later acts as the next finished download.
    Q_EMIT manager()->local_cache_reloaded("remote");
  }
  config::ConfigurationManager* manager() const { return window_->manager(); }
  PipelineOverviewWidget* overview() const { return window_->editor()->overview(); }
  PipelineStepWidget* step(PipelineRightTabs tab) const { return overview()->step(tab); }
  // Looks the document up on every call, so a test gets the current one after a reload and not a
  // pointer kept from before.
  config::RawConfigParserNotifable* pipeline() const {
    return manager()->get_configuration(PIPELINE);
  }
  QStringList tab_texts() const {
    QStringList texts;
    for (int i = 0; i < window_->tabs()->count(); ++i) texts << window_->tabs()->tabText(i);
    return texts;
  }
  static void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
  }

  QObject origin_;  // another editor, as far as the window can tell
  StandInPanel* panel_ = nullptr;
  QStringList questions_;
  // The default refuses, so a test that wants a reload to drop edits has to set Yes first.
  QMessageBox::StandardButton answer_ = QMessageBox::No;
  int collision_checks_ = 0;
  QList<QJsonObject> opened_;
  const QJsonObject record_{
      {"id", "dev1"}, {"name", "Gate"}, {"type", "pipeline"}, {"pipeline", "entrance"}};
  // Declared last so that it is destroyed first: its callbacks use the members above.
  std::unique_ptr<PipelineManagement> window_;
};

TEST_F(PipelineWindowTest, LoadingAppliesTheFixedValuesAndFillsTheSteps) {
  open({{PIPELINE, TWO_INPUTS},
        {stream_name("stream1"), stream_file("enable = 1\ntype = 0\n")},
        {stream_name("stream2"), stream_file("enable = 1\ntype = 0\n")}});
  EXPECT_FALSE(window_->working_indicator_shown());
  EXPECT_TRUE(window_->journal()->text().contains("Configuration loaded"));
  // The check is started by a timer even with a delay of 0, so the count has to be waited for.
  QTRY_COMPARE(collision_checks_, 1);

  // The third argument is returned when the option is missing, which makes a missing value
  // readable in a failure and different from an empty one.
  EXPECT_EQ(pipeline()->get("tracker", "tracker-width", "<none>"), "640");
  EXPECT_FALSE(pipeline()->has_option("streammux", "batch-size"));
  EXPECT_EQ(manager()->get_configuration(ANALYTICS)->get("property", "config-file-path", "<none>"),
            "<none>")
      << "the analytics file is opened too, and left as it is";

  EXPECT_EQ(overview()->inputs_count()->text(), "2");
  // The 720 comes from the height in the streammux section of the test file.
  EXPECT_EQ(overview()->inputs_normalized()->text(),
            "All input video streams\nwill be normalized to 720p");
  EXPECT_TRUE(step(PipelineRightTabs::INPUTS)->check_lines().isEmpty());
  EXPECT_EQ(step(PipelineRightTabs::INPUTS)->status(), "");
  EXPECT_TRUE(overview()->detection_switch()->is_checked());
  // There are two switches because the file has two classifier sections. Index 0 is sgie1, which
  // is on, and index 1 is sgie3, which is off.
  ASSERT_EQ(overview()->classifier_switches().size(), 2);
  EXPECT_TRUE(overview()->classifier_switches()[0]->is_checked());
  EXPECT_FALSE(overview()->classifier_switches()[1]->is_checked());
  EXPECT_EQ(overview()->analytics_configured()->text(), "0 settings configured\nat 2 streams");
  // The test file has no tiler section; 1080p is what the step shows without a height of its own.
  EXPECT_EQ(overview()->output_height()->text(), "1080p");
  // A megabit counts 1048576 bits here, so 3000000 / 1048576 gives 2.861.
  EXPECT_EQ(overview()->output_bitrate()->text(), "H265 video output quality\nat 2.861 Mbps");
  // The pipeline's name is taken from user-given-name in the file, while "Gate" from the device
  // record goes to the device label.
  EXPECT_EQ(window_->header()->name_label()->text(), "<h3>Entrance</h3>");
  EXPECT_EQ(window_->header()->device_label()->text(), "<h3>Gate</h3>");
  EXPECT_EQ(tab_texts(), QStringList{"Pipeline editor"});
  EXPECT_EQ(panel_->context.manager, manager());
  EXPECT_EQ(panel_->context.device, record_);
}

TEST_F(PipelineWindowTest, StepsFollowTheirSectionsAndTheDetectionRule) {
  open({{PIPELINE, TWO_INPUTS}});
  // Three values are stored without a notification and then only "source" is announced. The Inputs
  // step reads both the sources and the streammux height, so it shows all its new values; the
  // output height waits for "tiler".
  pipeline()->set("source", "sources", "stream1");
  pipeline()->set("tiler", "height", "720");
  pipeline()->set("streammux", "height", "480");
  // The origin is an object the window does not know, so the change counts as one made elsewhere.
  Q_EMIT manager()->configuration_changed(PIPELINE, "source", &origin_);
  EXPECT_EQ(overview()->inputs_count()->text(), "1");
  EXPECT_TRUE(overview()->inputs_normalized()->text().endsWith("480p"));
  // The analytics counts follow once the notifications of the change are over.
  EXPECT_TRUE(QTest::qWaitFor([this] {
    return overview()->analytics_configured()->text() == "0 settings configured\nat 1 streams";
  })) << overview()->analytics_configured()->text().toStdString();
  EXPECT_EQ(overview()->output_height()->text(), "1080p") << "tiler was not announced";
  Q_EMIT manager()->configuration_changed(PIPELINE, "tiler", &origin_);
  EXPECT_EQ(overview()->output_height()->text(), "720p");

  // Detection off turns the classifiers off, and the Classifiers step shows it.
  overview()->detection_switch()->toggle()->click();
  // One click runs through the whole chain: the switch stores enabled = 0, its notification
  // triggers the rule, the rule sets sgie1 to 0, and that second notification updates the
  // Classifiers step.
  EXPECT_EQ(pipeline()->get("pgie", "enabled", "<none>"), "0");
  EXPECT_EQ(pipeline()->get("sgie1", "enable", "<none>"), "0");
  // A classifier that is turned off keeps its section, so its switch stays and only changes its
  // state.
  ASSERT_EQ(overview()->classifier_switches().size(), 2);
  EXPECT_FALSE(overview()->classifier_switches()[0]->is_checked());
}

struct InputCheckCase {
  // Becomes part of the test's name, so it has to be unique and may hold only letters, digits and
  // underscores.
  const char* name;
  QByteArray sources;
  QByteArray stream1;
  QStringList lines;
  QString status;
};

// Prints the row by its name; without this gtest would fall back to the bytes of the struct,
// pointers included.
void PrintTo(const InputCheckCase& row, std::ostream* out) { *out << row.name; }

class InputsStepChecks : public PipelineWindowTest,
                         public ::testing::WithParamInterface<InputCheckCase> {};

TEST_P(InputsStepChecks, ShowsWarningsAndErrorsWithTheirStatus) {
  const InputCheckCase& row = GetParam();
  open({{PIPELINE, "[source]\nsources = " + row.sources + "\n"},
        {stream_name("stream1"), stream_file(row.stream1)}});
  EXPECT_EQ(step(PipelineRightTabs::INPUTS)->check_lines(), row.lines);
  EXPECT_EQ(step(PipelineRightTabs::INPUTS)->status(), row.status);
}

// Warnings are listed before errors, each kind under its own heading, and one error is enough to
// make the status "error": the disabled stream without a type has both kinds. In the last row the
// stream file exists, but it is not selected and so it is not checked.
INSTANTIATE_TEST_SUITE_P(
    Rows, InputsStepChecks,
    ::testing::Values(
        InputCheckCase{"Fine", "stream1", "enable = 1\ntype = 4\nuri = rtsp://cam/1\n", {}, ""},
        InputCheckCase{"RtspWithoutUri",
                       "stream1",
                       "enable = 1\ntype = 4\n",
                       {"Errors", "stream1 - uri not defined"},
                       "error"},
        InputCheckCase{"Disabled",
                       "stream1",
                       "enable = 0\ntype = 0\n",
                       {"Warnings", "stream1 not enabled"},
                       "warning"},
        InputCheckCase{
            "DisabledAndWithoutType",
            "stream1",
            "enable = 0\n",
            {"Warnings", "stream1 not enabled", "Errors", "stream1 - input_type not defined"},
            "error"},
        InputCheckCase{"NoInputs",
                       "",
                       "enable = 1\ntype = 0\n",
                       {"Warnings", "No inputs selected"},
                       "warning"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipelineWindowTest, StepsAndSettingsTabsSelectEachOther) {
  open({{PIPELINE, TWO_INPUTS}});
  // Three ways lead to a settings tab: a click on the step itself, the step's configuration
  // button, and a click on the header, which stands for the Config tab.
  click(step(PipelineRightTabs::OUTPUTS));
  step(PipelineRightTabs::CLASSIFIERS)->config_button()->click();
  click(window_->header());
  EXPECT_EQ(panel_->shown,
            (QList<PipelineRightTabs>{PipelineRightTabs::OUTPUTS, PipelineRightTabs::CLASSIFIERS,
                                      PipelineRightTabs::CONFIG}));
  EXPECT_FALSE(step(PipelineRightTabs::CLASSIFIERS)->is_active()) << "Config marks no step";

  // Here the panel speaks first, as when the user picks a tab: the step follows the signal, and
  // the step marked before loses its mark.
  Q_EMIT panel_->tab_shown(PipelineRightTabs::INPUTS);
  EXPECT_TRUE(step(PipelineRightTabs::INPUTS)->is_active());
  EXPECT_FALSE(step(PipelineRightTabs::OUTPUTS)->is_active());
  window_->show_right_tab(PipelineRightTabs::ANALYTICS);
  EXPECT_TRUE(step(PipelineRightTabs::ANALYTICS)->is_active());
  EXPECT_FALSE(step(PipelineRightTabs::INPUTS)->is_active());
}

// The window with the settings tabs the application gives it: a step shows
// its tab, an edit in a tab reaches the steps, a stream's analytics item
// opens that stream's analytics editor.
TEST_F(PipelineWindowTest, WithTheSettingsTabsTheStepsAndTabsWorkTogether) {
  open_with_settings_tabs();
  auto* tabs = qobject_cast<PipelineRightTabsWidget*>(window_->editor()->right_panel());
  ASSERT_NE(tabs, nullptr);

  click(step(PipelineRightTabs::OUTPUTS));
  EXPECT_EQ(tabs->tabs()->currentWidget(), tabs->page(PipelineRightTabs::OUTPUTS));
  EXPECT_TRUE(step(PipelineRightTabs::OUTPUTS)->is_active());
  QComboBox* bitrate = tabs->outputs_tab()->bitrate_editor()->combo();
  // Picks an entry as a user would. "5 Mbps" stands for 5 * 1048576 = 5242880, and the overview
  // writes the same value with three decimals as 5.000.
  bitrate->setCurrentIndex(bitrate->findText("5 Mbps"));
  EXPECT_EQ(pipeline()->get("encoder", "bitrate"), "5242880");
  EXPECT_TRUE(overview()->output_bitrate()->text().endsWith("at 5.000 Mbps"))
      << overview()->output_bitrate()->text().toStdString();

  // The rule does not depend on which switch was used: this one is in the settings tab, not in the
  // overview, and it still turns the classifier off.
  tabs->detections_tab()->detection_switch()->toggle()->click();
  EXPECT_EQ(pipeline()->get("pgie", "enabled"), "0");
  EXPECT_EQ(pipeline()->get("sgie1", "enable"), "0") << "no detection, no classifiers";

  // The tab is made later from the event loop, so its title has to be waited for.
  window_->show_left_tab(PipelineLeftTabs::ANALYTICS, {{"stream_name", "stream2"}});
  QTRY_VERIFY(tab_texts().contains("Analytics on stream2"));
  window_->stop();
}

// Texts of the steps that their step does not show whole: cut at the side,
// or wrapped onto more lines than the label was given room for.
QStringList clipped_step_texts(PipelineOverviewWidget* overview) {
  QStringList clipped;
  // Goes through all descendants, since the texts sit at different depths of the steps. Plain
  // labels and checkboxes are measured, other widgets are skipped.
  for (QWidget* text : overview->findChildren<QWidget*>()) {
    auto* label = qobject_cast<QLabel*>(text);
    if (!label && !qobject_cast<config::CheckboxActive*>(text)) continue;
    // Asks about visibility relative to the overview, so texts that a step hides on purpose are
    // not measured.
    if (!text->isVisibleTo(overview)) continue;
    // A checkbox keeps its text in an inner label, so the name for the report is read from there.
    const QString name = label ? label->text() : text->findChild<QLabel*>()->text();
    const bool wraps = label && label->wordWrap();
    // A text on one line is cut when its widget is narrower than its smallest useful width.
    if (!wraps && text->width() < text->minimumSizeHint().width()) clipped << name;
    // For a wrapped text the width is given and the height decides: a label that needs 40 pixels
    // at its current width but has only 30 loses its last line and is listed.
    if (wraps && text->height() < text->heightForWidth(text->width())) clipped << name;
  }
  return clipped;
}

TEST_F(PipelineWindowTest, StepTextsAreShownWholeBesideTheSettingsTabs) {
  open_with_settings_tabs();
  // The editor's share of a console window on a 1600-pixel screen.
  window_->resize(1100, 800);
  // Widgets get their final sizes when the window is shown, so nothing can be measured before it
  // is exposed and the waiting layout events have run.
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QCoreApplication::processEvents();
  EXPECT_EQ(clipped_step_texts(overview()), QStringList{});
  window_->stop();
}

TEST_F(PipelineWindowTest, WithoutSettingsTabsTheOverviewStillWorks) {
  open({{PIPELINE, TWO_INPUTS}}, false);
  EXPECT_EQ(window_->editor()->right_panel(), nullptr);
  // No panel exists to answer with tab_shown, so the step has to become active from the click
  // alone.
  click(step(PipelineRightTabs::DETECTIONS));
  EXPECT_TRUE(step(PipelineRightTabs::DETECTIONS)->is_active());
  EXPECT_EQ(overview()->inputs_count()->text(), "2");
  window_->stop();
}

TEST_F(PipelineWindowTest, ALeftTabIsCreatedOnceThenSelected) {
  open({{PIPELINE, TWO_INPUTS}, {stream_name("stream1"), stream_file("enable = 1\ntype = 0\n")}});
  const QVariantMap stream1{{"stream_name", "stream1"}};
  // Two requests before the tab exists still make one tab.
  window_->show_left_tab(PipelineLeftTabs::ANALYTICS, stream1);
  window_->show_left_tab(PipelineLeftTabs::ANALYTICS, stream1);
  QTRY_COMPARE(window_->tabs()->count(), 2);
  // The first of the two requests has made its tab by now; the short wait lets a wrong second one
  // appear before the titles are compared.
  QTest::qWait(20);
  EXPECT_EQ(tab_texts(), (QStringList{"Pipeline editor", "Analytics on stream1"}));
  auto* analytics = qobject_cast<AnalyticsManagement*>(window_->tabs()->widget(1));
  ASSERT_NE(analytics, nullptr);
  EXPECT_EQ(analytics->stream_id(), "stream1");
  EXPECT_EQ(window_->tabs()->currentIndex(), 1);

  // Goes back to the first tab, so that the index of 1 below can only come from the new request.
  window_->tabs()->setCurrentIndex(0);
  window_->show_left_tab(PipelineLeftTabs::ANALYTICS, stream1);
  EXPECT_EQ(window_->tabs()->currentIndex(), 1) << "selected at once, not made again";
  window_->show_left_tab(PipelineLeftTabs::INPUTS, {});
  QTest::qWait(20);
  EXPECT_EQ(window_->tabs()->count(), 2) << "other types make nothing";

  // The first tab has no close button. The signal is then emitted by hand to show that the window
  // also refuses the request itself, while the same signal closes the analytics tab.
  EXPECT_EQ(window_->tabs()->tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
  Q_EMIT window_->tabs()->tabCloseRequested(0);
  EXPECT_EQ(window_->tabs()->count(), 2) << "the pipeline editor tab stays";
  Q_EMIT window_->tabs()->tabCloseRequested(1);
  EXPECT_EQ(tab_texts(), QStringList{"Pipeline editor"});
}

// A model tile's editor request makes a tab named after the model; customising
// the common model there opens the copy's tab, and the detector uses it.
TEST_F(PipelineWindowTest, ModelEditorTabsOpenAndCustomizingOpensTheCopy) {
  // The model file names its labels by an absolute path, and the cache holds that file under the
  // same path without the leading slash. The two labels are the two tiles counted in the copy.
  open({{PIPELINE, "[pgie]\nenabled = 1\nconfig-file-path = @detectors/people.ini\n"},
        {"etc/ai/models/detectors/people.ini",
         "[property]\nlabelfile-path = /opt/ai/models/people/labels.txt\n"},
        {"opt/ai/models/people/labels.txt", "person\nbag\n"}});
  // The "@" marks a common model, read from the models folder. The copy has the same name without
  // it and lies in the pipeline's own folder.
  const QVariantMap common{{MODEL_NAME_ATTR, "@detectors/people.ini"}};
  window_->show_left_tab(PipelineLeftTabs::DETECTION_MODEL, common);
  QTRY_COMPARE(window_->tabs()->count(), 2);
  // The title is the file name without its folder and extension.
  EXPECT_EQ(tab_texts(), (QStringList{"Pipeline editor", "people"}));
  auto* editor = qobject_cast<DetectionModelEditorWidget*>(window_->tabs()->widget(1));
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->is_editable());
  ASSERT_NE(editor->customize_button(), nullptr);

  editor->customize_button()->click();
  QTRY_COMPARE(window_->tabs()->count(), 3);
  auto* copy = qobject_cast<DetectionModelEditorWidget*>(window_->tabs()->currentWidget());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->is_editable());
  EXPECT_EQ(copy->classes()->tiles().size(), 2);
  // Customizing also changes the pipeline: the detector now names the copy, so the common file
  // stays as it was.
  EXPECT_EQ(pipeline()->get("pgie", "config-file-path"), "detectors/people.ini");
  EXPECT_NE(manager()->get_configuration(FOLDER + "detectors/people.ini"), nullptr)
      << "the copy is a cached document of the pipeline, saved with it";

  // The two tabs share the title, so they are told apart by the model name with its "@"; this
  // request must find tab 1 and not the copy at index 2.
  window_->show_left_tab(PipelineLeftTabs::DETECTION_MODEL, common);
  EXPECT_EQ(window_->tabs()->currentIndex(), 1) << "the common model's tab is selected again";
  window_->stop();
}

TEST_F(PipelineWindowTest, ReloadingAsksBeforeDroppingEditsAndClosesTheLaterTabs) {
  open({{PIPELINE, TWO_INPUTS}});
  window_->show_left_tab(PipelineLeftTabs::ANALYTICS, {{"stream_name", "stream1"}});
  QTRY_COMPARE(window_->tabs()->count(), 2);
  // An unsaved edit is what makes the reload ask; the answer No has to leave both the edit and the
  // open tabs as they are.
  pipeline()->set("application", "user-given-name", "Edited");

  window_->reload_configuration(false);  // answered No
  EXPECT_EQ(questions_,
            QStringList{"Reload confirmation|Your current changes will be lost, are you sure?"});
  EXPECT_EQ(pipeline()->get("application", "user-given-name"), "Edited");
  EXPECT_EQ(window_->tabs()->count(), 2);

  window_->reload_configuration(true);  // keeping the edits asks nothing
  EXPECT_EQ(questions_.size(), 1);
  // The file written here says "Entrance" again, yet the edit survives, because this reload was
  // asked to keep the edited document.
  fill({{PIPELINE, TWO_INPUTS}});
  EXPECT_EQ(pipeline()->get("application", "user-given-name"), "Edited");

  answer_ = QMessageBox::Yes;
  window_->reload_configuration(false);
  // The later tab closes as soon as the answer is Yes, before any new content arrives, and the
  // working indicator stays until fill reports the end of the download.
  EXPECT_EQ(window_->tabs()->count(), 1);
  EXPECT_TRUE(window_->working_indicator_shown());
  fill({{PIPELINE, TWO_INPUTS}});
  EXPECT_EQ(pipeline()->get("application", "user-given-name"), "Entrance");
  EXPECT_EQ(window_->header()->name_label()->text(), "<h3>Entrance</h3>");
}

TEST_F(PipelineWindowTest, TheBoxesOpenTheDevicesOtherEditors) {
  open({{PIPELINE, TWO_INPUTS}});
  QTest::mouseDClick(overview()->streams_box(), Qt::LeftButton);
  QTest::mouseDClick(overview()->alerts_box(), Qt::LeftButton);
  ASSERT_EQ(opened_.size(), 2);
  // The other editors get the same device record with nothing but the type replaced, so the
  // comparison covers the whole record.
  QJsonObject expected = record_;
  expected["type"] = "streams";
  EXPECT_EQ(opened_[0], expected);
  expected["type"] = "eventbus";
  EXPECT_EQ(opened_[1], expected);
}

TEST_F(PipelineWindowTest, ExpertModeAddsTheJournalTheExpertEditorAndTheLogs) {
  // Has to be set before the window is built, and the cached settings dropped, because the extra
  // tabs are chosen during construction.
  set_settings_ui_value("expert_mode", true);
  reset_settings_caches();
  open({{PIPELINE, TWO_INPUTS}});
  // Set back before the first check, so that a failed ASSERT cannot leave expert mode on for the
  // tests that follow.
  set_settings_ui_value("expert_mode", false);
  reset_settings_caches();
  EXPECT_EQ(tab_texts(),
            (QStringList{"Pipeline editor", "Journal", "Expert editor", "Logs viewer"}));
  ASSERT_NE(window_->logs(), nullptr);
  EXPECT_EQ(window_->logs()->log_prefixes(),
            (QStringList{"deepstream/entrance", "backend/rec-pipelines/entrance"}));
  // The four tabs are fixed parts of the window, so none of them may offer a close button.
  for (int i = 0; i < window_->tabs()->count(); ++i)
    EXPECT_EQ(window_->tabs()->tabBar()->tabButton(i, QTabBar::RightSide), nullptr) << i;
}

TEST_F(PipelineWindowTest, TheRegisteredClassOpensWithoutSettingsTabs) {
  // Fills the shell's registry, so it has to come before create_window. The window is then built
  // by class name, the way the shell does it, and has no settings panel because the registration
  // supplies none.
  register_pipeline_window_class();
  ASSERT_TRUE(shell::has_window_class(shell::PIPELINE_WINDOW_CLASS));
  std::unique_ptr<shell::MainAreaWindow> window(
      shell::create_window(shell::AppServices{}, shell::PIPELINE_WINDOW_CLASS, record_, "p.svg"));
  auto* editor = qobject_cast<PipelineManagement*>(window.get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->window_class(), "PipelineManagement");
  EXPECT_EQ(editor->editor()->right_panel(), nullptr);
  EXPECT_EQ(editor->unique_id(), shell::unique_id_candidate(record_, "PipelineManagement"));
  // The service name ends in the pipeline's id from the record, the same name the restart request
  // uses.
  EXPECT_EQ(editor->service_name(), "ai-deepstream@entrance");
  window->stop();
}

// -- status polling

// Answers every poll with the next of its statuses (the last one repeats).
struct ScriptedStatus {
  QStringList statuses;
  int asked = 0;
  // The returned function points back to this object and counts in it, so the object must be
  // declared before the polling or header that uses it.
  PipelineStatusPolling::StatusQuery query() {
    return [this](std::function<void(const QString&)> answer) {
      // The answer is given inside the call. With "starting" and "running" the index goes 0, 1, 1
      // and so on, since it stops at the last entry; an empty list would give an empty status.
      answer(statuses.value(std::min<int>(asked++, statuses.size() - 1)));
    };
  }
};

struct PollingCase {
  const char* name;
  QStringList statuses;
  // True when the run should end between the minimum and the maximum, false when only the maximum
  // ends it.
  bool stops_before_max;
};

void PrintTo(const PollingCase& row, std::ostream* out) { *out << row.name; }

class StatusPolling : public ::testing::TestWithParam<PollingCase> {};

TEST_P(StatusPolling, StopsAtTheFirstRunningPollAfterTheMinimumOrAtTheMaximum) {
  const PollingCase& row = GetParam();
  ScriptedStatus device{row.statuses};
  const PipelineStatusPollingTimes times = fast_times();
  PipelineStatusPolling polling(times, device.query());
  QSignalSpy finished(&polling, &PipelineStatusPolling::finished);
  QElapsedTimer clock;
  clock.start();
  polling.request();
  ASSERT_TRUE(finished.wait(5000));
  const auto elapsed = milliseconds(clock.elapsed());
  // A device that is running from the first poll is still asked until the minimum has passed, so
  // every row takes longer than 150 ms.
  EXPECT_GT(elapsed, times.min_refresh) << "running before the minimum does not stop the run";
  if (row.stops_before_max)
    EXPECT_LT(elapsed, times.max_refresh);
  else
    EXPECT_GE(elapsed, times.max_refresh);
  EXPECT_EQ(polling.last_status(), row.statuses.last());
  EXPECT_FALSE(polling.is_running());
  const int asked = device.asked;
  // Three intervals, 60 ms, leave room for further polls to show up if the timer were still
  // active.
  QTest::qWait(3 * times.interval.count());
  EXPECT_EQ(device.asked, asked) << "no poll after the run ended";
}

// In the second row "running" comes with the third poll, after about 40 ms, so the run goes on to
// the minimum. The last row shows that the comparison respects case: "Running" does not count, and
// the run lasts to the maximum of 500 ms.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusPolling,
    ::testing::Values(PollingCase{"RunningAtOnce", {"running"}, true},
                      PollingCase{"StartingThenRunning", {"starting", "starting", "running"}, true},
                      PollingCase{"NeverRunning", {"starting"}, false},
                      PollingCase{"RunningInOtherCase", {"Running"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PipelineHeaderStatus, CheckStatusShowsTheAnswersAndEndsBusyOnRunning) {
  ScriptedStatus device{{"starting", "running"}};
  PipelineStatusPollingTimes times = fast_times();
  PipelineHeader header(QJsonObject{{"id", "dev1"}, {"pipeline", "entrance"}}, nullptr, times,
                        milliseconds(0), device.query());
  // The record given here has no name, so the header falls back to "unknown".
  EXPECT_EQ(header.device_label()->text(), "<h3>unknown</h3>");
  EXPECT_EQ(header.pipeline_id_label()->text(), "entrance");
  header.check_status_button()->click();
  // The buttons are blocked right after the click, before the device has reported that it is
  // running.
  EXPECT_TRUE(header.is_busy());
  EXPECT_FALSE(header.save_button()->isEnabled());
  QTRY_COMPARE(header.status_label()->text(), QString("running"));
  QTRY_VERIFY(!header.is_busy());
  // Waited for separately, because busy ends with the answer "running" while polling goes on until
  // its minimum time has passed.
  QTRY_VERIFY(!header.polling()->is_running());
  header.stop();
}

TEST(PipelineHeaderStatus, TheFirstRequestFollowsTheBuild) {
  ScriptedStatus device{{"stopped"}};
  PipelineStatusPollingTimes times = fast_times();
  // Replaces the hour from fast_times, because this test is about the request the header makes on
  // its own.
  times.first_request = milliseconds(30);
  PipelineHeader header(QJsonObject{{"id", "dev1"}, {"name", "Gate"}}, nullptr, times,
                        milliseconds(0), device.query());
  // Nothing is asked inside the constructor; the first question comes from a timer once the event
  // loop runs.
  EXPECT_EQ(device.asked, 0);
  QTRY_COMPARE(header.status_label()->text(), QString("stopped"));
  EXPECT_FALSE(header.is_busy()) << "only Check status makes the buttons busy";
  header.stop();
}

}  // namespace
}  // namespace corvexa::pipelines
