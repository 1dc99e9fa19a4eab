#pragma once
// The main window: it owns the shared objects every window reaches through
// findMainWindow(), the logo and tool bars, the left pane beside the main area
// and the busy bar, and it runs the exit question and the close sequence.
// Event-loop thread only; its notifications are delivered on that thread.

#include <QMainWindow>
#include <QUrl>

#include "app/exit_question.h"

class QSplitter;

namespace corvexa {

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

class IndicatorProgressBar;
class LogoToolbar;
class Splash;

inline constexpr const char* APP_TITLE = "Corvexa\u2122";
inline constexpr int QMARGIN = 2;
inline const QRect MAIN_WINDOW_SIZE{0, 0, 1600, 900};

struct AppTiming {
  ExitQuestionTiming exit_question;
  int splash_hide_ms = 2000;
};

class App : public QMainWindow {
  Q_OBJECT
public:
  explicit App(Splash* splash, AppTiming timing = {});

  void start_inidicator(int auto_stop_sec = 0);
  void stop_inidicator();

  QSize main_area_size() const;
  void collapseSplitter(bool left = true);
  void restoreSplitter();
  void show_fullscreen();
  void closeShortcut();
  // Runs the close sequence without the exit question (termination signals).
  void close_without_question();

  conn::SecuredConnectionManager* get_connection_manager() const { return cman_; }
  conn::DeviceDiscoverer* get_device_discoverer() const { return disco_man_; }
  conn::DeviceMeasurements* get_device_measurements() const { return mman_; }
  api::ApiAsyncComunicator* get_api() const { return api_; }
  api::ApiOperAsyncComunicator* get_api_oper() const { return api_oper_; }
  api::ApiAdminAsyncComunicator* get_api_admin() const { return api_admin_; }
  IndicatorProgressBar* busy_bar() const { return indicator2_; }
  LogoToolbar* logo_toolbar() const { return logo_; }
  bool in_close_sequence() const { return in_close_sequence_; }

Q_SIGNALS:
  void database_changed(const QString& always_true);
  void indicate_working(int auto_stop_sec);
  void indicate_stop();
  void help_link_clicked(const QUrl& url);
  void user_online_status(const QString& status);
  void image_snapshot_taken(const QString& folder, const QString& file_name);
  void dashboard_changed(const QString& dashboard_type, const QString& dashboard_id);
  // The window was exposed for the first time (start-up timing).
  void first_shown();

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void create_shared_objects();
  void create_discovery_and_latency();
  void create_communicators();
  void create_components();
  void centre_on_screen();
  bool confirm_exit();
  void closeApp();

  Splash* splash_;
  AppTiming timing_;
  conn::SecuredConnectionManager* cman_ = nullptr;
  conn::DeviceDiscoverer* disco_man_ = nullptr;
  conn::DeviceMeasurements* mman_ = nullptr;
  api::ApiAsyncComunicator* api_ = nullptr;
  api::ApiOperAsyncComunicator* api_oper_ = nullptr;
  api::ApiAdminAsyncComunicator* api_admin_ = nullptr;
  LogoToolbar* logo_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* left_pane_ = nullptr;
  QWidget* main_area_ = nullptr;
  IndicatorProgressBar* indicator2_ = nullptr;
  QByteArray splitter_state_;
  bool in_close_sequence_ = false;
  bool shown_once_ = false;
  Qt::WindowStates last_state_ = Qt::WindowNoState;
};

}  // namespace corvexa
