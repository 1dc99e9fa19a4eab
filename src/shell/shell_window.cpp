/*
 * Passes requests for the main area on to it and finds the frame for code that holds no pointer to
 * it. The main area pointer starts null, so each forwarding method tests it and has a neutral
 * answer until a derived class sets it.
 */
#include "shell/shell_window.h"

#include <QApplication>

#include "shell/main_area.h"

namespace corvexa::shell {

ShellWindow::ShellWindow(QWidget* parent) : QMainWindow(parent) {}

WindowPersistence* ShellWindow::get_window_persist() const {
  return main_area_widget_ ? main_area_widget_->window_persistence() : nullptr;
}

int ShellWindow::add_widget_to_main_area(MainAreaWindow* widget, const QString& title,
                                         const QIcon& icon, bool close_button_visible) {
  if (!main_area_widget_) return -1;
  return main_area_widget_->add_widget(widget, title, icon, close_button_visible);
}

bool ShellWindow::is_widget_in_main_area(double unique_id) const {
  return main_area_widget_ && main_area_widget_->is_widget_in_main_area(unique_id);
}

void ShellWindow::set_focus_in_main_area(double unique_id) {
  if (main_area_widget_) main_area_widget_->set_focus_in_main_area(unique_id);
}

// Detached main-area windows are main windows too, so the lookup goes by type
// rather than by "the first main window".
ShellWindow* find_shell_window() {
  const auto widgets = QApplication::topLevelWidgets();
  for (QWidget* widget : widgets)
    if (auto* window = qobject_cast<ShellWindow*>(widget)) return window;
  return nullptr;
}

}  // namespace corvexa::shell

namespace corvexa::shell {

// Looks the frame up on each call instead of keeping it, so the answer follows its creation and
// destruction. Null means either no frame or no main area yet.
WindowPersistence* get_window_persistence() {
  ShellWindow* window = find_shell_window();
  return window ? window->get_window_persist() : nullptr;
}

}  // namespace corvexa::shell
