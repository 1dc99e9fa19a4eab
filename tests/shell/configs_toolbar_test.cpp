// Main tool bar: its buttons, the online state, the theme menu and the
// delayed theme switch.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "core/settings.h"
#include "shell/busy_indicator.h"
#include "shell/configs_toolbar.h"
#include "shell/configuration.h"
#include "shell/theme.h"
#include "shell/theme_switcher.h"
#include "support/temp_home.h"
#include "support/test_shell_window.h"
#include "widgets/stylable.h"

using namespace corvexa;
using shell::ConfigsToolbar;

namespace {

// These tests drive the main tool bar inside a test window, the way a user would: by clicking its
// buttons and triggering entries of its theme menu. The fixture builds the bar on the dark theme
// and shortens the switcher's delays, so a whole theme switch fits in a fraction of a second. The
// theme and style sheet belong to the application, not to the bar, which is why they are set again
// before each test. Online status arrives as a signal from the window, and the button's property
// and icon are checked after it.
class ConfigsToolbarTest : public ::testing::Test {
protected:
  // The dark theme is set before the bar is built, because the tests expect the menu to start with
  // its mark on night mode.
  void SetUp() override {
    reset_settings_caches();
    shell::set_app_theme(shell::THEME_DARK);
    toolbar = new ConfigsToolbar(&window);
    window.addToolBar(toolbar);
    // Short delays keep the order of the switch: indicator, theme, close.
    toolbar->theme_switcher()->set_timing({1, 30, 120});
  }

  // The text must match a menu entry exactly: callers use the result without checking it for null.
  QAction* theme_action(const QString& text) const {
    for (QAction* action : toolbar->theme_switcher()->menu()->actions())
      if (action->text() == text) return action;
    return nullptr;
  }

  test::TestShellWindow window;
  // Owned by the window as its Qt child, so the fixture never deletes it.
  ConfigsToolbar* toolbar = nullptr;
};

TEST_F(ConfigsToolbarTest, ButtonsSitAtTheRightEndInOrder) {
  EXPECT_EQ(toolbar->objectName(), "app");
  EXPECT_FALSE(toolbar->isMovable());
  EXPECT_FALSE(toolbar->isFloatable());
  const QList<QAction*> actions = toolbar->actions();
  // One spacer and six buttons. This is an assertion because the code below indexes up to
  // actions[6].
  ASSERT_EQ(actions.size(), 7);
  QWidget* spacer = toolbar->widgetForAction(actions[0]);
  ASSERT_NE(spacer, nullptr);
  // The expanding spacer takes up the spare width, and that pushes the buttons to the right end.
  EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  const struct {
    const char* name;
    QSize size;
  } expected[] = {{"theme", {50, 30}},  {"image_tool", {30, 30}}, {"config", {30, 30}},
                  {"online", {30, 30}}, {"help", {30, 30}},       {"fullscreen", {30, 30}}};
  for (int i = 0; i < 6; ++i) {
    // Action 0 is the spacer, so button i sits at i + 1: "online" is expected[3] and actions[4].
    QWidget* button = toolbar->widgetForAction(actions[i + 1]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), expected[i].name);
    // Equal minimum and maximum sizes keep the layout from stretching or squeezing the button.
    EXPECT_EQ(button->minimumSize(), expected[i].size) << expected[i].name;
    EXPECT_EQ(button->maximumSize(), expected[i].size) << expected[i].name;
    // The theme's style sheet gives each button its icon by object name.
    button->ensurePolished();
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(button)->icon().isNull()) << expected[i].name;
  }
}

TEST_F(ConfigsToolbarTest, OnlineButtonFollowsStatusAndStaysDisabled) {
  QAbstractButton* online = toolbar->button("online");
  ASSERT_NE(online, nullptr);
  EXPECT_FALSE(online->isEnabled());
  EXPECT_EQ(online->property("status").toString(), "err");
  // Taken while the status is still "err", to compare with the icon after the last change.
  const qint64 err_icon = online->icon().cacheKey();

  // The list must not end on "err", or the icon comparison after the loop would have no change to
  // find.
  for (const char* status : {"ok", "warn", "err", "ok"}) {
    Q_EMIT window.user_online_status(status);
    EXPECT_EQ(online->property("status").toString(), status);
    EXPECT_FALSE(online->isEnabled());
  }
  // The style sheet picks the icon by the property, so re-polishing changed it.
  EXPECT_NE(online->icon().cacheKey(), err_icon);
}

TEST_F(ConfigsToolbarTest, ThemeMenuMarksTheCurrentTheme) {
  const QList<QAction*> actions = toolbar->theme_switcher()->menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "night mode");
  EXPECT_EQ(actions[1]->text(), "day mode - light");
  EXPECT_EQ(actions[2]->text(), "day mode - contrast");
  EXPECT_FALSE(actions[0]->icon().isNull());
  EXPECT_TRUE(actions[1]->icon().isNull());
  EXPECT_TRUE(actions[2]->icon().isNull());
  auto* theme_button = qobject_cast<QToolButton*>(toolbar->button("theme"));
  ASSERT_NE(theme_button, nullptr);
  EXPECT_EQ(theme_button->menu(), toolbar->theme_switcher()->menu());
}

TEST_F(ConfigsToolbarTest, SwitchToLightShowsIndicatorAppliesThemeAndStoresNothing) {
  // Names the dark theme on purpose: if switching to light saved the choice, the bytes compared at
  // the end would differ.
  const QByteArray stored = R"({"app_theme": "qtmodern-dark"})";
  ASSERT_TRUE(test::write_file(get_settings_path("config_ui.json"), stored));
  QSignalSpy applied(toolbar->theme_switcher(), &shell::ThemeSwitcher::theme_applied);

  theme_action("day mode - light")->trigger();
  shell::BusyIndicator* indicator = toolbar->theme_switcher()->indicator();
  ASSERT_NE(indicator, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return indicator->isVisible(); }, 1000));
  EXPECT_EQ(indicator->size(), QSize(200, 200));
  EXPECT_TRUE(indicator->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(indicator->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(indicator->is_animated());
  // Still the old theme while the indicator is up.
  EXPECT_EQ(current_style_name(), shell::THEME_DARK);

  // wait() counts only signals that arrive while it runs, so the checks above have to finish
  // before the theme is applied.
  ASSERT_TRUE(applied.wait(1000));
  EXPECT_EQ(current_style_name(), shell::THEME_LIGHT);
  EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(240, 240, 240));
  EXPECT_EQ(qApp->styleSheet(), shell::theme_style_sheet(shell::THEME_LIGHT));
  EXPECT_TRUE(indicator->isVisible());
  // The menu's mark moved with the theme.
  EXPECT_TRUE(theme_action("night mode")->icon().isNull());
  EXPECT_FALSE(theme_action("day mode - light")->icon().isNull());

  // Asks the switcher again on each poll instead of using the saved pointer, since the indicator
  // may already be deleted.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return toolbar->theme_switcher()->indicator() == nullptr; }, 1000));
  EXPECT_EQ(test::read_file(get_settings_path("config_ui.json")), stored);
}

TEST_F(ConfigsToolbarTest, ChoosingTheCurrentThemeDoesNothing) {
  const QString sheet = qApp->styleSheet();
  QSignalSpy applied(toolbar->theme_switcher(), &shell::ThemeSwitcher::theme_applied);
  theme_action("night mode")->trigger();
  EXPECT_EQ(toolbar->theme_switcher()->indicator(), nullptr);
  // 80 ms is longer than the first two delays together (1 + 30), so a switch that had started
  // would have applied its theme by now.
  QTest::qWait(80);
  EXPECT_EQ(applied.count(), 0);
  EXPECT_EQ(current_style_name(), shell::THEME_DARK);
  EXPECT_EQ(qApp->styleSheet(), sheet);
  EXPECT_FALSE(QFile::exists(get_settings_path("config_ui.json")));
}

TEST_F(ConfigsToolbarTest, FullscreenButtonTogglesTheMainWindow) {
  window.show();
  toolbar->button("fullscreen")->click();
  EXPECT_TRUE(window.isFullScreen());
  toolbar->button("fullscreen")->click();
  EXPECT_FALSE(window.isFullScreen());
}

TEST_F(ConfigsToolbarTest, ConfigAndThemeButtonsOpenThePreferences) {
  // The theme button also carries the menu, yet a plain click on it opens the preferences.
  for (const char* name : {"config", "theme"}) {
    bool opened = false;
    // Queued before the click because the modal dialog holds click() until it closes. The timer
    // fires inside the dialog's own event loop, notes its type and rejects it.
    QTimer::singleShot(0, [&opened] {
      auto* dialog = qobject_cast<shell::Configuration*>(QApplication::activeModalWidget());
      opened = dialog != nullptr;
      if (dialog) dialog->reject();
    });
    toolbar->button(name)->click();
    EXPECT_TRUE(opened) << name;
  }
}

}  // namespace
