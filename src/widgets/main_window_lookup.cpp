/*
 * Compares the meta-object's class name as text, bare or with a namespace, so the window's own
 * class need not be included here.
 */
#include "widgets/main_window_lookup.h"

#include <QApplication>
#include <QMainWindow>

namespace corvexa {

QMainWindow* findMainWindow() {
  const auto widgets = QApplication::topLevelWidgets();
  for (QWidget* widget : widgets) {
    auto* window = qobject_cast<QMainWindow*>(widget);
    if (!window) continue;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    if (name == "App" || name.endsWith("::App")) return window;
  }
  return nullptr;
}

}  // namespace corvexa
