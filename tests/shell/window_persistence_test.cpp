// Restoring saved layouts: windows rebuilt through the window-class registry,
// detached ones with their saved geometry, the main window's geometry and
// current tab, the start-up restore asked for by config_layout.json, and the
// stop at the first entry that cannot be restored.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "core/resource_names.h"
#include "core/settings.h"
#include "shell/detachable_tab_widget.h"
#include "shell/detached_window.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/window_openers.h"
#include "shell/window_persistence.h"
#include "support/temp_home.h"
#include "support/test_shell_window.h"

namespace corvexa::persistence_test {

// Layouts are written to disk as INI files and restored into a real main area, with two stub
// window classes registered in place of the real ones. The order key lists the groups to rebuild,
// each group supplies config, title and detached state, and the main window's state is applied
// after them. Tests compare the resulting tabs, detached windows and geometry with what was
// written. This counter is shared by all stub windows in the process, so PersistenceTest sets it
// to zero before each test.
int& stops() {
  static int count = 0;
  return count;
}

class LayoutWindow : public shell::MainAreaWindow {
public:
  using MainAreaWindow::MainAreaWindow;
  // Called once the object is fully constructed, by the factories and by open_previous_window();
  // an existing splitter means the content is built already.
  void complete() {
    if (!splitter()) build();
  }
  // Counts calls so that a test can tell a window that was stopped from one left alone.
  void stop() override { ++stops(); }

protected:
  QWidget* get_main_area_widget() override { return new QLabel(config().value("name").toString()); }
};

class LiveStreamFiltered : public LayoutWindow {
  Q_OBJECT
public:
  using LayoutWindow::LayoutWindow;
};
class ArchiveStreamFiltered : public LayoutWindow {
  Q_OBJECT
public:
  using LayoutWindow::LayoutWindow;
};

template <typename Window>
void register_as(const char* name) {
  shell::register_window_class(
      name, [](const shell::AppServices&, const QJsonObject& config, const QString& icon) {
        auto* window = new Window(config, icon);
        window->complete();
        return window;
      });
}

QVariantMap device_config(const QString& name) {
  return {{"id", "id-" + name}, {"name", name}, {"type", "stream"}, {"stream", "s0"}};
}

// An unshown widget is enough to get the byte format that restoreGeometry() reads.
QByteArray saved_geometry(const QRect& rect) {
  QWidget probe;
  probe.setGeometry(rect);
  return probe.saveGeometry();
}

const QRect DETACHED_RECT(120, 90, 640, 400);
const QRect MAIN_RECT(30, 40, 1100, 760);

struct GroupEntry {
  QString group;
  QVariant config;  // invalid: the group has no config
  bool detached = false;
};

// Writes a layout the way the layout editor does (QSettings, INI).
void write_layout(const QString& name, const QList<GroupEntry>& groups, int current_index = 0) {
  QSettings layout(shell::WindowPersistence::layout_path(name), QSettings::IniFormat);
  QStringList order;
  for (const GroupEntry& entry : groups) {
    order << entry.group;
    layout.beginGroup(entry.group);
    // The key is left out altogether for an invalid variant, which is how a group without config
    // looks to restore().
    if (entry.config.isValid()) layout.setValue("config", entry.config);
    layout.setValue("icon", "app/styles/resources/qtmodern-dark/icons/" + QString(LIVE_ICON));
    layout.setValue("detached", entry.detached);
    // Gives the part of the tab title before the colon: "app.ui.LiveStreamFiltered-0" becomes
    // "app.ui.LiveStreamFiltered", then "LiveStreamFiltered", then "LiveStream", and the restored
    // tab reads "LiveStream: cam-1".
    layout.setValue("niceName", shell::WindowPersistence::window_class_of_group(entry.group)
                                    .section('.', -1)
                                    .remove("Filtered"));
    if (entry.detached) {
      layout.setValue("geometry", saved_geometry(DETACHED_RECT));
      layout.setValue("maximized", false);
      layout.setValue("location", DETACHED_RECT.topLeft());
    }
    layout.endGroup();
  }
  // Written outside the groups. An empty list gives an empty string, which is the layout without
  // windows that one test restores.
  layout.setValue("order", order.join(';'));
  layout.beginGroup("main_window");
  layout.setValue("geometry", saved_geometry(MAIN_RECT));
  layout.setValue("currentIndex", current_index);
  layout.setValue("maximized", false);
  layout.endGroup();
  // Flushes to disk so that other readers, including the digest, see the complete file.
  layout.sync();
  ASSERT_EQ(layout.status(), QSettings::NoError);
}

QByteArray file_digest(const QString& path) {
  return QCryptographicHash::hash(test::read_file(path), QCryptographicHash::Sha256);
}

class PersistenceTest : public ::testing::Test {
protected:
  void SetUp() override {
    stops() = 0;
    register_as<LiveStreamFiltered>(shell::LIVE_WINDOW_CLASS);
    register_as<ArchiveStreamFiltered>(shell::ARCHIVE_WINDOW_CLASS);
    area_ = new shell::MainArea(&shell_);
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }

  // Lists docked tabs only; detached windows have to be checked through detachedTabs().
  QStringList tab_titles() const {
    QStringList titles;
    for (int index = 0; index < area_->tabs()->count(); ++index)
      titles << area_->tabs()->tabText(index);
    return titles;
  }

  // A window that was open before the restore.
  void open_previous_window() {
    auto* previous =
        new ArchiveStreamFiltered(QJsonObject::fromVariantMap(device_config("old")), ARCHIVE_ICON);
    previous->complete();
    area_->add_widget(previous, "old");
  }

  // Four groups but three windows: the second has no config and is skipped, although its class is
  // not registered either. With a config, an unregistered class would stop the restore. The dotted
  // prefix of the first group does not keep its class from being found.
  const QList<GroupEntry> two_windows_{
      {"app.ui.LiveStreamFiltered-0", device_config("cam-1")},
      {"app.ui.settings.WithoutConfig-1", QVariant()},
      {"ArchiveStreamFiltered-2", device_config("cam-2"), true},
      {"LiveStreamFiltered-3", device_config("cam-3")},
  };

  test::TestShellWindow shell_;
  shell::MainArea* area_ = nullptr;
};

TEST_F(PersistenceTest, RestoresWindowsDetachedOnesAndTheMainWindowWithoutWritingTheFile) {
  write_layout("two", two_windows_, 1);
  const QString path = shell::WindowPersistence::layout_path("two");
  // Taken before the restore; the comparison at the end shows that restoring changed no byte of
  // the file.
  const QByteArray digest = file_digest(path);
  open_previous_window();

  shell::WindowPersistence persistence(area_);
  persistence.set_persistance_type("two");
  EXPECT_TRUE(persistence.restore());
  // Objects passed to deleteLater() go only when an event loop handles them, and none runs here,
  // so their deletion is forced before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The old window was stopped and closed.
  EXPECT_EQ(stops(), 1);
  EXPECT_EQ(tab_titles(), (QStringList{"LiveStream: cam-1", "LiveStream: cam-3"}));
  ASSERT_EQ(area_->tabs()->detachedTabs().size(), 1);
  shell::DetachedWindow* detached = area_->tabs()->detachedTabs().first();
  auto* archive = qobject_cast<shell::MainAreaWindow*>(detached->contentWidget());
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->window_class(), "ArchiveStreamFiltered");
  EXPECT_EQ(archive->config().value("name").toString(), "cam-2");
  EXPECT_EQ(detached->windowTitle(), "ArchiveStream: cam-2");
  EXPECT_EQ(detached->geometry(), DETACHED_RECT);
  EXPECT_FALSE(detached->isMaximized());
  // The index counts docked tabs only, so 1 is cam-3 and not the detached cam-2.
  EXPECT_EQ(area_->tabs()->currentIndex(), 1);
  EXPECT_EQ(shell_.geometry(), MAIN_RECT);
  // Restored windows have the ids the openers compute.
  EXPECT_TRUE(area_->is_widget_in_main_area(shell::unique_id_candidate(
      QJsonObject::fromVariantMap(device_config("cam-2")), "ArchiveStreamFiltered")));
  EXPECT_EQ(file_digest(path), digest);
}

struct BrokenCase {
  const char* name;
  QVariant bad_config;
  const char* bad_group;
};

void PrintTo(const BrokenCase& row, std::ostream* out) { *out << row.name; }

class BrokenLayoutTest : public PersistenceTest,
                         public ::testing::WithParamInterface<BrokenCase> {};

// Restoring works entry by entry without undoing: the window before the bad entry stays, the one
// after it is not opened, and restore() reports false.
TEST_P(BrokenLayoutTest, StopsAtTheBadEntry) {
  write_layout("broken",
               {{"LiveStreamFiltered-0", device_config("cam-1")},
                {GetParam().bad_group, GetParam().bad_config},
                {"ArchiveStreamFiltered-2", device_config("cam-2")}},
               1);
  shell::WindowPersistence persistence(area_);
  persistence.set_persistance_type("broken");
  EXPECT_FALSE(persistence.restore());
  EXPECT_EQ(tab_titles(), QStringList{"LiveStream: cam-1"});
  // The main window part comes after the windows and is not reached.
  EXPECT_NE(shell_.geometry(), MAIN_RECT);
}

// The bad entry sits between two good ones: a class that is not registered, a config that is a
// number and not a map, or a record with a list inside, which the live window opener refuses as
// well.
INSTANTIATE_TEST_SUITE_P(
    BrokenLayouts, BrokenLayoutTest,
    ::testing::Values(BrokenCase{"unknown_class", device_config("cam-9"), "app.ui.NoSuchWindow-1"},
                      BrokenCase{"config_not_a_record", QVariant(42), "LiveStreamFiltered-1"},
                      BrokenCase{"config_with_a_list",
                                 QVariantMap{{"name", "cam-9"}, {"tags", QVariantList{1, 2}}},
                                 "LiveStreamFiltered-1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Open windows give way only when the layout has something to put in their place. Neither a file
// that does not exist nor an empty order string may stop or close the old window.
TEST_F(PersistenceTest, AnEmptyOrMissingLayoutLeavesTheOpenWindows) {
  open_previous_window();
  shell::WindowPersistence persistence(area_);
  persistence.set_persistance_type("missing");
  persistence.restore();
  write_layout("empty", {});
  persistence.set_persistance_type("empty");
  persistence.restore();
  EXPECT_EQ(tab_titles(), QStringList{"old"});
  EXPECT_EQ(stops(), 0);
}

struct StartupCase {
  const char* name;
  const char* layout_settings;  // config_layout.json; none: no file
  bool restored;
};

void PrintTo(const StartupCase& row, std::ostream* out) { *out << row.name; }

class StartupRestoreTest : public ::testing::TestWithParam<StartupCase> {};

// Does not use PersistenceTest, because the settings file must be in place before the main area is
// created; here the shell window is made last.
TEST_P(StartupRestoreTest, FollowsConfigLayoutAfterTheDelay) {
  register_as<LiveStreamFiltered>(shell::LIVE_WINDOW_CLASS);
  register_as<ArchiveStreamFiltered>(shell::ARCHIVE_WINDOW_CLASS);
  write_layout("start", {{"LiveStreamFiltered-0", device_config("cam-1")},
                         {"ArchiveStreamFiltered-1", device_config("cam-2"), true}});
  // The layout settings are read once per process; start from none.
  QFile::remove(get_settings_path("config_layout.json"));
  reset_settings_caches();
  if (GetParam().layout_settings) {
    ASSERT_TRUE(
        test::write_file(get_settings_path("config_layout.json"), GetParam().layout_settings));
  }

  test::TestShellWindow shell;
  auto* area = new shell::MainArea(&shell);
  shell.set_main_area(area);
  shell.setCentralWidget(area);
  shell.show();
  // The restore runs from the event loop, so the area is still empty on the next line. The 400 ms
  // wait is eight times this delay and leaves ample room for it.
  area->set_layout_restore_delay(std::chrono::milliseconds(50));
  EXPECT_TRUE(area->get_all_widgets().isEmpty());
  QTest::qWait(400);
  // The total includes the detached window: two windows, one of them docked.
  EXPECT_EQ(area->get_all_widgets().size(), GetParam().restored ? 2 : 0);
  EXPECT_EQ(area->tabs()->detachedTabs().size(), GetParam().restored ? 1 : 0);
}

// Only the first row has both a true load_layout and a layout name. The last one is cut off in the
// middle of "true", and unreadable settings count as no request.
INSTANTIATE_TEST_SUITE_P(
    StartupLayouts, StartupRestoreTest,
    ::testing::Values(StartupCase{"asked", R"({"load_layout": true, "layout": "start"})", true},
                      StartupCase{"not_asked", R"({"load_layout": false, "layout": "start"})",
                                  false},
                      StartupCase{"no_name", R"({"load_layout": true})", false},
                      StartupCase{"no_file", nullptr, false},
                      StartupCase{"not_json", "{\"load_layout\": tr", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutFiles, ListedByNameUpToTheFirstDotAndDeletedWithAReload) {
  const QString folder = get_layouts_dir();
  // Layouts written by other tests in the same process would otherwise appear in the list.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  for (const char* file : {"evening.ini", "morning.ini", "night.v2.ini", "notes.txt"})
    ASSERT_TRUE(test::write_file(folder + "/" + file, "[General]\norder=\n"));
  shell::WindowPersistence persistence;
  EXPECT_EQ(persistence.get_layouts(), (QStringList{"evening", "morning", "night"}));

  QSignalSpy reload(&persistence, &shell::WindowPersistence::reload);
  persistence.delete_layout("morning");
  EXPECT_EQ(reload.size(), 1);
  EXPECT_EQ(persistence.get_layouts(), (QStringList{"evening", "night"}));
  // The file is already gone, so nothing changes and no second reload is sent.
  persistence.delete_layout("morning");
  EXPECT_EQ(reload.size(), 1);
}

// The class ends at the last hyphen: "app.ui.Help-Window-12" loses only "-12", and a name without
// a hyphen is returned whole. The dotted prefix is kept.
TEST(LayoutFiles, GroupNamesGiveTheWindowClass) {
  EXPECT_EQ(shell::WindowPersistence::window_class_of_group("LiveStreamFiltered-0"),
            "LiveStreamFiltered");
  EXPECT_EQ(shell::WindowPersistence::window_class_of_group("app.ui.Help-Window-12"),
            "app.ui.Help-Window");
  EXPECT_EQ(shell::WindowPersistence::window_class_of_group("ImageTool"), "ImageTool");
}

}  // namespace corvexa::persistence_test

#include "window_persistence_test.moc"
