// The pipeline editor's settings tabs over a cache the tests fill: values
// the lists and sliders write when the file lacks them or holds one they do
// not offer, adding and deleting classifiers, choosing inputs, the service
// panel's buttons, and the tabs' own switching and stopping.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QValidator>

#include "config/checkbox_active.h"
#include "config/combobox_active.h"
#include "config/configuration_manager.h"
#include "config/line_edit_active.h"
#include "config/raw_config_parser_notifable.h"
#include "inputs/editor/input_select_widget.h"
#include "inputs/editor/input_small_widget.h"
#include "pipelines/editor/pipeline_default_values_and_rules.h"
#include "pipelines/models/classes_select_widget.h"
#include "pipelines/models/detection_class_small_widget.h"
#include "pipelines/models/model_editor_host.h"
#include "pipelines/tabs/classifier_box.h"
#include "pipelines/tabs/classifier_class_list.h"
#include "pipelines/tabs/pipeline_analytics_tab.h"
#include "pipelines/tabs/pipeline_classifiers_tab.h"
#include "pipelines/tabs/pipeline_detections_tab.h"
#include "pipelines/tabs/pipeline_inputs_tab.h"
#include "pipelines/tabs/pipeline_outputs_tab.h"
#include "pipelines/tabs/pipeline_right_tabs_widget.h"
#include "pipelines/tabs/selected_inputs_list.h"
#include "pipelines/tabs/service_widget_detailed.h"
#include "pipelines/tabs/stream_analytics_item.h"
#include "pipelines/tabs/stream_analytics_list.h"
#include "shell/tab_widget.h"
#include "shell/toggle_switch.h"
#include "support/temp_home.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to stand in the
// global namespace, where QString and QStringList live.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::pipelines {
namespace {

using config::PipelineRightTabs;

const QString PIPELINE = "etc/ai/deepstream_multi/p1/pipeline.ini";
const QString ANALYTICS = "etc/ai/deepstream_multi/p1/analytics.ini";
const QString DETECTOR = "etc/ai/models/detectors/people.ini";
const QString LABELS = "opt/ai/models/people/labels.txt";
const ServicePanelTimings NO_DELAYS{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};

QByteArray stream_file(const QString& name) {
  return QStringLiteral("[DEFAULT]\nenable = 1\nname = %1\ntype = 0\n").arg(name).toUtf8();
}

void click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Keeps the whole attribute map, since the analytics test checks which key names the stream as
// well as its value.
struct RecordingHost : ModelEditorHost {
  void show_left_tab(config::PipelineLeftTabs type, const QVariantMap& attributes) override {
    tabs << qMakePair(type, attributes);
  }
  QList<QPair<config::PipelineLeftTabs, QVariantMap>> tabs;
};

// Service calls that answer at once with what the test set.
struct StandInService {
  api::ServiceStatus status;
  QJsonValue action_answer;
  QString long_answer;
  QStringList calls;

  // The callbacks capture this, so a StandInService must outlive any panel that uses it. Each one
  // logs verb and service before it calls done, and done runs inside the call. The answer is
  // looked up at that moment, so a test can change it between two clicks.
  ServiceOperations operations() {
    ServiceOperations operations;
    operations.status = [this](const QString& service, auto done) {
      calls << "status " + service;
      done(status);
    };
    operations.action_with_output = [this](const QString& service, const QString& action,
                                           auto done) {
      calls << action + " " + service;
      done(action_answer);
    };
    operations.status_long = [this](const QString& service, auto done) {
      calls << "long " + service;
      done(long_answer);
    };
    return operations;
  }
};

class PipelineTabsTest : public ::testing::Test {
protected:
  // The context gets addresses of the fixture's own members. The two reload callbacks only record
  // which one was called, so nothing is fetched and the load menu test can read reloads_.
  PipelineTabsTest() {
    context_.manager = &manager_;
    context_.host = &host_;
    context_.device = manager_.config();
    context_.reload_keeping_changes = [this] { reloads_ << "keep"; };
    context_.reload_discarding_changes = [this] { reloads_ << "discard"; };
  }
  // Runs before the members are destroyed, so stop still finds the manager, host and service
  // alive. tabs_ is null when a test has just reset it.
  ~PipelineTabsTest() override {
    if (tabs_) tabs_->stop();
  }

  void put(const QMap<QString, QByteArray>& files) {
    for (auto it = files.begin(); it != files.end(); ++it)
      ASSERT_TRUE(corvexa::test::write_file(manager_.local_cache().absolute(it.key()), it.value()));
  }
  // The tabs first, then the files announced, as the window does it.
  config::RawConfigParserNotifable* open(const QMap<QString, QByteArray>& files) {
    // Files have to be on disk before anything asks for them, and the tabs have to exist before
    // get_configuration, because they fill themselves from the announcement of a loaded file.
    // Opening in the other order would leave them without it.
    put(files);
    tabs_ = std::make_unique<PipelineRightTabsWidget>(
        context_, nullptr, [this](const QString& service, QWidget* parent) {
          return new ServiceWidgetDetailed(service_.operations(), service, parent, NO_DELAYS);
        });
    auto* pipeline = manager_.get_configuration(PIPELINE);
    manager_.get_configuration(ANALYTICS);
    return pipeline;
  }
  // <absent> keeps a missing key or file apart from a key stored with an empty value, which comes
  // back as an empty string.
  QString value(const QString& name, const QString& section, const QString& key) {
    auto* document = manager_.get_configuration(name);
    return document && document->has_option(section, key) ? document->get(section, key)
                                                          : QStringLiteral("<absent>");
  }
  // Returns the sections in the parser's order. The pipeline document must exist, so call open
  // first.
  QStringList sections_starting(const QString& prefix) {
    QStringList found;
    for (const QString& section : manager_.get_configuration(PIPELINE)->sections())
      if (section.startsWith(prefix)) found << section;
    return found;
  }

  config::ConfigurationManager manager_{QJsonObject{{"id", "dev1"}, {"pipeline", "p1"}},
                                        nullptr,
                                        "multipipeline_v1",
                                        nullptr,
                                        nullptr,
                                        "p1"};
  RecordingHost host_;
  StandInService service_;
  PipelineTabsContext context_;
  QStringList reloads_;
  // Declared last so that it is destroyed first: the tabs use manager_, host_ and service_ through
  // plain pointers. Keep new members that the tabs depend on above it.
  std::unique_ptr<PipelineRightTabsWidget> tabs_;
};

// -- values written on load

TEST_F(PipelineTabsTest, MissingValuesBecomeTheirFallbacksAndStoredOnesStay) {
  struct Row {
    const char* name;
    QByteArray file;
    QStringList expected;  // clock-font-size, interval, rec_segment_time, display-font-size
  };
  // The first row lacks the keys and gets the fallbacks 16, 5, 300 and 11. The second keeps its
  // three stored values, while display-font-size is 11 again because no row stores it.
  const Row rows[] = {
      {"missing", "[pgie]\nenabled = 1\n", {"16", "5", "300", "11"}},
      {"stored",
       "[nvosd]\nclock-font-size = 20\n[pgie]\ninterval = 3\n[recorder]\nrec_segment_time = 600\n",
       {"20", "3", "600", "11"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops the documents loaded for the previous row, so that open reads the new text of the same
    // file names.
    manager_.clear_cached_configs();
    open({{PIPELINE, row.file}, {ANALYTICS, "[property]\nenable = 0\n"}});
    EXPECT_EQ((QStringList{value(PIPELINE, "nvosd", "clock-font-size"),
                           value(PIPELINE, "pgie", "interval"),
                           value(PIPELINE, "recorder", "rec_segment_time"),
                           value(ANALYTICS, "property", "display-font-size")}),
              row.expected);
    // Needed inside the loop, because the destructor stops only the last tabs and open replaces
    // tabs_ by plain assignment. Without it the old tabs would be destroyed without stop.
    tabs_->stop();
    tabs_.reset();
  }
}

TEST_F(PipelineTabsTest, UnofferedStoredValuesShowTheirOwnLabel) {
  struct Row {
    const char* name;
    const char* section;
    const char* key;
    const char* stored;  // nullptr: absent
    QString label;
    QString written;
  };
  // The fps label is 1000000 divided by the stored value, shown as a whole number: 33333 gives
  // 30.0003 and 33000 gives 30.3, so both read 30. The bitrate label divides by 1048576: 3000000
  // gives 2.861 and 2097152 gives 2. An unoffered bitrate stays as stored.
  const Row rows[] = {
      // 33333 is labelled "30" like the offered 33000, which wins and is written.
      {"fps rounded", "streammux", "batched-push-timeout", "33333", "30", "33000"},
      {"fps absent", "streammux", "batched-push-timeout", nullptr, "50000", "20"},
      {"fps offered", "streammux", "batched-push-timeout", "40000", "25", "40000"},
      {"bitrate not offered", "encoder", "bitrate", "3000000", "2.861 Mbps", "3000000"},
      {"bitrate absent", "encoder", "bitrate", nullptr, "2 Mbps", "2097152"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager_.clear_cached_configs();
    QByteArray file = QByteArray("[") + row.section + "]\n";
    if (row.stored) file += QByteArray(row.key) + " = " + row.stored + "\n";
    open({{PIPELINE, file}});
    // The key picks the editor: bitrate is on the Outputs tab, anything else is taken for the fps
    // list of the Inputs tab. A row with another key needs its own branch.
    config::ComboboxActive* list = QString(row.key) == "bitrate"
                                       ? tabs_->outputs_tab()->bitrate_editor()
                                       : tabs_->inputs_tab()->fps_editor();
    EXPECT_EQ(list->combo()->currentText(), row.label);
    EXPECT_EQ(value(PIPELINE, row.section, row.key), row.written);
    tabs_->stop();
    tabs_.reset();
  }
}

TEST_F(PipelineTabsTest, FpsListOffersThirtyFourRatesWithSharedEntries) {
  open({{PIPELINE, "[streammux]\nbatched-push-timeout = 40000\n"}});
  QStringList labels;
  QComboBox* combo = tabs_->inputs_tab()->fps_editor()->combo();
  for (int i = 0; i < combo->count(); ++i) labels << combo->itemText(i);
  EXPECT_EQ(labels.size(), 34);
  // No entry stands between 35 and 37 or between 38 and 40. If both labels of a pair were missing,
  // -1 would be compared with 0 and the check would fail.
  EXPECT_EQ(labels.indexOf("37"), labels.indexOf("35") + 1);
  EXPECT_EQ(labels.indexOf("40"), labels.indexOf("38") + 1);
  EXPECT_FALSE(labels.contains("36"));
}

TEST_F(PipelineTabsTest, NameAcceptsThreeToThirtyTwoCharacters) {
  open({{PIPELINE, "[application]\nuser-given-name = Gate\n"}});
  QLineEdit* name = tabs_->config_tab()->name_editor()->line_edit();
  EXPECT_EQ(name->text(), "Gate");
  EXPECT_EQ(name->placeholderText(), "Min 3 Max 32 characters");
  for (const auto& [text, acceptable] : QList<QPair<QString, bool>>{
           {"ab", false}, {"abc", true}, {QString(32, 'x'), true}, {QString(33, 'x'), false}}) {
    // validate takes the text and the position by non-const reference and may change them, so it
    // needs variables of its own.
    QString copy = text;
    int position = 0;
    EXPECT_EQ(name->validator()->validate(copy, position) == QValidator::Acceptable, acceptable)
        << text.size();
  }
}

// -- classifiers

class ClassifiersTest : public PipelineTabsTest {
protected:
  PipelineClassifiersTab* classifiers() { return tabs_->classifiers_tab(); }
  // A box's number is the one in its sgie section name, not its place in the list; after a
  // deletion the second box can have number 3.
  QList<int> box_numbers() {
    QList<int> numbers;
    for (ClassifierBox* box : classifiers()->boxes()) numbers << box->number();
    return numbers;
  }
  // Numbers run from 1 without gaps. One arg call replaces both %1 marks, so n = 3 gives [sgie3]
  // with @classifiers/c3.ini, the model that the refusal test tries to add again.
  static QByteArray classifier_sections(int count) {
    QByteArray text;
    for (int n = 1; n <= count; ++n)
      text += QStringLiteral("[sgie%1]\nenable = 1\nconfig-file-path = @classifiers/c%1.ini\n")
                  .arg(n)
                  .toUtf8();
    return text;
  }
};

TEST_F(ClassifiersTest, DeletingLeavesAGapThatTheNextAddedClassifierFills) {
  open({{PIPELINE, classifier_sections(3)}});
  ASSERT_EQ(box_numbers(), (QList<int>{1, 2, 3}));
  QSignalSpy notified(&manager_, &config::ConfigurationManager::configuration_changed);
  // Index 1 is the box of sgie2. Only its section goes: sgie3 keeps its number instead of moving
  // down, and the freed 2 is taken by the next add.
  click(classifiers()->boxes().at(1)->delete_button());
  EXPECT_EQ(sections_starting("sgie"), (QStringList{"sgie1", "sgie3"}));
  EXPECT_EQ(box_numbers(), (QList<int>{1, 3}));
  ASSERT_FALSE(notified.isEmpty());
  EXPECT_EQ(notified.last().at(1).toString(), "sgie2");

  EXPECT_EQ(classifiers()->add_classifier(QString("@classifiers/new.ini")), 2);
  EXPECT_EQ(value(PIPELINE, "sgie2", "config-file-path"), "@classifiers/new.ini");
  EXPECT_EQ(box_numbers(), (QList<int>{1, 2, 3}));
  EXPECT_EQ(notified.last().at(1).toString(), "sgie2");
}

TEST_F(ClassifiersTest, AddingDoesNothingWhenFullOrTheModelIsUsed) {
  struct Row {
    const char* name;
    int existing;
    QString model;
  };
  // Three reasons to refuse: sixteen classifiers is the limit, a model may be used by one
  // classifier only, and without a model there is nothing to add. In each row the sections, the
  // boxes and the notifications stay as they were.
  const Row rows[] = {
      {"sixteen classifiers", 16, "@classifiers/new.ini"},
      {"model used by sgie3", 3, "@classifiers/c3.ini"},
      {"no model chosen", 3, QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager_.clear_cached_configs();
    open({{PIPELINE, classifier_sections(row.existing)}});
    const QStringList before = sections_starting("sgie");
    QSignalSpy notified(&manager_, &config::ConfigurationManager::configuration_changed);
    // A null QString in a row stands for no choice and becomes nullopt. isNull is asked, so an
    // empty but non-null text would be passed on as a model.
    const auto reference =
        row.model.isNull() ? std::optional<QString>() : std::optional<QString>(row.model);
    EXPECT_EQ(classifiers()->add_classifier(reference), std::nullopt);
    EXPECT_EQ(sections_starting("sgie"), before);
    EXPECT_EQ(classifiers()->boxes().size(), row.existing);
    EXPECT_TRUE(notified.isEmpty());
    tabs_->stop();
    tabs_.reset();
  }
}

TEST_F(ClassifiersTest, ClassChooserReadsAndStoresIndexesJoinedByColons) {
  // The class tiles come from the labels of the [pgie] model, so both files are needed. They are
  // written once, as each open below writes only the pipeline file.
  put({{DETECTOR, "[property]\nlabelfile-path = /" + LABELS.toUtf8() + "\n"},
       {LABELS, "person\nbag\nface\ncar\nbicycle\n"}});
  struct Row {
    const char* stored;
    QStringList selected;
  };
  const Row rows[] = {{"1:3", {"1", "3"}}, {"-1", {"0", "1", "2", "3", "4"}}, {"", {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    manager_.clear_cached_configs();
    open({{PIPELINE, QByteArray("[pgie]\nenabled = 1\nconfig-file-path = @detectors/people.ini\n"
                                "[sgie1]\nenable = 1\noperate-on-class-ids = ") +
                         row.stored + "\n"}});
    ASSERT_EQ(classifiers()->boxes().size(), 1);
    ClassesSelectWidget* chooser = classifiers()->boxes().at(0)->class_list()->chooser();
    ASSERT_EQ(chooser->tiles().size(), 5);
    EXPECT_EQ(chooser->get_selected_ids_list(), row.selected);
    tabs_->stop();
    tabs_.reset();
  }
  manager_.clear_cached_configs();
  open({{PIPELINE,
         "[pgie]\nconfig-file-path = @detectors/people.ini\n"
         "[sgie1]\noperate-on-class-ids = 3\n"}});
  // This pointer is used across two clicks, which works only while the tab does not rebuild its
  // boxes after its own edits; the last check covers that.
  ClassesSelectWidget* chooser = classifiers()->boxes().at(0)->class_list()->chooser();
  click(chooser->tiles().at(0));
  // Clicking tile 0 with 3 stored gives 0:3, in display order and not in click order. All is
  // stored as the five ids and not as -1.
  EXPECT_EQ(value(PIPELINE, "sgie1", "operate-on-class-ids"), "0:3");
  click(chooser->all_button());
  EXPECT_EQ(value(PIPELINE, "sgie1", "operate-on-class-ids"), "0:1:2:3:4");
  EXPECT_EQ(classifiers()->boxes().size(), 1) << "the tab's own edits do not rebuild it";
}

TEST_F(ClassifiersTest, DetectionOffShowsTheClassifiersAndTheAnalyticsOff) {
  // The window's rules listen before the tabs, as in the window.
  PipelineDefaultValuesAndRules rules(&manager_);
  open({{PIPELINE, "[pgie]\nenabled = 1\n" + classifier_sections(2)},
        {ANALYTICS, "[property]\nenable = 1\n"}});
  ASSERT_EQ(box_numbers(), (QList<int>{1, 2}));
  for (ClassifierBox* box : classifiers()->boxes()) ASSERT_TRUE(box->enable_switch()->is_checked());
  ASSERT_TRUE(tabs_->analytics_tab()->analytics_switch()->is_checked());

  // One click on the detection switch has to reach both other tabs: [pgie] enabled becomes 0, then
  // the rules turn off the classifiers and the analytics. The key is enabled in [pgie] but enable
  // in the sgie sections and [property].
  click(tabs_->detections_tab()->detection_switch()->toggle());
  EXPECT_EQ(value(PIPELINE, "pgie", "enabled"), "0");
  ASSERT_EQ(box_numbers(), (QList<int>{1, 2}));
  for (ClassifierBox* box : classifiers()->boxes())
    EXPECT_FALSE(box->enable_switch()->is_checked());
  EXPECT_FALSE(tabs_->analytics_tab()->analytics_switch()->is_checked());
  EXPECT_EQ(value(ANALYTICS, "property", "enable"), "0");
}

// -- inputs and analytics

TEST_F(PipelineTabsTest, ChosenInputsAreStoredInDisplayOrderAndTheAnalyticsFollow) {
  open({{"etc/ai/streams/stream1", stream_file("Door")},
        {"etc/ai/streams/stream2", stream_file("Yard")},
        {PIPELINE, "[source]\nsources = \n"},
        {ANALYTICS,
         "[property]\nenable = 1\n"
         "[EDITOR_roi-filtering-stream-stream2]\nenable = 1\nroi-a = 1;1;5;1;5;5\n"}});
  SelectedInputsList* list = tabs_->inputs_tab()->selected_inputs();
  EXPECT_TRUE(list->tiles().isEmpty());
  inputs::InputSelectWidget* chooser = list->chooser();
  chooser->reload_ui(&manager_, {});
  ASSERT_EQ(chooser->tiles().size(), 2);
  QSignalSpy notified(&manager_, &config::ConfigurationManager::configuration_changed);
  click(chooser->tiles().at(1));  // stream2 first, then stream1
  click(chooser->tiles().at(0));
  // OK stores the ids in the chooser's order, so clicking stream2 first still gives
  // stream1,stream2.
  click(chooser->ok_button());

  EXPECT_EQ(value(PIPELINE, "source", "sources"), "stream1,stream2");
  EXPECT_EQ(list->shown_ids(), (QStringList{"stream1", "stream2"}));
  for (const inputs::InputSmallWidget* tile : list->tiles()) EXPECT_FALSE(tile->is_selectable());
  // The EDITOR_ section is keyed by stream id, the working section by the zero-based place in
  // sources. stream2 is second in stream1,stream2, so its roi-a lands in roi-filtering-stream-1.
  EXPECT_EQ(value(ANALYTICS, "roi-filtering-stream-1", "roi-a"), "1;1;5;1;5;5");
  bool source_notified = false;
  for (const auto& call : notified)
    source_notified |= call.at(0).toString() == PIPELINE && call.at(1).toString() == "source";
  EXPECT_TRUE(source_notified);

  // The Analytics tab follows the announced `source`, in its order.
  StreamAnalyticsList* streams = tabs_->analytics_tab()->streams();
  ASSERT_EQ(streams->items().size(), 2);
  EXPECT_EQ(streams->items().at(0)->name_label()->text(), "<b>Door</b>");
  EXPECT_EQ(streams->items().at(1)->counts_label()->text(),
            "<b>1 settings will be used</b> <small>1 configured</small>");
  // A click on the item's text, as the operator clicks it: the press lands on
  // the label and must reach the item for its release to open the editor.
  tabs_->show_tab(config::PipelineRightTabs::ANALYTICS);
  // The click below goes through the window handle, so the window has to be shown, exposed and
  // large enough for the label.
  streams->window()->resize(900, 900);
  streams->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(streams->window()));
  ASSERT_TRUE(streams->items().at(1)->name_label()->isVisible());
  QLabel* text = streams->items().at(1)->name_label();
  // mapTo turns the label's centre into window coordinates. Sent to the window, the press is
  // delivered to the topmost widget there, a step that click would bypass.
  QTest::mouseClick(streams->window()->windowHandle(), Qt::LeftButton, {},
                    text->mapTo(streams->window(), text->rect().center()));
  ASSERT_EQ(host_.tabs.size(), 1);
  EXPECT_EQ(host_.tabs.at(0).first, config::PipelineLeftTabs::ANALYTICS);
  EXPECT_EQ(host_.tabs.at(0).second, (QVariantMap{{"stream_name", "stream2"}}));
}

TEST_F(PipelineTabsTest, StoredSourcesShowInTheirOrderAndFollowOtherEditors) {
  // Semicolon and space are accepted as separators when reading, although the chooser writes
  // commas. The stored order is kept: stream2 stays first.
  auto* pipeline = open({{"etc/ai/streams/stream1", stream_file("Door")},
                         {"etc/ai/streams/stream2", stream_file("Yard")},
                         {PIPELINE, "[source]\nsources = stream2; stream1\n"}});
  SelectedInputsList* list = tabs_->inputs_tab()->selected_inputs();
  EXPECT_EQ(list->shown_ids(), (QStringList{"stream2", "stream1"}));
  pipeline->set("source", "sources", "stream1");
  pipeline->notify_changed("source", nullptr);
  EXPECT_EQ(list->shown_ids(), QStringList{"stream1"});
  EXPECT_EQ(tabs_->analytics_tab()->streams()->items().size(), 1);

  // stream1 is the one input left, so its new name has to show in both the Inputs and the
  // Analytics tab without touching the pipeline file.
  auto* yard = manager_.get_configuration("etc/ai/streams/stream1");
  yard->set("DEFAULT", "name", "Front door");
  yard->notify_changed("DEFAULT", nullptr);
  EXPECT_EQ(list->tiles().at(0)->data().input_name, "Front door");
  EXPECT_EQ(tabs_->analytics_tab()->streams()->items().at(0)->name_label()->text(),
            "<b>Front door</b>");
}

// -- the service panel

struct ServiceCase {
  const char* name;
  const char* active;
  const char* enabled;
  QString start_text;
  bool start_enabled;
  bool stop_enabled;
  QString autostart_text;
  bool autostart_enabled;
};

void PrintTo(const ServiceCase& row, std::ostream* out) { *out << row.name; }

class ServicePanelTest : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServicePanelTest, ButtonsFollowTheReportedStates) {
  const ServiceCase& row = GetParam();
  StandInService service;
  service.status = {row.active, row.enabled};
  ServiceWidgetDetailed panel(service.operations(), "ai-deepstream@p1", nullptr, NO_DELAYS);
  // The states are shown a moment after the answer.
  const QString shown = ServiceWidgetDetailed::known_active_state(row.active);
  // First wait until the status has been asked for, then give the event loop a moment to show it.
  // The call list then proves that it was asked for exactly once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.isEmpty(); }, 2000));
  QTest::qWait(10);
  EXPECT_EQ(service.calls, QStringList{"status ai-deepstream@p1"});
  EXPECT_EQ(panel.status_label()->text(), shown);
  EXPECT_FALSE(panel.is_busy());
  EXPECT_EQ(panel.start_button()->text(), row.start_text);
  EXPECT_EQ(panel.start_button()->isEnabled(), row.start_enabled);
  EXPECT_EQ(panel.stop_button()->isEnabled(), row.stop_enabled);
  EXPECT_EQ(panel.autostart_button()->text(), row.autostart_text);
  EXPECT_EQ(panel.autostart_button()->isEnabled(), row.autostart_enabled);
  EXPECT_TRUE(panel.status_button()->isEnabled());
}

// active and activating give Restart with Stop enabled, inactive gives Start alone. reloading and
// an API error leave both disabled, so no action starts from a state the panel does not know.
// static disables the autostart button, as systemd cannot enable such units.
INSTANTIATE_TEST_SUITE_P(States, ServicePanelTest,
                         ::testing::Values(ServiceCase{"active", "active", "enabled", "Restart",
                                                       true, true, "Disable autostart", true},
                                           ServiceCase{"inactive", "inactive", "disabled", "Start",
                                                       true, false, "Set autostart", true},
                                           ServiceCase{"activating", "activating", "enabled",
                                                       "Restart", true, true, "Disable autostart",
                                                       true},
                                           ServiceCase{"unknown", "reloading", "static", "Start",
                                                       false, false, "Set autostart", false},
                                           ServiceCase{"api_error", "api error", "", "Start", false,
                                                       false, "Set autostart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServicePanel, ActionsShowTheAnswerAndAskForTheStatusAgain) {
  StandInService service;
  service.status = {"active", "enabled"};
  service.action_answer = QJsonObject{{"result", "ok"}, {"lines", QJsonArray{"a", "b"}}};
  ServiceWidgetDetailed panel(service.operations(), "ai-deepstream@p1", nullptr, NO_DELAYS);
  // The first status answer is needed before clicking, because the texts and the actions of the
  // buttons follow from it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.start_button()->text() == "Restart"; }, 2000));
  EXPECT_TRUE(panel.output_view()->isHidden());

  click(panel.autostart_button());
  // The service is reported as enabled, so the autostart button disables it and then asks for the
  // status again. mid(1) skips the first status call.
  EXPECT_EQ(service.calls.mid(1),
            (QStringList{"disable ai-deepstream@p1", "status ai-deepstream@p1"}));
  EXPECT_FALSE(panel.output_view()->isHidden());
  // An object is shown as indented JSON. QJsonObject keeps its keys sorted, so lines comes before
  // result although it was given second.
  EXPECT_EQ(panel.output_view()->toPlainText(),
            "{\n  \"lines\": [\n    \"a\",\n    \"b\"\n  ],\n  \"result\": \"ok\"\n}");

  service.action_answer = QJsonArray{"line 1", "line 2"};
  click(panel.start_button());
  // Calls 0 to 2 are status, disable and status, so the restart is call 3. An array of strings is
  // shown as plain lines.
  EXPECT_EQ(service.calls.at(3), "restart ai-deepstream@p1");
  EXPECT_EQ(panel.output_view()->toPlainText(), "line 1\nline 2");

  service.long_answer = "● ai-deepstream@p1.service\n   Active: active";
  click(panel.info_button());
  EXPECT_EQ(service.calls.last(), "long ai-deepstream@p1");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return panel.output_view()->toPlainText() == service.long_answer; }, 2000));
}

// -- the tabs themselves

TEST_F(PipelineTabsTest, TabsAreTaggedShowTabAnnouncesAndStopKeepsOnlyTheFirst) {
  open({{PIPELINE, "[pgie]\nenabled = 1\n"}});
  // The loop checks these six types in tab order; the count of 7 includes one more tab after them.
  const QList<PipelineRightTabs> types{
      PipelineRightTabs::CONFIG,      PipelineRightTabs::INPUTS,    PipelineRightTabs::DETECTIONS,
      PipelineRightTabs::CLASSIFIERS, PipelineRightTabs::ANALYTICS, PipelineRightTabs::OUTPUTS};
  ASSERT_EQ(tabs_->tabs()->count(), 7);
  for (int index = 0; index < types.size(); ++index)
    EXPECT_EQ(tabs_->tabs()->widget(index)->property(config::W_TYPE_ATTR).toInt(),
              static_cast<int>(types.at(index)));
  QSignalSpy shown(tabs_.get(), &PipelineRightPanel::tab_shown);
  tabs_->show_tab(PipelineRightTabs::OUTPUTS);
  EXPECT_EQ(tabs_->tabs()->currentWidget(), tabs_->outputs_tab());
  // Showing the tab that is already current still sends tab_shown, hence two signals.
  tabs_->show_tab(PipelineRightTabs::OUTPUTS);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown.at(0).at(0).value<PipelineRightTabs>(), PipelineRightTabs::OUTPUTS);

  tabs_->stop();
  EXPECT_EQ(tabs_->tabs()->count(), 1);
  EXPECT_EQ(tabs_->tabs()->currentWidget(), tabs_->config_tab());
  // Stopped editors no longer follow the file.
  auto* pipeline = manager_.get_configuration(PIPELINE);
  // The file has no [log] section, so INFO is what the list showed on load. A listener left
  // connected would turn it to ERROR.
  pipeline->set("log", "level", "ERROR");
  pipeline->notify_changed("log", nullptr);
  EXPECT_EQ(tabs_->config_tab()->log_level_editor()->combo()->currentText(), "INFO");
}

TEST_F(PipelineTabsTest, LoadMenuCallsTheWindowsReloads) {
  open({{PIPELINE, "[pgie]\nenabled = 1\n"}});
  const QList<QAction*> actions = tabs_->config_tab()->load_button()->menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions.at(0)->text(), "Refresh configuration files from device - keep your changes");
  EXPECT_EQ(actions.at(1)->text(), "Refresh configuration files from device");
  // Triggered in reverse order, so swapped or doubled connections would show in reloads_.
  actions.at(1)->trigger();
  actions.at(0)->trigger();
  EXPECT_EQ(reloads_, (QStringList{"discard", "keep"}));
  EXPECT_EQ(tabs_->config_tab()->service_panel()->service(), "ai-deepstream@p1");
}

}  // namespace
}  // namespace corvexa::pipelines
