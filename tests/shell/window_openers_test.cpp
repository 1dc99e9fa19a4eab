// Opening windows from tree items: one window per (item, window class), the
// titles and icons of each kind, the settings that pick another window,
// failures that leave the main area as it was, the image tool's picture
// announcement and the warning lines about editors on the same device.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "core/resource_names.h"
#include "core/settings.h"
#include "shell/detachable_tab_widget.h"
#include "shell/detached_window.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/theme.h"
#include "shell/window_openers.h"
#include "support/test_shell_window.h"
#include "widgets/stylable.h"

namespace corvexa::openers_test {

// Stub windows take the place of the real ones, and the openers reach them through the
// window-class registry by name. The fixture attaches a fresh main area to a shell window,
// registers the stubs and calls an opener; the tests then read tabs, titles, icons and ids back.
// The openers take no window argument, so an attached shell window must exist before a call can
// have an effect. Settings and registrations are shared by the whole process, which is why the
// set-up renews them before each fixture test.
class ItemWindow : public shell::MainAreaWindow {
public:
  using MainAreaWindow::MainAreaWindow;
  // Builds the content only while there is no splitter, so it does nothing for stubs whose
  // constructor has already called build(). The factory can therefore call it on every stub.
  void complete() {
    if (!splitter()) build();
  }

protected:
  // metaObject() gives the derived stub's name only once that stub's own constructor is running,
  // so build() must not be called from ItemWindow's constructor.
  QWidget* get_main_area_widget() override { return new QLabel(metaObject()->className()); }
};

// One small window per class name the openers use; each needs its own
// Q_OBJECT so that its class name is the registered one. The factory builds
// them once they are complete.
class LiveStreamFiltered : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class ArchiveStreamFiltered : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class GrafanaWindow : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class TamperingWindow : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class PipelineManagement : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class SystemManagement : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class InputsManagement : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};
class EventbusManagementWindow : public ItemWindow {
  Q_OBJECT
public:
  using ItemWindow::ItemWindow;
};

// Single-instance windows name themselves and pick their icon.
class HelpWindow : public ItemWindow {
  Q_OBJECT
public:
  HelpWindow(const QJsonObject& config, const QString&)
      : ItemWindow(config, "help_FILL0_wght300_GRAD0_opsz48.svg") {
    set_window_name("Help");
    build();
  }
};
class ImageTool : public ItemWindow {
  Q_OBJECT
public:
  ImageTool(const QJsonObject& config, const QString&) : ItemWindow(config, IMAGE_TOOL_ICON) {
    set_window_name("Image tool");
    build();
  }
};
class AlertsDashboardMainWidget : public ItemWindow {
  Q_OBJECT
public:
  AlertsDashboardMainWidget(const QJsonObject& config, const QString&)
      : ItemWindow(config, ALERT_DASHBOARD_ICON) {
    set_window_name(config.value("d_name").toString());
    set_tab_color(DASHBOARDS_COLOR);
    build();
  }

protected:
  // Takes the id from the dashboard's identity instead of the whole config. d_name is outside that
  // identity and d_instance is inside it: "Renamed" still finds the open window, while instance
  // "second" does not.
  double create_unique_id() override {
    return shell::unique_id_candidate(shell::alerts_dashboard_identity(config()), window_class());
  }
};

// Puts a factory for Window under the given name. It calls complete() on the finished object, when
// virtual calls reach Window's own overrides. The services argument is unused because the stubs
// need none.
template <typename Window>
void register_as(const char* name) {
  shell::register_window_class(
      name, [](const shell::AppServices&, const QJsonObject& config, const QString& icon) {
        auto* window = new Window(config, icon);
        window->complete();
        return window;
      });
}

// InventoryManagementWindow is deliberately never registered here.
void register_test_windows() {
  // Registering a name again replaces the earlier factory. The fixture runs this list before each
  // test, so the throwing factory that one failure case puts under TamperingWindow is gone before
  // the next case.
  register_as<LiveStreamFiltered>(shell::LIVE_WINDOW_CLASS);
  register_as<ArchiveStreamFiltered>(shell::ARCHIVE_WINDOW_CLASS);
  register_as<GrafanaWindow>(shell::GRAFANA_WINDOW_CLASS);
  register_as<TamperingWindow>(shell::TAMPERING_WINDOW_CLASS);
  register_as<PipelineManagement>(shell::PIPELINE_WINDOW_CLASS);
  register_as<SystemManagement>(shell::SYSTEM_WINDOW_CLASS);
  register_as<InputsManagement>(shell::INPUTS_WINDOW_CLASS);
  register_as<EventbusManagementWindow>(shell::EVENTBUS_WINDOW_CLASS);
  register_as<HelpWindow>(shell::HELP_WINDOW_CLASS);
  register_as<ImageTool>(shell::IMAGE_TOOL_WINDOW_CLASS);
  register_as<AlertsDashboardMainWidget>(shell::ALERTS_DASHBOARD_WINDOW_CLASS);
}

// Builds a tree record with neither a stream nor a pipeline key. Types that need one get it
// through with(); the failure cases use the bare record to show that its absence is refused.
QJsonObject device_item(const QString& type, const QString& device = "cam-1") {
  return {{"id", "id-" + device},
          {"name", device},
          {"type", type},
          {"ip", "10.0.0.5"},
          {"user_role", "operator"}};
}

// Takes the record by value, so the shared constants stay as they are. insert() overwrites an
// existing key: a new d_name replaces "Yard alerts".
QJsonObject with(QJsonObject record, const QString& key, const QJsonValue& value) {
  record.insert(key, value);
  return record;
}

// QIcon has no equality operator, so icons are compared by their pixels, rendered at one fixed
// size.
QImage icon_image(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

class OpenersTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Settings tests below change must not leak into the next case when all
    // cases share one process.
    QFile::remove(get_settings_path("config_ui.json"));
    // Has to follow the file removal: cached settings would otherwise still carry the values an
    // earlier test set.
    reset_settings_caches();
    shell::set_app_theme(shell::THEME_DARK);
    register_test_windows();
    // The shell window owns the main area as its Qt parent, so area_ is a plain pointer that needs
    // no delete and is valid as long as shell_ lives.
    area_ = new shell::MainArea(&shell_);
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }

  shell::DetachableTabWidget* tabs() const { return area_->tabs(); }
  // Counts docked and detached windows alike: after the only tab is detached, tabs()->count() is 0
  // while this still gives 1.
  int window_count() const { return int(area_->get_all_widgets().size()); }

  test::TestShellWindow shell_;
  shell::MainArea* area_ = nullptr;
};

// One row of the open table. The name becomes part of the test name, so it must be unique and use
// only letters, digits and underscores.
struct OpenCase {
  const char* name;
  std::function<void()> open;
  const char* window_class;
  const char* title;
  const char* icon;  // the tab's icon base name
};

const QJsonObject LIVE_ITEM = with(device_item("stream"), "stream", "entrance");
const QJsonObject PIPELINE_ITEM = with(device_item("pipeline"), "pipeline", "people");
const QJsonObject DASHBOARD_ITEM{
    {"d_type", "alerts"}, {"d_instance", "default"}, {"d_name", "Yard alerts"}};

void PrintTo(const OpenCase& row, std::ostream* out) { *out << row.name; }

class OpenTableTest : public OpenersTest, public ::testing::WithParamInterface<OpenCase> {};

// Opens the row's window next to an unrelated one, moves the focus away and opens the same thing
// again. The second call must find the window by its id and make it current.
TEST_P(OpenTableTest, OpensOneWindowWithItsTitleAndIconAndFocusesItAfterwards) {
  const OpenCase& c = GetParam();
  // This config differs from the one open_help_window() uses, so in the help row the opener still
  // creates a second HelpWindow and the count of 2 holds there too.
  auto* other = new HelpWindow({{"other", true}}, {});
  area_->add_widget(other, "other");

  c.open();
  ASSERT_EQ(window_count(), 2);
  auto* window = area_->get_all_widgets().last();
  EXPECT_EQ(window->window_class(), c.window_class);
  EXPECT_EQ(tabs()->tabText(1), c.title);
  EXPECT_EQ(tabs()->currentIndex(), 1);
  const QImage icon = icon_image(tabs()->tabIcon(1));
  // Two null images compare equal, so without this check a tab with no icon could match an
  // expected icon that failed to load.
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon, icon_image(get_stylable_icon(c.icon)));

  // Leaves the new tab first; if it were still current, the last check would pass without the
  // opener doing anything.
  tabs()->setCurrentIndex(0);
  c.open();
  EXPECT_EQ(window_count(), 2);
  EXPECT_EQ(tabs()->currentWidget(), window);
}

INSTANTIATE_TEST_SUITE_P(
    Openers, OpenTableTest,
    ::testing::Values(
        OpenCase{"live", [] { shell::open_live_window(LIVE_ITEM); }, "LiveStreamFiltered",
                 "cam-1 entrance - live", LIVE_ICON},
        OpenCase{"live_from_device_tree", [] { shell::open_live_window(PIPELINE_ITEM); },
                 "LiveStreamFiltered", "cam-1 people - live", LIVE_ICON},
        OpenCase{"archive_stream", [] { shell::open_archive_window(LIVE_ITEM); },
                 "ArchiveStreamFiltered", "cam-1 entrance - archive", ARCHIVE_ICON},
        OpenCase{"archive_pipeline", [] { shell::open_archive_window(PIPELINE_ITEM); },
                 "ArchiveStreamFiltered", "cam-1 people - archive", ARCHIVE_ICON},
        OpenCase{"grafana", [] { shell::open_archive_window(device_item("grafana")); },
                 "GrafanaWindow", "cam-1 - grafana", GRAFANA_ICON},
        OpenCase{"tampering", [] { shell::open_archive_window(device_item("tampering")); },
                 "TamperingWindow", "cam-1 - tampering", TAMPERING_ICON},
        OpenCase{"pipeline_settings", [] { shell::open_settings_window(PIPELINE_ITEM); },
                 "PipelineManagement", "cam-1 people - settings", SETTINGS_ICON},
        OpenCase{"system", [] { shell::open_settings_window(device_item("system")); },
                 "SystemManagement", "cam-1 - settings", SETTINGS_ICON},
        OpenCase{"streams", [] { shell::open_settings_window(device_item("streams")); },
                 "InputsManagement", "cam-1 - streams", SETTINGS_ICON},
        OpenCase{"eventbus", [] { shell::open_settings_window(device_item("eventbus")); },
                 "EventbusManagementWindow", "cam-1 - eventbus", SETTINGS_ICON},
        OpenCase{"help", [] { shell::open_help_window(); }, "HelpWindow", "Help",
                 "help_FILL0_wght300_GRAD0_opsz48.svg"},
        OpenCase{"image_tool", [] { shell::open_image_tool(); }, "ImageTool", "Image tool",
                 IMAGE_TOOL_ICON},
        OpenCase{"alerts_dashboard", [] { shell::open_alerts_dashboard(DASHBOARD_ITEM); },
                 "AlertsDashboardMainWidget", "Yard alerts", ALERT_DASHBOARD_ICON}),
    [](const auto& info) { return std::string(info.param.name); });

// Detaching takes the tab out of the tab bar but keeps the window in the main area's list. The
// second open finds it there and restores the minimised window; it does not dock it again.
TEST_F(OpenersTest, ADetachedWindowIsBroughtToTheFrontInsteadOfOpenedAgain) {
  shell::open_live_window(LIVE_ITEM);
  shell::DetachedWindow* detached = tabs()->detachTab(0, QPoint());
  detached->showMinimized();
  shell::open_live_window(LIVE_ITEM);
  EXPECT_EQ(window_count(), 1);
  EXPECT_EQ(tabs()->count(), 0);
  EXPECT_EQ(tabs()->detachedTabs().size(), 1);
  EXPECT_FALSE(detached->isMinimized());
}

// An item window's id depends on the record's fields and on the window class. The count goes 1, 2,
// 3 for a live view, an archive and a record with a different key, then stays at 3 when the first
// record comes back rebuilt.
TEST_F(OpenersTest, DifferentClassesOrDifferentRecordsGiveDifferentWindows) {
  // The same pipeline item as a live view and as an archive.
  shell::open_live_window(PIPELINE_ITEM);
  shell::open_archive_window(PIPELINE_ITEM);
  EXPECT_EQ(window_count(), 2);
  // The same pipeline from the live tree (stream key) and the device tree (pipeline key).
  QJsonObject from_live_tree = device_item("pipeline");
  // The value "people" is the same as in PIPELINE_ITEM; only the key that holds it differs, and
  // that alone is enough for a separate window.
  from_live_tree.insert("stream", "people");
  shell::open_live_window(from_live_tree);
  EXPECT_EQ(window_count(), 3);
  // Key order plays no part in the id.
  QJsonObject reordered;
  const QStringList keys = PIPELINE_ITEM.keys();
  for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    reordered.insert(*key, PIPELINE_ITEM.value(*key));
  shell::open_live_window(reordered);
  EXPECT_EQ(window_count(), 3);
  EXPECT_NE(shell::unique_id_candidate(PIPELINE_ITEM, "LiveStreamFiltered"),
            shell::unique_id_candidate(PIPELINE_ITEM, "ArchiveStreamFiltered"));
}

// An open window is found by its id. Were the player setting part of the id or the class, changing
// it would open a second live window for the same item.
TEST_F(OpenersTest, TheAlternativePlayerSettingKeepsTheLiveWindowClassAndItsId) {
  shell::open_live_window(LIVE_ITEM);
  ASSERT_EQ(window_count(), 1);
  const double standard_id = area_->get_all_widgets().first()->unique_id();
  // Switching the player while the window is open finds that window.
  set_settings_ui_value("live_alternative_player", true);
  shell::open_live_window(LIVE_ITEM);
  ASSERT_EQ(window_count(), 1);
  // Closing everything makes the next open create a window with the setting already on, so the
  // checks below are about a new window and not the old one.
  area_->close_all_widgets();
  shell::open_live_window(LIVE_ITEM);
  ASSERT_EQ(window_count(), 1);
  EXPECT_EQ(area_->get_all_widgets().first()->window_class(), "LiveStreamFiltered");
  EXPECT_EQ(area_->get_all_widgets().first()->unique_id(), standard_id);
  EXPECT_EQ(tabs()->tabText(0), "cam-1 entrance - live");
}

// The record yields no address for the external browser. The opener then does nothing; it does not
// fall back to the in-app GrafanaWindow, which would make the count 1.
TEST_F(OpenersTest, GrafanaInTheExternalBrowserWithoutAnAddressOpensNothing) {
  set_settings_ui_value("grafana_use_external_browser", true);
  EXPECT_TRUE(shell::grafana_external_address(device_item("grafana")).isEmpty());
  shell::open_archive_window(device_item("grafana"));
  EXPECT_EQ(window_count(), 0);
}

struct FailureCase {
  const char* name;
  std::function<void()> open;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class OpenFailureTest : public OpenersTest, public ::testing::WithParamInterface<FailureCase> {};

// The help window opened beforehand gives a failed open something to disturb: window, tab and
// title have to survive. An exception must also stay inside the opener, since one that escaped
// would fail the case.
TEST_P(OpenFailureTest, LeavesTheMainAreaUnchanged) {
  shell::open_help_window();
  ASSERT_EQ(window_count(), 1);
  GetParam().open();
  EXPECT_EQ(window_count(), 1);
  EXPECT_EQ(tabs()->count(), 1);
  EXPECT_EQ(tabs()->tabText(0), "Help");
}

// The two unknown types are valid for the other opener: grafana belongs to open_archive_window()
// and system to open_settings_window().
INSTANTIATE_TEST_SUITE_P(
    OpenFailures, OpenFailureTest,
    ::testing::Values(FailureCase{"unregistered_class", [] { shell::open_inventory_window(); }},
                      FailureCase{"item_without_name",
                                  [] {
                                    QJsonObject item = LIVE_ITEM;
                                    item.remove("name");
                                    shell::open_live_window(item);
                                  }},
                      FailureCase{"live_item_without_stream_or_pipeline",
                                  [] { shell::open_live_window(device_item("stream")); }},
                      FailureCase{"pipeline_settings_without_pipeline",
                                  [] { shell::open_settings_window(device_item("pipeline")); }},
                      FailureCase{"unknown_settings_type",
                                  [] { shell::open_settings_window(device_item("grafana")); }},
                      FailureCase{"unknown_viewer_type",
                                  [] { shell::open_archive_window(device_item("system")); }},
                      FailureCase{
                          "item_with_a_list_value",
                          [] {
                            // Name and stream are still present, so the list under "tags" is the
                            // only reason for the refusal.
                            shell::open_live_window(with(LIVE_ITEM, "tags", QJsonArray{1, 2}));
                          }},
                      FailureCase{"factory_that_throws",
                                  [] {
                                    shell::register_window_class(
                                        "TamperingWindow",
                                        [](const shell::AppServices&, const QJsonObject&,
                                           const QString&) -> shell::MainAreaWindow* {
                                          // A lambda that only throws would be deduced as
                                          // returning void, hence the explicit return type above.
                                          throw std::runtime_error("no tampering service");
                                        });
                                    shell::open_archive_window(device_item("tampering"));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses no fixture, so no shell window exists while it runs. The openers must return quietly, and
// the queries must give their empty answers.
TEST(OpenersWithoutMainWindow, NothingHappens) {
  // With the classes registered, the absent shell window is the only reason left for nothing to
  // open.
  register_test_windows();
  EXPECT_EQ(shell::find_shell_window(), nullptr);
  shell::open_live_window(LIVE_ITEM);
  shell::open_help_window();
  EXPECT_FALSE(shell::is_alerts_dashboard_opened(DASHBOARD_ITEM));
  EXPECT_TRUE(
      shell::detection_potential_configuration_collisions(device_item("streams")).isEmpty());
}

// The window opens at once and only the announcement is delayed, so the count is 1 while the spy
// is still empty. A window that is already open gets the next picture announced in the same way.
TEST_F(OpenersTest, ImageToolAnnouncesThePicture100MsLaterOpenBeforeOrNot) {
  QSignalSpy spy(&shell_, &shell::ShellWindow::image_snapshot_taken);
  QElapsedTimer clock;
  clock.start();
  shell::open_image_tool("/tmp/pictures", "a.png");
  EXPECT_EQ(window_count(), 1);
  EXPECT_EQ(spy.size(), 0);
  ASSERT_TRUE(spy.wait(1000));
  // Coarse timers may fire up to 5 % early.
  EXPECT_GE(clock.elapsed(), 95);
  // takeFirst() also empties the spy, so the later takeFirst() returns b.png and not the first
  // picture again.
  EXPECT_EQ(spy.takeFirst(), (QList<QVariant>{"/tmp/pictures", "a.png"}));

  shell::open_image_tool("/tmp/pictures", "b.png");
  EXPECT_EQ(window_count(), 1);
  ASSERT_TRUE(spy.wait(1000));
  EXPECT_EQ(spy.takeFirst(), (QList<QVariant>{"/tmp/pictures", "b.png"}));

  // Without a picture there is nothing to announce.
  shell::open_image_tool("/tmp/pictures");
  shell::open_image_tool();
  // Waits three times the 100 ms delay, long enough for an unwanted announcement to show up.
  EXPECT_FALSE(spy.wait(300));
}

// is_alerts_dashboard_opened() is more than a query: when it finds the dashboard it also makes its
// tab current. The help tab is opened in between so that the change from index 1 to 0 is visible.
TEST_F(OpenersTest, AnOpenDashboardIsReportedAndBroughtToTheFront) {
  EXPECT_FALSE(shell::is_alerts_dashboard_opened(DASHBOARD_ITEM));
  shell::open_alerts_dashboard(DASHBOARD_ITEM);
  shell::open_help_window();
  ASSERT_EQ(tabs()->currentIndex(), 1);
  EXPECT_TRUE(shell::is_alerts_dashboard_opened(DASHBOARD_ITEM));
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_FALSE(shell::is_alerts_dashboard_opened(with(DASHBOARD_ITEM, "d_instance", "second")));
  EXPECT_EQ(window_count(), 2);
  // Renamed while open: still the same dashboard, found and not opened twice.
  const QJsonObject renamed = with(DASHBOARD_ITEM, "d_name", "Renamed");
  // Help is already open, so this only moves the focus off the dashboard.
  shell::open_help_window();
  EXPECT_TRUE(shell::is_alerts_dashboard_opened(renamed));
  shell::open_alerts_dashboard(renamed);
  EXPECT_EQ(window_count(), 2);
}

struct CollisionCase {
  const char* name;
  QJsonObject editor;
  QStringList expected;
};

void PrintTo(const CollisionCase& row, std::ostream* out) { *out << row.name; }

class CollisionTest : public OpenersTest, public ::testing::WithParamInterface<CollisionCase> {};

// Open on cam-1: a pipeline editor, an alerts editor, a streams editor and a
// live view of a pipeline item (which edits nothing); on cam-2: a streams editor.
TEST_P(CollisionTest, ListsEditorsOfTheOtherKindsOnTheSameDevice) {
  // For the streams row, the pipeline and eventbus editors on cam-1 are listed; the streams editor
  // on cam-1 is of the same kind and the one opened last is on cam-2, so both are left out.
  shell::open_settings_window(PIPELINE_ITEM);
  shell::open_settings_window(device_item("eventbus"));
  shell::open_settings_window(device_item("streams"));
  shell::open_live_window(PIPELINE_ITEM);
  shell::open_settings_window(device_item("streams", "cam-2"));
  // A window that failed to open could let a row with an empty expected list pass for the wrong
  // reason.
  ASSERT_EQ(window_count(), 5);
  EXPECT_EQ(shell::detection_potential_configuration_collisions(GetParam().editor),
            GetParam().expected);
}

// The open pipeline editor is for "people", yet the row for "cars" does not list it: editors of
// the same kind are left out even when the pipeline differs. A system editor gets no warnings
// although three editors are open on its device.
INSTANTIATE_TEST_SUITE_P(
    Collisions, CollisionTest,
    ::testing::Values(CollisionCase{"streams_editor",
                                    device_item("streams"),
                                    {"Analytics pipelines editor on cam-1 for people",
                                     "Alerts and notifications editor on cam-1"}},
                      CollisionCase{"pipeline_editor",
                                    with(device_item("pipeline"), "pipeline", "cars"),
                                    {"Alerts and notifications editor on cam-1",
                                     "Video streams editor on cam-1"}},
                      CollisionCase{"eventbus_editor",
                                    device_item("eventbus"),
                                    {"Analytics pipelines editor on cam-1 for people",
                                     "Video streams editor on cam-1"}},
                      CollisionCase{"eventbus_editor_other_device",
                                    device_item("eventbus", "cam-2"),
                                    {"Video streams editor on cam-2"}},
                      CollisionCase{
                          "pipeline_editor_unknown_device", device_item("pipeline", "cam-9"), {}},
                      CollisionCase{"system_editor", device_item("system"), {}},
                      CollisionCase{"empty_record", QJsonObject{}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first check is the control: on cam-1 both open editors are reported. The same kind of editor
// on cam-2 gets an empty list, so the device makes the difference.
TEST_F(OpenersTest, AStreamsEditorOnAnotherDeviceSeesNoCollision) {
  shell::open_settings_window(PIPELINE_ITEM);
  shell::open_settings_window(device_item("eventbus"));
  EXPECT_EQ(shell::detection_potential_configuration_collisions(device_item("streams")).size(), 2);
  EXPECT_TRUE(shell::detection_potential_configuration_collisions(device_item("streams", "cam-2"))
                  .isEmpty());
}

}  // namespace corvexa::openers_test

#include "window_openers_test.moc"
