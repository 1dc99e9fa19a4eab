#pragma once
// The program's own fonts (Roboto, Roboto Mono) delivered in app/.

#include <QFont>
#include <QString>

class QApplication;

namespace corvexa {

inline constexpr const char* DEFAULT_FONT = "Roboto";
inline constexpr const char* DEFAULT_FONT_MONO = "Roboto Mono";

// Registers every *ttf file of app/styles/resources/fonts, logging each one
// (failures are logged and skipped), then sets Roboto in the configured style
// and size as the application font. Returns how many files were loaded.
int initialize_fonts(QApplication& application);

QFont default_font();
QFont default_font_mono();

}  // namespace corvexa
