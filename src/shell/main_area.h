#pragma once
// The tabbed work surface right of the left navigation: every working window
// is a tab here or a detached window that came from here. Open-or-focus asks
// it whether a window id is already shown.
// Event-loop thread only.

#include <QIcon>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace corvexa::shell {

class DetachableTabWidget;
class DetachedWindow;
class MainAreaWindow;
class WindowPersistence;

inline constexpr std::chrono::milliseconds LAYOUT_RESTORE_DELAY{2100};

class MainArea : public QWidget {
  Q_OBJECT
public:
  explicit MainArea(QWidget* parent = nullptr);

  // Appends a tab and makes it current; without a close button the tab can
  // neither be closed nor detached.
  int add_widget(MainAreaWindow* window, const QString& title, const QIcon& tab_icon = {},
                 bool close_button_visible = true);
  // Stops the tab's window, then removes the tab and closes the window.
  void close_tab(int index);
  // Attached windows in tab order, then detached ones in detach order.
  void stop_all_stopable();
  bool is_widget_in_main_area(double unique_id) const;
  // Attached windows in tab order, then detached ones in detach order.
  QList<MainAreaWindow*> get_all_widgets() const;
  // Detached windows first (each comes back as a tab), then every tab.
  void close_all_widgets();
  // An attached window becomes the current tab, a detached one the active window.
  void set_focus_in_main_area(double unique_id);

  // The detached window showing `window`, or none when it is a tab.
  DetachedWindow* find_content_widget_parent(const MainAreaWindow* window) const;
  DetachableTabWidget* tabs() const { return tabs_; }

  // The layout named in config_layout.json is restored once, this long after
  // the main area was made (LAYOUT_RESTORE_DELAY unless changed before then).
  void set_layout_restore_delay(std::chrono::milliseconds delay);
  // Restores the saved layout when config_layout.json asks for one.
  void restore_layout_from_settings();
  WindowPersistence* window_persistence() const { return persistence_; }

Q_SIGNALS:
  void main_window_changed(const QString& colour);

private:
  void on_current_changed(int index);
  // The title of the window's tab, or of its detached window.
  void retitle(MainAreaWindow* window, const QString& title);

  DetachableTabWidget* tabs_ = nullptr;
  WindowPersistence* persistence_ = nullptr;
  QTimer layout_timer_;
};

}  // namespace corvexa::shell
