/*
 * Registers the font files in name order and then sets the application font. The order matters,
 * because the font database can only find a bundled family and its style once its file is
 * registered.
 */
#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

#include "core/logging.h"
#include "core/settings.h"
#include "core/utilities.h"

namespace corvexa {

int initialize_fonts(QApplication& application) {
  const QDir folder(application_path("styles/resources/fonts"));
  int loaded = 0;
  const auto files = folder.entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& info : files) {
    if (!info.fileName().endsWith("ttf")) continue;
    qCInfo(LOG_APP).noquote() << "Loading font " + info.fileName();
    if (QFontDatabase::addApplicationFont(info.filePath()) < 0) {
      qCCritical(LOG_APP).noquote() << "Problem loading font " + info.filePath();
      continue;
    }
    ++loaded;
  }
  application.setFont(default_font());
  return loaded;
}

QFont default_font() {
  return QFontDatabase::font(DEFAULT_FONT, get_default_font_style(), get_default_font_size());
}

QFont default_font_mono() {
  QFont font(DEFAULT_FONT_MONO, get_default_font_size());
  // If the named family is not available, the hint steers Qt towards another fixed-width font.
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace corvexa
