#pragma once
// The frame every window sits in: the main area, the left navigation, the
// services the main window made, and the application-wide notifications.
// The real main window (App) derives from it; tests derive a small one that
// fills in only what they need. Event-loop thread only.

#include <QMainWindow>
#include <QUrl>

#include "shell/app_services.h"

namespace corvexa::shell {

class MainArea;
class MainAreaWindow;
class LeftNavigation;
class WindowPersistence;

class ShellWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit ShellWindow(QWidget* parent = nullptr);

  // What windows are made with; members are none until the owner made them.
  const AppServices& services() const { return services_; }
  MainArea* get_main_area() const { return main_area_widget_; }
  LeftNavigation* get_left_navigation() const { return left_navigation_; }
  // The main area's saved layouts; none before the main area exists.
  WindowPersistence* get_window_persist() const;
  // Forwards to the main area; -1 when there is none.
  int add_widget_to_main_area(MainAreaWindow* widget, const QString& title,
                              const QIcon& icon = QIcon(), bool close_button_visible = true);

  // Delegated to the main area; false / nothing when there is none.
  bool is_widget_in_main_area(double unique_id) const;
  void set_focus_in_main_area(double unique_id);

  virtual void collapseSplitter(bool left = true) = 0;
  virtual void restoreSplitter() = 0;
  virtual void show_fullscreen() = 0;

Q_SIGNALS:
  // Emitted with "True" after every registry change; the latency
  // measurement drops devices that left the registry.
  void database_changed(const QString& always_true);
  void help_link_clicked(const QUrl& url);
  void user_online_status(const QString& status);
  void image_snapshot_taken(const QString& folder, const QString& file_name);
  void dashboard_changed(const QString& dashboard_type, const QString& dashboard_id);

protected:
  AppServices services_;
  MainArea* main_area_widget_ = nullptr;
  LeftNavigation* left_navigation_ = nullptr;
};

// The main window, or none before it exists. Kept for what needs the frame
// itself (the openers find the main area; help links reach the help window).
ShellWindow* find_shell_window();
// The main window's window persistence, or none.
WindowPersistence* get_window_persistence();

}  // namespace corvexa::shell
