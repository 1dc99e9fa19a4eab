// The left navigation and its coloured tabs, the plain icon tabs of the right
// navigations, and the right-side navigation bases.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "core/resource_names.h"
#include "shell/colored_tab_widget.h"
#include "shell/horizontal_tab_bar.h"
#include "shell/left_navigation.h"
#include "shell/right_navigation.h"
#include "shell/right_tabs_widget.h"
#include "shell/tab_widget.h"
#include "shell/theme.h"
#include "support/test_shell_window.h"

namespace corvexa::shell {
namespace {

// Drives the left, plain and right-side tab navigations through their public calls and reads back
// the resulting Qt state. The left tests share this fixture, whose pages take the indexes 0 live,
// 1 archive and 2 settings from the order they are added in. The right-side tests derive from the
// real bases and log each overridden hook, so the build order can be compared as a plain list. The
// theme is application-wide and outlives a test, so tests that compare themed results set it
// first.
struct Navigation {
  LeftNavigation navigation;
  QWidget* live = new QLabel("live");
  QWidget* archive = new QLabel("archive");
  QWidget* settings = new QLabel("settings");
  Navigation() {
    navigation.add_tab(live, "Realtime", LIVE_ICON, LIVE_COLOR);
    navigation.add_tab(archive, "Historical data", ARCHIVE_ICON, ARCHIVE_COLOR);
    navigation.add_tab(settings, "Device management", SETTINGS_ICON, SETTINGS_COLOR);
    // GRAFANA_COLOR gets no tab of its own here; the alias makes it lead to the archive page.
    navigation.add_colour_alias(GRAFANA_COLOR, ARCHIVE_COLOR);
  }
};

TEST(LeftNavigation, FollowsTheMainAreaByColourIncludingAliases) {
  Navigation fixture;
  ColoredTabWidget* tabs = fixture.navigation.tabs();
  EXPECT_EQ(tabs->objectName(), "mainLeftNavigation");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::West);
  struct Row {
    const char* colour;
    QWidget* expected;
  };
  // The rows run in sequence on one fixture, so their order matters. "#123456" expects settings
  // only because the row before it selected settings, and the last row expects archive for the
  // same reason. GRAFANA_COLOR comes right after the live row, so a missing alias would leave live
  // selected and fail.
  const QList<Row> rows{
      {SETTINGS_COLOR, fixture.settings}, {LIVE_COLOR, fixture.live},
      {GRAFANA_COLOR, fixture.archive},   {SETTINGS_COLOR, fixture.settings},
      {"#123456", fixture.settings},  // unknown colours leave the tab alone
      {ARCHIVE_COLOR, fixture.archive},   {DYNAMIC_TABS_DEFAULT_COLOR, fixture.archive},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.colour);
    fixture.navigation.main_window_changed(row.colour);
    EXPECT_EQ(tabs->currentWidget(), row.expected);
  }
}

TEST(LeftNavigation, TabsCarryTipsColoursAndSquareSize) {
  Navigation fixture;
  ColoredTabWidget* tabs = fixture.navigation.tabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabToolTip(1), "Historical data");
  // The colour is kept on the page itself as a dynamic property, the same one the ColoredTabs test
  // sets by hand before add_tab().
  EXPECT_EQ(fixture.archive->property(COLOR_ATTR).toString(), ARCHIVE_COLOR);
  EXPECT_EQ(tabs->img_tab_bar()->tab_colour(0), LIVE_COLOR);
  EXPECT_EQ(tabs->tabBar()->tabRect(0).size(), QSize(BIG_TAB_SIZE, BIG_TAB_SIZE));
  EXPECT_TRUE(tabs->img_tab_bar()->tab_icon_path(2).endsWith(SETTINGS_ICON));
  // The minimum width is tied to the tab bar's size hint less 5 pixels, so a hint of 60 would give
  // 55. Changing the tab size moves both.
  EXPECT_EQ(fixture.navigation.minimumWidth(), tabs->tabBar()->sizeHint().width() - 5);
}

TEST(LeftNavigation, AutoselectIsPassedOnToTheTrees) {
  LeftNavigation navigation;
  // A spy records only signals emitted after it is built, so it has to come before autoselect().
  QSignalSpy spy(&navigation, &LeftNavigation::autoselect_items);
  navigation.autoselect("Video,pipeline");
  ASSERT_EQ(spy.count(), 1);
  // The comma stays in the text: the navigation sends the whole string in one signal and leaves
  // any splitting to the receiver.
  EXPECT_EQ(spy.at(0).at(0).toString(), "Video,pipeline");
}

TEST(LeftNavigation, ExpandFoldsAndRestoresTheMainWindowsLeftPane) {
  test::TestShellWindow window;
  LeftNavigation navigation;
  EXPECT_TRUE(navigation.is_expanded());
  EXPECT_EQ(navigation.expand_button()->objectName(), "expandButtonLeft");
  navigation.expand_button()->click();
  // 1 stands for the last request being a fold and -1 for a restore. It is not a running sum,
  // which would be back at 0 after the second step.
  EXPECT_EQ(window.collapsed_left_, 1);
  EXPECT_FALSE(navigation.is_expanded());
  EXPECT_FALSE(navigation.expand_button()->property("expanded").toBool());
  // Called while folded, expand() restores the pane. The button's "expanded" property has to
  // follow is_expanded() in both directions.
  navigation.expand();
  EXPECT_EQ(window.collapsed_left_, -1);
  EXPECT_TRUE(navigation.expand_button()->property("expanded").toBool());
}

TEST(ColoredTabs, OneProxyPerColourDrawsTheTabInItsColour) {
  set_app_theme(THEME_DARK);
  // The whole token, both hash signs included, is replaced by the tab's colour, which brings its
  // own hash sign. With no border, the background reaches close enough to the edge for the pixel
  // probes below.
  const QString mask = "QTabBar::tab { border: none; background: #STYLE_COLOR#; }";
  ColoredTabWidget tabs(nullptr, {LIVE_ICON, ARCHIVE_ICON, SETTINGS_ICON}, mask);
  tabs.setTabPosition(QTabWidget::West);
  auto page = [](const char* colour) {
    auto* widget = new QLabel();
    // A null colour leaves the property unset, which is how the third page comes to use the
    // default colour.
    if (colour) widget->setProperty(COLOR_ATTR, colour);
    return widget;
  };
  tabs.add_tab(page("#00ff00"), "one");
  tabs.add_tab(page("#00ff00"), "two");
  tabs.add_tab(page(nullptr), "three");
  ImgTabBar* bar = tabs.img_tab_bar();
  // Proxies are shared by colour, not made per tab: two green tabs and one default tab need two.
  EXPECT_EQ(bar->proxy_count(), 2);
  EXPECT_EQ(bar->tab_colour(2), DYNAMIC_TABS_DEFAULT_COLOR);
  EXPECT_EQ(bar->proxy_style_sheet("#00ff00"),
            "QTabBar::tab { border: none; background: #00ff00; }");
  EXPECT_EQ(bar->tabRect(0).size(), QSize(MID_TAB_SIZE, MID_TAB_SIZE));

  tabs.resize(400, 300);
  tabs.show();
  const QImage image = bar->grab().toImage();
  // Corners carry the shape; the centre the icon; a point near the edge the colour.
  const QPoint probe_one = bar->tabRect(1).topLeft() + QPoint(3, MID_TAB_SIZE / 2);
  // Both probes lie 3 pixels in from the left edge at half the tab's height, away from the centred
  // icon. Tab 1 shares its colour with tab 0, and tab 2 has the default.
  const QPoint probe_three = bar->tabRect(2).topLeft() + QPoint(3, MID_TAB_SIZE / 2);
  // tabRect() gives logical coordinates while the grabbed image holds device pixels. At a ratio of
  // 2, the point (3, 50) is read at (6, 100).
  EXPECT_EQ(image.pixelColor(probe_one * image.devicePixelRatio()), QColor("#00ff00"));
  EXPECT_EQ(image.pixelColor(probe_three * image.devicePixelRatio()),
            QColor(DYNAMIC_TABS_DEFAULT_COLOR));
  // Icons are rendered once per path and size, and dropped with the theme.
  EXPECT_EQ(bar->cached_icons(), 3);
  set_app_theme(THEME_LIGHT);
  // No event loop runs in between, so the cache has to be emptied within set_app_theme() itself.
  EXPECT_EQ(bar->cached_icons(), 0);
  EXPECT_TRUE(bar->tab_icon_path(0).contains(THEME_LIGHT));
}

TEST(ColoredTabs, RemovingATabClosesItsWidget) {
  ColoredTabWidget tabs(nullptr, {}, "");
  auto* widget = new QLabel();
  // QTabWidget does not delete a page when its tab is removed. With this attribute the page dies
  // only if it is really closed, so the null pointer below proves the close.
  widget->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<QLabel> watched(widget);
  tabs.add_tab(widget, "one");
  tabs.remove_tab(0);
  // Deletion on close is posted as a deferred event. No event loop is running here, so it has to
  // be delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tabs.count(), 0);
  EXPECT_TRUE(watched.isNull());
}

TEST(PlainTabs, CloseButtonsSitInTheTopLeftMarginExceptOnAHiddenFirst) {
  struct Row {
    int base_size;
    int margin;
  };
  // The rows fit a quarter of the base size with a floor of 12: 48 gives 12, 32 would give 8 and
  // is raised to 12, and 80 gives 20.
  for (const Row& row : QList<Row>{{48, 12}, {32, 12}, {80, 20}}) {
    SCOPED_TRACE(row.base_size);
    TabWidget tabs(nullptr, {}, row.base_size, true);
    tabs.add_tab(new QLabel(), "first", LIVE_ICON);
    tabs.add_tab(new QLabel(), "second", ARCHIVE_ICON);
    tabs.set_closable(true);
    tabs.resize(400, 300);
    tabs.show();
    HorizontalTabBar* bar = tabs.horizontal_tab_bar();
    EXPECT_EQ(bar->margin(), row.margin);
    ASSERT_NE(bar->close_button(1), nullptr);
    // The first tab does get a button, but a hidden one, so button indexes stay equal to tab
    // indexes.
    EXPECT_TRUE(bar->close_button(0)->isHidden());
    EXPECT_FALSE(bar->close_button(1)->isHidden());
    EXPECT_EQ(bar->close_button(1)->geometry(),
              QRect(bar->tabRect(1).topLeft(), QSize(row.margin, row.margin)));
    EXPECT_EQ(tabs.tabToolTip(1), "second");
    QSignalSpy spy(&tabs, &QTabWidget::tabCloseRequested);
    bar->close_button(1)->click();
    ASSERT_EQ(spy.count(), 1);
    // The signal has to carry the index of the tab whose button was clicked.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
  }
}

TEST(PlainTabs, ThemeChangeReloadsEachPagesIcon) {
  set_app_theme(THEME_DARK);
  TabWidget tabs;
  auto* page = new QLabel();
  tabs.add_tab(page, "page", LIVE_ICON);
  // The page keeps the icon's base name, so the icon can be looked up again when the theme
  // changes.
  EXPECT_EQ(page->property(ICON_BASE_NAME_ATTR).toString(), LIVE_ICON);
  const qint64 dark_key = tabs.tabIcon(0).cacheKey();
  set_app_theme(THEME_LIGHT);
  EXPECT_NE(tabs.tabIcon(0).cacheKey(), dark_key);
  // Needed besides the key comparison: a null icon would also have a different key, so a failed
  // reload would pass without this.
  EXPECT_FALSE(tabs.tabIcon(0).isNull());
}

// A window content that records the order in which its parts are asked for.
class RecordingContent : public RightTabsWidget {
public:
  QStringList calls;
  // Guarded pointers turn null when a page is destroyed, which lets a test tell closed pages from
  // pages merely taken out of the tabs.
  QPointer<QWidget> tabs[3];
  // build() is called here and not left to a base constructor, because virtual calls made there
  // would not reach these overrides. By now calls and with_status_ are initialised too.
  explicit RecordingContent(bool with_status) : with_status_(with_status) { build(); }

protected:
  QWidget* get_main_area_widget() override {
    calls << "main";
    return new QLabel("main");
  }
  QList<RightTab> get_initial_tabs() override {
    calls << "tabs";
    QList<RightTab> result;
    for (int i = 0; i < 3; ++i) {
      tabs[i] = new QLabel(QString::number(i));
      tabs[i]->setAttribute(Qt::WA_DeleteOnClose);
      result.append({tabs[i], QString("tab %1").arg(i), LIVE_ICON});
    }
    return result;
  }
  QWidget* get_status_bar() override {
    calls << "status";
    // A null result is a valid answer and means the content has no status bar.
    return with_status_ ? new QLabel("status") : nullptr;
  }
  void stop_widget() override { calls << "stop"; }

private:
  bool with_status_;
};

TEST(RightTabs, PartsAreAskedForInOrderAndStopKeepsOnlyTheFirstTab) {
  RecordingContent content(true);
  EXPECT_EQ(content.objectName(), "rightTabsWidget");
  EXPECT_TRUE(content.testAttribute(Qt::WA_DeleteOnClose));
  // Comparing the whole list also shows that each part is asked for once and that building does
  // not call stop_widget().
  EXPECT_EQ(content.calls, (QStringList{"main", "tabs", "status"}));
  TabWidget* tabs = content.navigation()->tabs();
  EXPECT_EQ(content.navigation()->objectName(), "RightNavigation");
  EXPECT_EQ(tabs->objectName(), "rightNavigation");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::East);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_FALSE(content.splitter()->isCollapsible(0));
  EXPECT_FALSE(content.splitter()->isCollapsible(1));

  content.stop();
  // The closed pages are deleted by posted events, which must be delivered before the pointers
  // below can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->widget(0), content.tabs[0]);
  EXPECT_TRUE(content.tabs[1].isNull());
  EXPECT_TRUE(content.tabs[2].isNull());
  EXPECT_EQ(content.calls.last(), "stop");
}

TEST(RightTabs, NavigationExpandFoldsTheRightPaneAndRestoresIt) {
  RecordingContent content(false);
  // The splitter needs a real size and has to be shown before its pane sizes mean anything to
  // compare.
  content.resize(900, 400);
  content.show();
  const QList<int> before = content.splitter()->sizes();
  RightNavigation* navigation = content.navigation();
  EXPECT_EQ(navigation->expand_button()->objectName(), "expandButtonRight");
  navigation->expand_button()->click();
  EXPECT_FALSE(navigation->is_expanded());
  const QList<int> folded = content.splitter()->sizes();
  // Pane 0 is the main area and pane 1 the navigation, so the width given up by one goes to the
  // other.
  EXPECT_LT(folded[1], before[1]);
  EXPECT_GT(folded[0], before[0]);
  navigation->expand();
  // The sizes must match exactly, so the navigation has to restore the sizes from before the fold,
  // not a default split.
  EXPECT_EQ(content.splitter()->sizes(), before);
  EXPECT_TRUE(navigation->expand_button()->property("expanded").toBool());
}

// A navigation supplying its own parts, to pin the order they are used in.
class RecordingNavigation : public RightNavigation {
public:
  QStringList calls;
  RecordingNavigation() : RightNavigation(nullptr) { build(); }

protected:
  QStringList _icons() override {
    calls << "icons";
    return {LIVE_ICON};
  }
  void _init_ui() override {
    calls << "init";
    // This hook already uses tabs(), so the tab widget must exist before _init_ui() is called. The
    // same holds for bottom_toolbox() in the hook below.
    tabs()->add_tab(new QLabel(), "only");
  }
  void _extend_bottom_toolbox() override {
    calls << "toolbox";
    bottom_toolbox()->addWidget(new QToolButton());
  }
};

TEST(RightTabs, NavigationBuildsFromItsPartsInOrder) {
  RecordingNavigation navigation;
  EXPECT_EQ(navigation.calls, (QStringList{"icons", "init", "toolbox"}));
  EXPECT_EQ(navigation.tabs()->count(), 1);
  // Expand button first, then what the concrete navigation added.
  EXPECT_EQ(navigation.bottom_toolbox()->itemAt(0)->widget(),
            static_cast<QWidget*>(navigation.expand_button()));
  EXPECT_NE(qobject_cast<QToolButton*>(navigation.bottom_toolbox()->itemAt(1)->widget()), nullptr);
}

}  // namespace
}  // namespace corvexa::shell
