#pragma once
// A main-area window with an embedded browser on a persistent profile of its
// own per device ("ai-<device id>": cookies and cache survive restarts and
// are never shared between devices), a progress bar in its status bar and
// downloads saved where the user says. Subclasses give the address and,
// when their site needs one, a request interceptor.
// Event-loop thread only.

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "shell/app_services.h"
#include "shell/main_area_window.h"

class QProgressBar;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

namespace corvexa::online {

inline constexpr const char* WEB_PROFILE_PREFIX = "ai-";
inline constexpr std::chrono::milliseconds WEB_LOAD_DELAY{100};
inline constexpr int WEB_BUSY_AUTO_STOP_SEC = 4;

// The profile name of a device's web windows.
QString web_profile_name(const QJsonObject& config);

// What the "Download result" box says of a finished download: "Download
// finished", or that it failed and why.
QString download_result_text(bool succeeded, const QString& reason);

class AbstractWebWindow : public shell::MainAreaWindow {
  Q_OBJECT
public:
  AbstractWebWindow(const shell::AppServices& services, const QJsonObject& config,
                    const QString& icon_base_name, QWidget* parent = nullptr);
  ~AbstractWebWindow() override;

  // Disposes the page, the profile and the view, in that order (a profile
  // must outlive its pages). The window stays empty afterwards.
  void stop() override;

  // None once stopped.
  QWebEngineView* view() const;
  QWebEnginePage* page() const;
  QWebEngineProfile* profile() const;
  QProgressBar* progress_bar() const { return progress_; }
  // The address the window loads (or loaded), invalid when it stays empty.
  QUrl start_url() const { return start_url_; }

Q_SIGNALS:
  // A download went to the chosen file and ended (successfully or not).
  void download_ended(const QString& path, bool succeeded);

protected:
  // None (or an invalid address): the window stays empty.
  virtual std::optional<QString> get_url() = 0;
  // Called once, while the view is built; none for sites that need nothing.
  virtual std::unique_ptr<QWebEngineUrlRequestInterceptor> get_request_interceptor() = 0;
  // The file to save a download in; empty refuses it. Asks the user.
  virtual QString choose_download_path(const QString& proposed, const QString& filter);
  // Shown as the page of a window that has no address to load; empty leaves
  // it blank. Called once, after get_url().
  virtual QString get_empty_page_message() { return {}; }

  QWidget* get_main_area_widget() override;
  QWidget* get_status_bar() override;

private:
  void on_load_started();
  void on_load_progress(int percent);
  void on_load_finished(bool ok);
  void on_download_requested(QWebEngineDownloadRequest* download);
  void on_download_finished(QWebEngineDownloadRequest* download, const QString& path);
  void show_message_page(const QString& message);
  void stop_busy();
  void dispose();

  std::unique_ptr<QWebEngineUrlRequestInterceptor> interceptor_;
  QPointer<QWebEngineProfile> profile_;
  QPointer<QWebEnginePage> page_;
  QPointer<QWebEngineView> view_;
  QProgressBar* progress_ = nullptr;
  QUrl start_url_;
  // The busy indicator is shared by the whole program, so the window stops
  // only the start it made itself: either when the page finished or after
  // the automatic stop, never both.
  QTimer busy_auto_stop_;
  bool busy_started_ = false;
  // The main window's busy bar, or none.
  IndicatorProgressBar* busy_bar_ = nullptr;
};

}  // namespace corvexa::online
