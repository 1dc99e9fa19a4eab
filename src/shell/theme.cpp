/*
 * Turns a theme name into a palette and a style sheet and applies both to the application. Each
 * palette comes from a table of tones through make_palette(), the sheet from two files in the
 * theme's folder. set_app_theme() is the outer entry: it records the name, then calls set_theme()
 * for names with the expected prefix.
 */
#include "shell/theme.h"

#include <QApplication>
#include <QFile>

#include "core/logging.h"
#include "core/utilities.h"
#include "widgets/stylable.h"

namespace corvexa::shell {
namespace {

// Plain numbers are grey levels from 0 to 255; only the highlight and the link have a hue. The
// tables below fill the fields by position, so a field added or moved here must be added or moved
// in each of them.
struct PaletteTones {
  int window_text, button, light, midlight, dark, text, bright_text, button_text, base, window,
      shadow;
  QColor highlight;
  int highlighted_text;
  QColor link;
  int alternate_base, tool_tip_base, tool_tip_text;
  int disabled_text, disabled_highlight;
};

const PaletteTones DARK_TONES{180, 53,
                              180, 90,
                              35,  180,
                              180, 180,
                              42,  53,
                              20,  QColor(42, 130, 218),
                              180, QColor(62, 160, 238),
                              66,  53,
                              180, 127,
                              80};

// The light theme's greys derive from a base tone of 96.
constexpr int LIGHT_BASE_TONE = 96;
// The derived tones come out as 68 for text and tool tip text (96 - 28) and 64 for bright, button
// and highlighted text (96 - 32).
const PaletteTones LIGHT_TONES{LIGHT_BASE_TONE,
                               240,
                               180,
                               200,
                               225,
                               LIGHT_BASE_TONE - 28,
                               LIGHT_BASE_TONE - 32,
                               LIGHT_BASE_TONE - 32,
                               237,
                               240,
                               20,
                               QColor(86, 173, 234),
                               LIGHT_BASE_TONE - 32,
                               QColor(56, 143, 224),
                               225,
                               240,
                               LIGHT_BASE_TONE - 28,
                               115,
                               190};

// Same surfaces and disabled tones as the light theme, but the text tones are 0, and the highlight
// and link colours differ slightly.
const PaletteTones CONTRAST_TONES{
    0,   240, 180, 200, 225, 0, 0, 0, 237, 240, 20, QColor(76, 163, 224), 0, QColor(56, 143, 204),
    225, 240, 0,   115, 190};

QColor grey(int tone) { return QColor(tone, tone, tone); }

QPalette make_palette(const PaletteTones& t) {
  QPalette palette;
  palette.setColor(QPalette::WindowText, grey(t.window_text));
  palette.setColor(QPalette::Button, grey(t.button));
  palette.setColor(QPalette::Light, grey(t.light));
  palette.setColor(QPalette::Midlight, grey(t.midlight));
  palette.setColor(QPalette::Dark, grey(t.dark));
  palette.setColor(QPalette::Text, grey(t.text));
  palette.setColor(QPalette::BrightText, grey(t.bright_text));
  palette.setColor(QPalette::ButtonText, grey(t.button_text));
  palette.setColor(QPalette::Base, grey(t.base));
  palette.setColor(QPalette::Window, grey(t.window));
  palette.setColor(QPalette::Shadow, grey(t.shadow));
  palette.setColor(QPalette::Highlight, t.highlight);
  palette.setColor(QPalette::HighlightedText, grey(t.highlighted_text));
  palette.setColor(QPalette::Link, t.link);
  palette.setColor(QPalette::AlternateBase, grey(t.alternate_base));
  palette.setColor(QPalette::ToolTipBase, grey(t.tool_tip_base));
  palette.setColor(QPalette::ToolTipText, grey(t.tool_tip_text));
  // Must follow the calls above: without a group, setColor() writes all groups and would overwrite
  // these disabled tones.
  for (const auto role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
    palette.setColor(QPalette::Disabled, role, grey(t.disabled_text));
  palette.setColor(QPalette::Disabled, QPalette::Highlight, grey(t.disabled_highlight));
  return palette;
}

QString read_text(const QString& path) {
  QFile file(path);
  // An unreadable file is logged and counts as empty, so the theme's other sheet still applies.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    qCWarning(LOG_APP).noquote() << "Cannot read style sheet" << path;
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QStringList get_themes() {
  QStringList themes{THEME_DARK, THEME_LIGHT, THEME_CONTRAST};
  themes.sort();
  return themes;
}

// An unknown name gives no palette, and set_theme() then leaves the current one in place while
// still setting style and sheet.
std::optional<QPalette> theme_palette(const QString& theme_name) {
  if (theme_name == THEME_DARK) return make_palette(DARK_TONES);
  if (theme_name == THEME_LIGHT) return make_palette(LIGHT_TONES);
  if (theme_name == THEME_CONTRAST) return make_palette(CONTRAST_TONES);
  return std::nullopt;
}

QString theme_style_sheet(const QString& theme_name) {
  const QString folder = application_path("styles/resources/" + theme_name);
  // Where rules of equal weight conflict, the later one wins, so default.qss overrides app.qss.
  // The newline keeps the last line of one file apart from the first of the next.
  return read_text(folder + "/app.qss") + "\n" + read_text(folder + "/default.qss");
}

void set_theme(QApplication& application, const QString& theme_name) {
  if (const auto palette = theme_palette(theme_name)) application.setPalette(*palette);
  application.setStyle(QStringLiteral("Fusion"));
  application.setStyleSheet(theme_style_sheet(theme_name));
}

void set_app_theme(const QString& theme_name) {
  // Stored before the theme is applied, so code that runs on the resulting style change and reads
  // this property finds the new name.
  qApp->setProperty(STYLE_PROPERTY, theme_name);
  // Other names are only recorded; palette, style and sheet stay as they are.
  if (theme_name.startsWith("qtmodern")) set_theme(*qApp, theme_name);
}

}  // namespace corvexa::shell
