// Theme application: palette, Fusion style, style sheets and icon lookup.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>

#include "core/resource_names.h"
#include "shell/theme.h"
#include "widgets/stylable.h"

using namespace corvexa;

namespace {

// Applies themes to the running QApplication and reads back the palette, style name, style sheet
// and icon files. set_app_theme() changes state shared by the whole process, so tests that read
// that state apply a theme first and do not rely on what an earlier test left. The icon folders
// are opened by a relative path, which ties the result to the working directory. The list checked
// here is in alphabetical order, and the icon tests loop over it.
TEST(Themes, ListedSorted) {
  EXPECT_EQ(shell::get_themes(),
            (QStringList{"qtmodern-contrast", "qtmodern-dark", "qtmodern-light"}));
}

struct PaletteCase {
  const char* theme;
  QPalette::ColorRole role;
  QColor active;
};

class ThemePaletteTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(ThemePaletteTest, SetThemeAppliesPaletteFusionAndSheets) {
  const PaletteCase& c = GetParam();
  shell::set_app_theme(c.theme);
  EXPECT_EQ(qApp->palette().color(QPalette::Active, c.role), c.active);
  EXPECT_EQ(current_style_name(), c.theme);
  // Run from the build folder, where app/ holds the themes.
  const QString sheet = qApp->styleSheet();
  // Checked first because two empty sheets would also be equal, and the comparison below would
  // pass with no sheet loaded.
  EXPECT_FALSE(sheet.trimmed().isEmpty());
  EXPECT_EQ(sheet, shell::theme_style_sheet(c.theme));
  // With a style sheet set, Qt wraps the style; without it the base shows.
  qApp->setStyleSheet(QString());
  // The application is left without a sheet after this. The next case is not affected, since each
  // one starts by applying its theme.
  EXPECT_STREQ(QApplication::style()->metaObject()->className(), "QFusionStyle");
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ThemePaletteTest,
    ::testing::Values(PaletteCase{"qtmodern-dark", QPalette::Window, QColor(53, 53, 53)},
                      PaletteCase{"qtmodern-dark", QPalette::Highlight, QColor(42, 130, 218)},
                      PaletteCase{"qtmodern-light", QPalette::Text, QColor(68, 68, 68)},
                      PaletteCase{"qtmodern-light", QPalette::ButtonText, QColor(64, 64, 64)},
                      PaletteCase{"qtmodern-contrast", QPalette::WindowText, QColor(0, 0, 0)},
                      PaletteCase{"qtmodern-contrast", QPalette::Link, QColor(56, 143, 204)}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. The role number tells apart two cases of one theme: Window is 10, so the first
      // becomes "qtmodern_dark_role10".
      return QString("%1_role%2")
          .arg(info.param.theme)
          .arg(int(info.param.role))
          .replace('-', '_')
          .toStdString();
    });

TEST(Themes, DisabledTextUsesDisabledTone) {
  // The palette is fetched directly, without applying it to the application.
  const QPalette dark = *shell::theme_palette("qtmodern-dark");
  EXPECT_EQ(dark.color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
  // The active highlight of this theme is the blue (42, 130, 218); a disabled selection must fall
  // back to grey.
  EXPECT_EQ(dark.color(QPalette::Disabled, QPalette::Highlight), QColor(80, 80, 80));
}

TEST(Themes, NonQtmodernNameOnlyChangesStyleProperty) {
  shell::set_app_theme("qtmodern-light");
  // The light theme's window colour and sheet are kept, to show that the other name below leaves
  // both as they were.
  const QColor window = qApp->palette().color(QPalette::Window);
  const QString sheet = qApp->styleSheet();
  shell::set_app_theme("windows-classic");
  EXPECT_EQ(current_style_name(), "windows-classic");
  EXPECT_EQ(qApp->palette().color(QPalette::Window), window);
  EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST(Themes, EveryThemeHasTheSameIconFiles) {
  QStringList reference;
  for (const QString& theme : shell::get_themes()) {
    const QDir icons("app/styles/resources/" + theme + "/icons");
    const QStringList files = icons.entryList(QDir::Files, QDir::Name);
    // Stops on an empty folder, which would otherwise match another empty one. A wrong working
    // directory also shows up here.
    ASSERT_FALSE(files.isEmpty()) << theme.toStdString();
    // The first theme in the list becomes the reference for the rest. Sorting by name makes the
    // lists comparable element by element.
    if (reference.isEmpty()) reference = files;
    EXPECT_EQ(files, reference) << theme.toStdString();
  }
}

TEST(Themes, EveryNamedIconExistsInEveryTheme) {
  const char* names[] = {GROUP_ICON_NAME,
                         GROUP_ICON_NAME_ADD,
                         GROUP_ICON_DISCOVERY,
                         DEVICE_ICON_NAME,
                         DEVICE_ICON_NAME_OK,
                         DEVICE_ICON_NAME_ERR,
                         DEVICE_ICON_NAME_CON,
                         DEVICE_ICON_NAME_ADD,
                         STREAM_ICON_NAME,
                         STREAM_ICON_NAME_RUNNING,
                         STREAM_ICON_NAME_DOWN,
                         STREAM_ICON_NAME_DISCOVERED,
                         STREAM_ARCH_ICON_NAME,
                         DAY_ARCH_ICON_NAME,
                         LIVE_ICON,
                         ARCHIVE_ICON,
                         GRAFANA_ICON,
                         SETTINGS_ICON,
                         EVENTBUS_ICON,
                         DASHBOARDS_ICON,
                         TAMPERING_ICON,
                         ALERT_DASHBOARD_ICON_SEARCH,
                         IMAGE_TOOL_ICON,
                         LAYOUTS_ICON,
                         EXPERT_ICON};
  for (const QString& theme : shell::get_themes()) {
    // Setting this property is enough for get_stylable_path() to pick the theme, so the palette
    // and sheets need not be applied for each one.
    qApp->setProperty(STYLE_PROPERTY, theme);
    for (const char* name : names) {
      const QString path = get_stylable_path(name);
      EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
      // An existing file may still be unreadable as an image, so the icon is also rendered once.
      EXPECT_FALSE(QIcon(path).pixmap(24, 24).isNull()) << path.toStdString();
    }
  }
}

}  // namespace
