#pragma once
// What every window of the console reaches through the main window: the
// shared objects of the subsystems, the main area, the left navigation and the
// application-wide notifications. The real main window (App) derives from it;
// tests derive a small one that fills in only what they need.
// Event-loop thread only.

#include <QMainWindow>
#include <QUrl>

class QThreadPool;

namespace corvexa {

class IndicatorProgressBar;

namespace conn {
class DeviceDiscoverer;
class DeviceMeasurements;
class SecuredConnectionManager;
}  // namespace conn
namespace api {
class ApiAsyncComunicator;
class ApiOperAsyncComunicator;
class ApiAdminAsyncComunicator;
}  // namespace api

namespace shell {

class MainArea;
class LeftNavigation;

class ShellWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit ShellWindow(QWidget* parent = nullptr);

  // None until the owner created them (a test window may leave any unset).
  conn::SecuredConnectionManager* cman() const { return cman_; }
  conn::DeviceDiscoverer* disco_man() const { return disco_man_; }
  conn::DeviceMeasurements* mman() const { return mman_; }
  api::ApiAsyncComunicator* api() const { return api_; }
  api::ApiOperAsyncComunicator* api_oper() const { return api_oper_; }
  api::ApiAdminAsyncComunicator* api_admin() const { return api_admin_; }
  MainArea* main_area() const { return main_area_widget_; }
  LeftNavigation* left_navigation() const { return left_navigation_; }
  IndicatorProgressBar* busy_bar() const { return busy_bar_; }
  // The pool for short jobs of the windows (connection tests and the like).
  QThreadPool* worker_pool() const;

  // Delegated to the main area; false / nothing when there is none.
  bool is_widget_in_main_area(double unique_id) const;
  void set_focus_in_main_area(double unique_id);

  virtual void collapseSplitter(bool left = true) = 0;
  virtual void restoreSplitter() = 0;
  virtual void show_fullscreen() = 0;

Q_SIGNALS:
  // Emitted with "True" after every registry write; the trees rebuild.
  void database_changed(const QString& always_true);
  void help_link_clicked(const QUrl& url);
  void user_online_status(const QString& status);
  void image_snapshot_taken(const QString& folder, const QString& file_name);
  void dashboard_changed(const QString& dashboard_type, const QString& dashboard_id);

protected:
  conn::SecuredConnectionManager* cman_ = nullptr;
  conn::DeviceDiscoverer* disco_man_ = nullptr;
  conn::DeviceMeasurements* mman_ = nullptr;
  api::ApiAsyncComunicator* api_ = nullptr;
  api::ApiOperAsyncComunicator* api_oper_ = nullptr;
  api::ApiAdminAsyncComunicator* api_admin_ = nullptr;
  MainArea* main_area_widget_ = nullptr;
  LeftNavigation* left_navigation_ = nullptr;
  IndicatorProgressBar* busy_bar_ = nullptr;
};

// The main window, or none before it exists.
ShellWindow* find_shell_window();

}  // namespace shell
}  // namespace corvexa
