#pragma once
// The three themes: a palette, Qt's Fusion style and the theme's style sheets
// (app.qss then default.qss). Event-loop thread only.

#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

class QApplication;

namespace corvexa::shell {

inline constexpr const char* THEME_DARK = "qtmodern-dark";
inline constexpr const char* THEME_LIGHT = "qtmodern-light";
inline constexpr const char* THEME_CONTRAST = "qtmodern-contrast";
inline constexpr const char* DEFAULT_THEME = THEME_DARK;

// What the user sees of each theme, in the theme menu and the preferences.
struct ThemeLabel {
  const char* label;
  const char* theme;
};
inline constexpr ThemeLabel THEME_LABELS[] = {
    {"night mode", THEME_DARK},
    {"day mode - light", THEME_LIGHT},
    {"day mode - contrast", THEME_CONTRAST},
};

// Sorted theme names.
QStringList get_themes();

// The palette of a known theme.
std::optional<QPalette> theme_palette(const QString& theme_name);

// app.qss, a line break and default.qss of the theme's resources folder.
QString theme_style_sheet(const QString& theme_name);

// Applies the palette (an unknown name keeps the current one), the Fusion
// style and the theme's style sheets.
void set_theme(QApplication& application, const QString& theme_name);

// Records the theme in the application's "style" property, which icon lookup
// follows, and applies it when it is one of ours (a "qtmodern" name).
void set_app_theme(const QString& theme_name);

}  // namespace corvexa::shell
