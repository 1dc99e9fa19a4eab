// The main area: tabs and detached windows, stopping and closing in order,
// focus by window id, the colour announcement, the coloured tab bar and icons
// that follow the theme.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include "core/resource_names.h"
#include "shell/detachable_tab_widget.h"
#include "shell/detached_window.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/tab_bar.h"
#include "shell/theme.h"
#include "shell/window_openers.h"
#include "support/test_shell_window.h"
#include "widgets/stylable.h"

namespace corvexa::main_area_test {

// What the windows saw, in the order they saw it.
QStringList& events() {
  // One list for the whole process, shared by all windows and tests. The fixture clears it before
  // each test, or entries from the test before would spoil the comparisons.
  static QStringList log;
  return log;
}

// Records every stop() and whether a detached window was still open then.
class RecordingWindow : public shell::MainAreaWindow {
public:
  // Does not call build(); the derived constructors do. Until they run, virtual calls do not reach
  // the derived class, and the id made during build() depends on the class name.
  RecordingWindow(const QJsonObject& config, const QString& icon) : MainAreaWindow(config, icon) {}
  void stop() override {
    ++stops;
    // Finds the main area through the shell, so stop() may only be called while a shell window
    // with a main area exists. The tests that create a window without one never stop it.
    const shell::MainArea* area = shell::find_shell_window()->get_main_area();
    const bool detached_open = !area->tabs()->detachedTabs().isEmpty();
    // Window b gives "b:stop", or "b:stop-detached-open" while any window is detached, whether
    // that is b itself or another.
    events().append(config().value("name").toString() +
                    (detached_open ? ":stop-detached-open" : ":stop"));
  }
  int stops = 0;

protected:
  QWidget* get_main_area_widget() override {
    auto* label = new QLabel(config().value("name").toString());
    // A label takes no focus by default. The full screen test has to put the focus on the content
    // and press a key there.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
  }
};

// The class name without its namespaces goes into the window's id and is compared as text in the
// tests below. Renaming the class or dropping Q_OBJECT changes the id.
class LiveStreamFiltered : public RecordingWindow {
  Q_OBJECT
public:
  LiveStreamFiltered(const QJsonObject& config, const QString& icon = LIVE_ICON)
      : RecordingWindow(config, icon) {
    set_tab_color(LIVE_COLOR);
    build();
  }
};

class ArchiveStreamFiltered : public RecordingWindow {
  Q_OBJECT
public:
  ArchiveStreamFiltered(const QJsonObject& config, const QString& icon = ARCHIVE_ICON)
      : RecordingWindow(config, icon) {
    set_tab_color(ARCHIVE_COLOR);
    build();
  }
};

// A window of no particular kind: no colour.
class HelpWindow : public RecordingWindow {
  Q_OBJECT
public:
  explicit HelpWindow(const QJsonObject& config = {}) : RecordingWindow(config, {}) { build(); }
};

// A window with every part, noting the order in which the base asks for them.
class SystemManagement : public shell::MainAreaWindow {
  Q_OBJECT
public:
  explicit SystemManagement(const QJsonObject& config) : MainAreaWindow(config, SETTINGS_ICON) {
    // Called from the class that overrides the parts, so that the base reaches these overrides.
    // The list of calls is a member and is already constructed when the constructor's body runs.
    build();
  }
  QStringList calls;

protected:
  QWidget* get_main_area_widget() override {
    calls << "main";
    return new QLabel("content");
  }
  QWidget* get_status_bar() override {
    calls << "status";
    return new QLabel("status");
  }
  QWidget* get_right_navigation() override {
    calls << "navigation";
    return new QLabel("navigation");
  }
  double create_unique_id() override {
    calls << "id";
    // Only notes the call and leaves the id to the base, so the window keeps a normal identity.
    return MainAreaWindow::create_unique_id();
  }
};

QJsonObject item(const QString& name) {
  // The name goes into both fields: "a" gives the id dev-a. Windows with different names thus get
  // different configurations.
  return {{"id", "dev-" + name}, {"name", name}, {"type", "pipeline"}, {"stream", "s0"}};
}

// Icons cannot be compared directly, so they are drawn at one fixed size and compared pixel by
// pixel.
QImage icon_image(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

class MainAreaTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The theme belongs to the application and outlives a test. It is set here because one test
    // below switches to the light theme.
    shell::set_app_theme(shell::THEME_DARK);
    events().clear();
    area_ = new shell::MainArea(&shell_);
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.resize(1000, 700);
    shell_.show();
  }

  shell::DetachableTabWidget* tabs() const { return area_->tabs(); }

  template <typename Window = LiveStreamFiltered>
  Window* add(const QString& name, bool closable = true) {
    auto* window = new Window(item(name));
    // Goes through the same call as the real openers, with the window's own icon. The tests rely
    // on the new tab becoming the current one.
    area_->add_widget(window, name, get_stylable_icon(window->icon_base_name()), closable);
    return window;
  }

  void double_click_tab(int index) {
    QTest::mouseDClick(tabs()->tabBar(), Qt::LeftButton, {},
                       tabs()->tabBar()->tabRect(index).center());
  }

  QStringList tab_titles() const {
    QStringList titles;
    for (int index = 0; index < tabs()->count(); ++index) titles << tabs()->tabText(index);
    return titles;
  }

  test::TestShellWindow shell_;
  shell::MainArea* area_ = nullptr;
};

TEST_F(MainAreaTest, DoubleClickDetachesOnlyTabsWithACloseButton) {
  add<HelpWindow>("welcome", false);
  auto* live = add("live");
  ASSERT_FALSE(tabs()->has_close_button(0));
  ASSERT_TRUE(tabs()->has_close_button(1));

  double_click_tab(0);
  EXPECT_EQ(tab_titles(), (QStringList{"welcome", "live"}));
  EXPECT_TRUE(tabs()->detachedTabs().isEmpty());

  // The index is still 1 because the first double click left the tab without a close button in
  // place.
  double_click_tab(1);
  EXPECT_EQ(tab_titles(), QStringList{"welcome"});
  ASSERT_EQ(tabs()->detachedTabs().size(), 1);
  shell::DetachedWindow* detached = tabs()->detachedTabs().first();
  EXPECT_EQ(detached->contentWidget(), live);
  EXPECT_EQ(area_->find_content_widget_parent(live), detached);
  EXPECT_EQ(detached->windowTitle(), "live");
  EXPECT_TRUE(detached->isVisible());
  // QUuid is null for a text it cannot parse, so this shows that the object name is a proper
  // unique id. The tab widget finds the detached window by that name.
  EXPECT_FALSE(QUuid(detached->objectName()).isNull());
  EXPECT_EQ(tabs()->detached_window(detached->objectName()), detached);
  EXPECT_EQ(icon_image(detached->windowIcon()), icon_image(get_stylable_icon(LIVE_ICON)));
  // Detached windows still count as open.
  EXPECT_EQ(area_->get_all_widgets().size(), 2);
  EXPECT_TRUE(area_->is_widget_in_main_area(live->unique_id()));
}

TEST_F(MainAreaTest, ClosingADetachedWindowReattachesItAsTheLastCurrentTab) {
  add("a");
  auto* b = add("b");
  add("c");
  shell::DetachedWindow* detached = tabs()->detachTab(1, QPoint(40, 50));
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->geometry().topLeft(), QPoint(40, 50));
  // Makes "a" current first, so that "b" being current at the end can only come from the
  // reattaching.
  tabs()->setCurrentIndex(0);
  QPointer<shell::DetachedWindow> guard = detached;

  detached->close();
  // Objects released with deleteLater() go away only when the event loop handles it. No loop runs
  // here, so the pending deletions are carried out by hand before the guard is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // "b" left from position 1 but comes back at the end; its old place is not kept.
  EXPECT_EQ(tab_titles(), (QStringList{"a", "c", "b"}));
  EXPECT_EQ(tabs()->currentWidget(), b);
  EXPECT_TRUE(tabs()->detachedTabs().isEmpty());
  EXPECT_EQ(area_->find_content_widget_parent(b), nullptr);
  EXPECT_TRUE(guard.isNull());
  // Closing the detached window only moves the content back, so the content must not have been
  // stopped.
  EXPECT_EQ(b->stops, 0);
  // Back as a tab it may leave again.
  EXPECT_TRUE(tabs()->has_close_button(2));
}

TEST_F(MainAreaTest, ARenamedWindowRetitlesItsTabOrDetachedWindow) {
  add("a");
  auto* dashboard = add("Gate alerts");
  dashboard->set_window_name("Gate and yard alerts");
  EXPECT_EQ(tab_titles(), (QStringList{"a", "Gate and yard alerts"}));

  shell::DetachedWindow* detached = tabs()->detachTab(1, QPoint());
  dashboard->set_window_name("Yard alerts");
  EXPECT_EQ(detached->windowTitle(), "Yard alerts");
  // The tab that comes back has to carry the name given while detached, not the one it had when it
  // left.
  detached->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tab_titles(), (QStringList{"a", "Yard alerts"}));
}

TEST_F(MainAreaTest, AWindowThatClosesItselfWhileDetachedLeavesNoEmptyWindow) {
  auto* live = add("live");
  QPointer<shell::DetachedWindow> detached = tabs()->detachTab(0, QPoint());
  // Closes the content and not the window around it. Nothing is left to reattach, so the detached
  // window has to go as well.
  live->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The second round carries out deletions that were only requested while the first one ran.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(detached.isNull());
  EXPECT_TRUE(tabs()->detachedTabs().isEmpty());
  EXPECT_EQ(tabs()->count(), 0);
}

TEST_F(MainAreaTest, StopAllStopableGoesThroughTabsThenDetachedWindows) {
  add("a");
  add("c");
  add("b");
  // Detaches "c", the middle tab, so tab order and stopping order differ: a and b come first as
  // tabs, then c, although c was added before b.
  tabs()->detachTab(1, QPoint());
  area_->stop_all_stopable();
  EXPECT_EQ(events(),
            (QStringList{"a:stop-detached-open", "b:stop-detached-open", "c:stop-detached-open"}));
  // Stopping is not closing: both tabs are still there.
  EXPECT_EQ(tabs()->count(), 2);
}

TEST_F(MainAreaTest, CloseAllWidgetsReattachesDetachedWindowsFirstThenStopsAndClosesAll) {
  QPointer<RecordingWindow> a = add("a");
  QPointer<RecordingWindow> b = add("b");
  tabs()->detachTab(1, QPoint());
  area_->close_all_widgets();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // No window was stopped while a detached window was still open.
  EXPECT_EQ(events(), (QStringList{"b:stop", "a:stop"}));
  EXPECT_EQ(tabs()->count(), 0);
  EXPECT_TRUE(tabs()->detachedTabs().isEmpty());
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
}

TEST_F(MainAreaTest, TheCloseButtonStopsTheWindowBeforeItIsDestroyed) {
  add("a");
  QPointer<RecordingWindow> b = add("b");
  QObject::connect(b, &QObject::destroyed, [] { events().append("b:destroyed"); });
  // The style decides whether the close button sits on the left or the right of a tab, so it is
  // asked for the side. A fixed side would find no button under some styles.
  QWidget* button = tabs()->tabBar()->tabButton(
      1, QTabBar::ButtonPosition(tabs()->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition,
                                                            nullptr, tabs()->tabBar())));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(events(), (QStringList{"b:stop", "b:destroyed"}));
  EXPECT_EQ(tab_titles(), QStringList{"a"});
}

TEST_F(MainAreaTest, FocusSelectsTheTabOrActivatesTheDetachedWindow) {
  auto* a = add("a");
  auto* b = add("b");
  auto* c = add("c");
  shell::DetachedWindow* detached = tabs()->detachTab(2, QPoint());
  // Minimised so that focusing it has to restore the window as well as activate it.
  detached->showMinimized();

  area_->set_focus_in_main_area(a->unique_id());
  EXPECT_EQ(tabs()->currentWidget(), a);
  area_->set_focus_in_main_area(c->unique_id());
  EXPECT_FALSE(detached->isMinimized());
  // Focusing a detached window leaves the selected tab alone.
  EXPECT_EQ(tabs()->currentWidget(), a);
  EXPECT_TRUE(QTest::qWaitForWindowActive(detached));

  // An id of the right form whose item was never opened. Asking for it must change nothing, so "a"
  // stays current.
  const double unknown = shell::unique_id_candidate(item("z"), "LiveStreamFiltered");
  EXPECT_FALSE(area_->is_widget_in_main_area(unknown));
  area_->set_focus_in_main_area(unknown);
  EXPECT_EQ(tabs()->currentWidget(), a);
  EXPECT_TRUE(area_->is_widget_in_main_area(b->unique_id()));
}

TEST_F(MainAreaTest, CurrentWindowWithAColourIsAnnounced) {
  QSignalSpy spy(area_, &shell::MainArea::main_window_changed);
  add("live");
  add<HelpWindow>("help");
  add<ArchiveStreamFiltered>("archive");
  // Each added tab becomes current, yet three tabs give two announcements, since the help window
  // has no colour. Switching to it later is silent too, and going back to "live" gives the third.
  EXPECT_EQ(spy.size(), 2);
  tabs()->setCurrentIndex(1);
  tabs()->setCurrentIndex(0);
  QStringList colours;
  for (const QList<QVariant>& arguments : spy) colours << arguments.at(0).toString();
  EXPECT_EQ(colours, (QStringList{LIVE_COLOR, ARCHIVE_COLOR, LIVE_COLOR}));
}

TEST_F(MainAreaTest, EachTabIsDrawnInItsWindowsColour) {
  add<ArchiveStreamFiltered>("archive");
  add("live");
  add<HelpWindow>("help");
  tabs()->setCurrentIndex(1);
  auto* bar = static_cast<shell::TabBar*>(tabs()->tabBar());
  const QImage image = bar->grab().toImage();
  // Bottom rows of the tabs: 6 px in the colour for the current tab, 1 px for the others.
  const auto bottom_colour = [&](int index, int rows_up) {
    const QRect rect = bar->tabRect(index);
    return QColor(image.pixel(rect.center().x(), rect.bottom() - rows_up));
  };
  EXPECT_EQ(bottom_colour(1, 0), QColor(LIVE_COLOR));
  // Row 4 lies within the 6 px band of the current tab but above the 1 px line of the others, so
  // this row tells the two apart.
  EXPECT_EQ(bottom_colour(1, 4), QColor(LIVE_COLOR));
  EXPECT_EQ(bottom_colour(0, 0), QColor(ARCHIVE_COLOR));
  EXPECT_NE(bottom_colour(0, 4), QColor(ARCHIVE_COLOR));
  EXPECT_EQ(bottom_colour(2, 0), QColor(DYNAMIC_TABS_DEFAULT_COLOR));
  EXPECT_EQ(bar->proxy_count(), 3);
  bar->grab();
  // Drawing again must reuse what the first drawing created; a count that grows with each repaint
  // would mean a leak.
  EXPECT_EQ(bar->proxy_count(), 3);
}

TEST_F(MainAreaTest, TabAndDetachedIconsFollowTheTheme) {
  shell::set_app_theme(shell::THEME_DARK);
  add("live");
  add<ArchiveStreamFiltered>("archive");
  shell::DetachedWindow* detached = tabs()->detachTab(1, QPoint());
  const QImage dark_live = icon_image(tabs()->tabIcon(0));
  const QImage dark_archive = icon_image(detached->windowIcon());

  shell::set_app_theme(shell::THEME_LIGHT);
  // Read again without adding the tab anew, so the change can only come from the tab widget
  // following the theme.
  const QImage light_live = icon_image(tabs()->tabIcon(0));
  EXPECT_NE(light_live, dark_live);
  EXPECT_EQ(light_live, icon_image(get_stylable_icon(LIVE_ICON)));
  EXPECT_NE(icon_image(detached->windowIcon()), dark_archive);
  EXPECT_EQ(icon_image(detached->windowIcon()), icon_image(get_stylable_icon(ARCHIVE_ICON)));

  // A style name that is no theme of ours changes only the property; the
  // icons still follow it.
  qApp->setProperty(STYLE_PROPERTY, shell::THEME_DARK);
  // Equal to the picture taken at the start, so switching back brings the same icon and not just
  // another one.
  EXPECT_EQ(icon_image(tabs()->tabIcon(0)), dark_live);
}

TEST_F(MainAreaTest, OverviewMenuListsTabsThenDetachedWindows) {
  add("a");
  add("b");
  add("c");
  shell::DetachedWindow* detached = tabs()->detachTab(2, QPoint());
  EXPECT_EQ(tabs()->overview_button()->objectName(), "overview");
  EXPECT_EQ(tabs()->overview_button()->size(), QSize(32, 32));

  std::unique_ptr<QMenu> menu(tabs()->build_overview_menu());
  const QList<QAction*> actions = menu->actions();
  // Five entries for three windows: a, b, a separator, the disabled caption, and the detached c.
  // The caption is an entry of its own, so the detached windows start at position 4.
  ASSERT_EQ(actions.size(), 5);
  EXPECT_EQ(actions[0]->text(), "a");
  EXPECT_EQ(actions[1]->text(), "b");
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), "Detached tabs");
  EXPECT_FALSE(actions[3]->isEnabled());
  EXPECT_EQ(actions[4]->text(), detached->windowTitle());

  actions[0]->trigger();
  EXPECT_EQ(tabs()->currentIndex(), 0);
  detached->showMinimized();
  actions[4]->trigger();
  EXPECT_FALSE(detached->isMinimized());
}

TEST_F(MainAreaTest, F11InADetachedWindowTogglesFullScreenAndBack) {
  auto* live = add("live");
  shell::DetachedWindow* detached = tabs()->detachTab(0, QPoint());
  // Maximised first, because leaving full screen has to bring back the state from before and not
  // simply the normal size.
  detached->showMaximized();
  live->main_widget()->setFocus();
  // The key is pressed in the content and not on the window itself, so F11 has to work from
  // whatever has the focus inside.
  QTest::keyClick(live->main_widget(), Qt::Key_F11);
  EXPECT_TRUE(detached->isFullScreen());
  QTest::keyClick(live->main_widget(), Qt::Key_F11);
  EXPECT_FALSE(detached->isFullScreen());
  EXPECT_TRUE(detached->isMaximized());
}

TEST(MainAreaWindowTest, BuildsSplitterPanesAndKeepsItsIdentity) {
  const QJsonObject config = item("x");
  // Lives on the stack and deletes itself on close, so it must not be closed here.
  LiveStreamFiltered window(config);
  EXPECT_EQ(window.objectName(), "MainAreaWindow");
  EXPECT_TRUE(window.testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(window.window_class(), "LiveStreamFiltered");
  EXPECT_EQ(window.unique_id(), shell::unique_id_candidate(config, "LiveStreamFiltered"));
  EXPECT_EQ(window.tab_color(), LIVE_COLOR);
  EXPECT_EQ(window.property(COLOR_ATTR).toString(), LIVE_COLOR);
  EXPECT_EQ(window.icon_name(), get_stylable_path(LIVE_ICON));
  ASSERT_NE(window.splitter(), nullptr);
  EXPECT_EQ(window.splitter()->objectName(), "splitter");
  EXPECT_EQ(window.splitter()->count(), 1);
  EXPECT_FALSE(window.splitter()->isCollapsible(0));
  EXPECT_EQ(window.status_widget(), nullptr);
  EXPECT_EQ(window.navi_widget(), nullptr);
}

TEST(MainAreaWindowTest, ContentAndStatusShareTheLeftPaneNavigationTheRight) {
  SystemManagement window(item("x"));
  window.resize(800, 400);
  window.show();
  // The parts are asked for from left to right and the id comes last. Each is asked for exactly
  // once; a second call would create a second widget.
  EXPECT_EQ(window.calls, (QStringList{"main", "status", "navigation", "id"}));
  QSplitter* splitter = window.splitter();
  ASSERT_EQ(splitter->count(), 2);
  EXPECT_FALSE(splitter->isCollapsible(0));
  EXPECT_FALSE(splitter->isCollapsible(1));
  EXPECT_EQ(splitter->widget(1), window.navi_widget());
  EXPECT_TRUE(splitter->widget(0)->isAncestorOf(window.main_widget()));
  EXPECT_TRUE(splitter->widget(0)->isAncestorOf(window.status_widget()));
  EXPECT_GT(window.status_widget()->y(), window.main_widget()->y());
  // The content pane takes most of the width.
  EXPECT_GT(splitter->sizes()[0], splitter->sizes()[1]);

  // The content pane takes whatever the navigation leaves, so collapsing
  // shows on the navigation side.
  splitter->setSizes({500, 296});
  // Reads the sizes back, because the splitter may adjust the numbers it was given to the space it
  // has.
  const QList<int> before = splitter->sizes();
  // The navigation must be wider than its minimum, or collapsing would have nothing to take away
  // and the checks below would prove nothing.
  ASSERT_GT(before[1], window.navi_widget()->minimumSizeHint().width());
  window.collapseSplitter(false);
  EXPECT_EQ(splitter->sizes()[1], window.navi_widget()->minimumSizeHint().width());
  EXPECT_GT(splitter->sizes()[0], before[0]);
  // Has to return to the exact sizes from before the collapse, so those must have been remembered
  // by the window.
  window.restoreSplitter();
  EXPECT_EQ(splitter->sizes(), before);
}

}  // namespace corvexa::main_area_test

#include "main_area_test.moc"
