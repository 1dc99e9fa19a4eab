// The event-bus window over a cache the test fills, with stand-in tabs: the
// tabs by mode, what opening loads, what "Save" would send and how a failing
// save ends, and the window class the device tree opens.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "config/configuration_manager.h"
#include "config/logfile_viewer_widget.h"
#include "config/status_messages_widget.h"
#include "core/settings.h"
#include "eventbus/mqtt/mqtt_viewer.h"
#include "eventbus/window/eventbus_header.h"
#include "eventbus/window/eventbus_management_window.h"
#include "eventbus/window/eventbus_window_class.h"
#include "inputs/editor/busy_push_button.h"
#include "shell/detachable_tab_widget.h"
#include "shell/main_area.h"
#include "shell/window_openers.h"
#include "support/temp_home.h"
#include "support/test_shell_window.h"

namespace corvexa::eventbus {
namespace {

using corvexa::test::write_file;
using std::chrono::milliseconds;

const QString RULES = "etc/ai/eventbus/base/alerter/rules/";
const QString CHANNELS = "etc/ai/eventbus/base/notifier_channels.ini";
const QString FAILED = "etc/ai/eventbus/base/notifier_failed.ini";

// The alerts and channels windows as far as this window sees them.
class StandInTab : public QLabel {
  Q_OBJECT
public:
  // The context is copied into the member, so tests can look at it after the window has finished
  // building its tabs.
  StandInTab(const EventbusTabContext& context, QWidget* parent)
      : QLabel(parent), context(context) {}
  // Being invokable makes stop() callable by name through Qt's meta-object system, without the
  // caller knowing this class.
  Q_INVOKABLE void stop() { stopped = true; }
  EventbusTabContext context;
  bool stopped = false;
};

// Both steps are needed: settings are cached, so a changed value is not seen until the caches are
// reset.
void set_expert_mode(bool on) {
  set_settings_ui_value("expert_mode", on);
  reset_settings_caches();
}

// open() builds the window and fill() stands for the finished download, so a test can check the
// state between the two. No network is used: the window gets a null operator object, which the
// failing-save test relies on.
class EventbusWindowTest : public ::testing::Test {
protected:
  EventbusWindowOptions options(bool with_makers = true) {
    EventbusWindowOptions options;
    if (with_makers) {
      options.alerts_tab = [this](const EventbusTabContext& context, QWidget* parent) {
        // The tab is parented to the widget passed in, which deletes it; alerts_ only borrows the
        // pointer and is valid as long as the window is.
        return alerts_ = new StandInTab(context, parent);
      };
      options.channels_tab = [this](const EventbusTabContext& context, QWidget* parent) {
        return channels_ = new StandInTab(context, parent);
      };
    }
    options.busy_minimum = milliseconds(0);
    options.collision_check_delay = milliseconds(0);
    // Records each checked device instead of showing anything, so a test can count the calls.
    options.collisions = [this](QWidget*, const QJsonObject& record) { checked_ << record; };
    // An hour's delay keeps the MQTT viewer idle for the whole test.
    options.mqtt.start_delay = milliseconds(3600000);
    return options;
  }
  void open(bool expert, bool with_makers = true) {
    set_expert_mode(expert);
    // The expert setting matters only while this constructor runs; it is switched off right after,
    // so later tests start in plain mode.
    window_ = std::make_unique<EventbusManagementWindow>(
        record_, nullptr, nullptr, "settings.svg", shell::AppServices{}, options(with_makers));
    set_expert_mode(false);
  }
  // What a finished download would leave in the cache.
  void fill(const QMap<QString, QByteArray>& files) {
    // Files go straight to the cache directory, behind the manager's back; it learns of them from
    // the signal below.
    for (auto it = files.begin(); it != files.end(); ++it)
      ASSERT_TRUE(write_file(manager()->local_cache().absolute(it.key()), it.value()));
    // The spy has to exist before the signal is emitted. The size is checked without waiting, so
    // loading must finish inside the emit call.
    QSignalSpy loaded(window_.get(), &EventbusManagementWindow::configuration_loaded);
    Q_EMIT manager()->local_cache_reloaded("remote");
    ASSERT_EQ(loaded.size(), 1);
  }
  config::ConfigurationManager* manager() const { return window_->manager(); }
  QStringList tab_texts() const {
    QStringList texts;
    for (int i = 0; i < window_->tabs()->count(); ++i) texts << window_->tabs()->tabText(i);
    return texts;
  }

  const QJsonObject record_{{"id", "dev1"}, {"name", "Gate"}, {"type", "eventbus"}};
  StandInTab* alerts_ = nullptr;
  StandInTab* channels_ = nullptr;
  QList<QJsonObject> checked_;
  // Declared last and so destroyed first: the callbacks given to the window capture this fixture
  // and write to the members above.
  std::unique_ptr<EventbusManagementWindow> window_;
};

// One row of the tab table: the two switches and the tab titles they must give, in order.
struct TabsCase {
  const char* name;
  bool expert;
  bool with_makers;
  QStringList texts;
};

// Lets GoogleTest print a failing row by its name; without it the row would be shown as raw bytes.
void PrintTo(const TabsCase& row, std::ostream* out) { *out << row.name; }

class EventbusTabsTest : public EventbusWindowTest,
                         public ::testing::WithParamInterface<TabsCase> {};

TEST_P(EventbusTabsTest, TabsFollowTheModeAndTheMakersAndNoneCloses) {
  const TabsCase& c = GetParam();
  open(c.expert, c.with_makers);
  EXPECT_EQ(tab_texts(), c.texts);
  EXPECT_FALSE(window_->tabs()->tabsClosable());
  // A button on the right side would be a close button. Checking each tab covers one added by hand
  // even when tabsClosable() is false.
  for (int i = 0; i < window_->tabs()->count(); ++i)
    EXPECT_EQ(window_->tabs()->tabBar()->tabButton(i, QTabBar::RightSide), nullptr) << i;
  // The viewer exists exactly in expert mode; in plain mode the accessor gives null, so callers
  // must check it.
  EXPECT_EQ(window_->mqtt_viewer() != nullptr, c.expert);
  if (c.expert) {
    EXPECT_EQ(window_->logs()->log_prefixes(), QStringList{"eventbus"});
  }
}

// The lambda makes the row name part of the test name, so names must be unique and hold only
// letters, digits and underscores. The last row shows that plain mode without makers is a window
// with no tabs, not an error.
INSTANTIATE_TEST_SUITE_P(
    Modes, EventbusTabsTest,
    ::testing::Values(
        TabsCase{"plain", false, true, {"Situation analysis", "Notification channels"}},
        TabsCase{"expert",
                 true,
                 true,
                 {"Situation analysis", "Notification channels", "Expert", "Journal", "Logs viewer",
                  "MQTT viewer"}},
        TabsCase{"expert_without_makers",
                 true,
                 false,
                 {"Expert", "Journal", "Logs viewer", "MQTT viewer"}},
        TabsCase{"plain_without_makers", false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventbusWindowTest, OpeningBlursUntilTheCacheIsInThenOpensRulesAndNotifierFiles) {
  open(false);
  // Only open() has run so far, so the window must still be covered; the same indicator is checked
  // again after fill().
  EXPECT_TRUE(window_->working_indicator_shown());
  EXPECT_EQ(window_->header()->name_label()->text(), "<h3>Gate</h3>");
  EXPECT_EQ(window_->header()->save_button()->objectName(), "apply_save");
  EXPECT_EQ(window_->tab_color(), "#AD3335");
  ASSERT_NE(alerts_, nullptr);
  // The tab shares the window's own manager, so its edits and the window's save work on the same
  // cache.
  EXPECT_EQ(alerts_->context.manager, manager());
  EXPECT_EQ(alerts_->context.device, record_);
  EXPECT_EQ(manager()->config_tool(), "eventbus_v1");

  // The stream file is there to be ignored: it lies in the cache directory, but opening must not
  // load it as an event-bus document.
  fill({{RULES + "b.json", "{}"},
        {RULES + "a.json", "{}"},
        {RULES + "a.beg", "Begin"},
        {CHANNELS, "[email_1]\nenabled = 1\n"},
        {"etc/ai/streams/stream1", "[DEFAULT]\nname = Door\n"}});
  EXPECT_FALSE(window_->working_indicator_shown());
  // The full list shows both sides: the stream file is absent, while FAILED is present although
  // the test wrote no such file.
  EXPECT_EQ(manager()->cached_names(),
            (QStringList{RULES + "a.beg", RULES + "a.json", RULES + "b.json", CHANNELS, FAILED}));
  EXPECT_NE(manager()->get_text_configuration(RULES + "a.json"), nullptr);
  EXPECT_EQ(manager()->get_configuration(CHANNELS)->get("email_1", "enabled"), "1");
  // The collision check runs from a timer even with a delay of zero, so it needs the event loop
  // and a polling check.
  QTRY_COMPARE(checked_.size(), 1);
  EXPECT_EQ(checked_.first(), record_);
}

TEST_F(EventbusWindowTest, TheDownloadAsksForTheRuleNotifierPipelineStreamAndModelFiles) {
  // The order is part of the check, and the patterns are passed on as they stand, so a path added
  // to the download has to be added here too.
  EXPECT_EQ(EventbusManagementWindow::downloaded_paths(),
            (QStringList{"etc/ai/eventbus/base/alerter/rules", "etc/ai/eventbus/base/",
                         "etc/ai/deepstream_multi/**/*.ini", "etc/ai/streams", "etc/ai/models",
                         "opt/ai/models/**/*.txt"}));
}

TEST_F(EventbusWindowTest, SaveSendsEveryRuleFileAndBothNotifierFilesButNoDeletedRule) {
  open(false);
  fill({{RULES + "a.json", "{}"}, {RULES + "a.end", "End"}, {RULES + "b.json", "{}"}});
  // Marks the rule at the manager directly, without going through a rule store.
  manager()->local_file_deleted(RULES + "b.json");
  // Of three rule files, the deleted b.json drops out and the other two come in name order. Both
  // notifier files follow even though the test wrote neither.
  EXPECT_EQ(window_->upload_names(),
            (QStringList{RULES + "a.end", RULES + "a.json", CHANNELS, FAILED}));
}

TEST_F(EventbusWindowTest, ASaveThatCannotStartIsJournaledAndFreesTheButton) {
  open(true);  // the journal is an expert tab
  fill({{RULES + "a.json", "{}"}});
  window_->header()->save_button()->click();
  // No waiting here: with no operator object the save fails at once, and the message is in the
  // journal when click() returns.
  EXPECT_TRUE(window_->journal()->text().contains(
      "There is a problem to send configuration: No operator operations to upload with"))
      << window_->journal()->text().toStdString();
  // A failed start must also end the busy state, or the user could not try again.
  QTRY_VERIFY(!window_->header()->is_busy());
}

// Expert mode is needed because the MQTT viewer checked below does not exist in plain mode.
TEST_F(EventbusWindowTest, StopEndsTheViewerAndTheTabsWork) {
  open(true);
  window_->stop();
  EXPECT_TRUE(alerts_->stopped);
  EXPECT_TRUE(channels_->stopped);
  EXPECT_FALSE(window_->mqtt_viewer()->topic_listener()->is_connected());
  window_->stop();  // a second time does nothing
}

TEST(EventbusWindowClassTest, TheDeviceTreeItemOpensOneWindowUnderTheDevicesName) {
  // Registration has to come first, since open_settings_window() is given only the device record
  // and must find the window class by its type.
  register_eventbus_window_class();
  test::TestShellWindow shell;
  auto* area = new shell::MainArea(&shell);
  shell.set_main_area(area);
  shell.setCentralWidget(area);
  shell.show();
  const QJsonObject item{{"id", "dev1"}, {"name", "Gate"}, {"type", "eventbus"}};
  shell::open_settings_window(item);
  // The same device again: the window already open must be used, so the count below stays at one.
  shell::open_settings_window(item);
  ASSERT_EQ(area->get_all_widgets().size(), 1);
  shell::MainAreaWindow* window = area->get_all_widgets().first();
  EXPECT_NE(qobject_cast<EventbusManagementWindow*>(window), nullptr);
  EXPECT_EQ(window->window_class(), shell::EVENTBUS_WINDOW_CLASS);
  // The tab title is the device's name and type joined by a dash.
  EXPECT_EQ(area->tabs()->tabText(0), "Gate - eventbus");
  // Ends the window's work while the shell and its main area still exist; both go when the test
  // returns.
  window->stop();
}

}  // namespace
}  // namespace corvexa::eventbus

#include "eventbus_window_test.moc"
