#pragma once
// The live view window: one pipeline's stream through the device tunnel's
// RTSP port, beside the side panel (filters, media information, frame rates,
// help) and above a read-only metrics timeline whose cursor follows the
// picture. Both variants (libVLC player, or FFmpeg into the painted player)
// are this one class, so they share unique ids and layouts.
//
// Event-loop thread only. Start attempts run on event-loop timers: while the
// tunnel is not up, and after the standard player stopped, another follows
// RECONNECT_TIMEOUT later, for as long as the window lives; stop() ends them
// and nothing is opened after it.

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "api/vm_async_data_provider.h"
#include "playback/live_window/live_picture.h"
#include "playback/live_window/live_window_options.h"
#include "playback/players/player_status_bar.h"
#include "shell/app_services.h"
#include "shell/main_area_window.h"

class QLabel;
class QProgressBar;
class QSplitter;

namespace corvexa::conn {
class EventbusListener;
}

namespace corvexa::playback {

class SearchRightNavigation;
class TimelineWidget;

inline constexpr int LIVE_VIEW_HIST_LENGTH_SEC_DEFAULT = 2700;
// The dynamic property that style sheets read to mark a live picture.
inline constexpr const char* PLAYING_PROPERTY = "playing";

class LiveStreamFiltered : public shell::MainAreaWindow {
  Q_OBJECT
public:
  // `record`: a "pipeline" tree item (id, name, group_name, stream);
  // `archive_link`: the record the player's "Archive" button opens.
  LiveStreamFiltered(const shell::AppServices& services, const QJsonObject& record,
                     const QString& icon_base_name, QWidget* parent, const QString& window_name,
                     const QJsonObject& archive_link, LiveWindowOptions options = {});
  ~LiveStreamFiltered() override;

  // The stop sequence of the window's variant; no start attempt follows.
  void stop() override;
  // The side panel's collapse button: all room to the player (left false)
  // or to the panel (left true), and back.
  void collapseSplitter(bool left = true);
  void restoreSplitter();

  LiveVariant variant() const { return options_.variant; }
  bool is_playing() const { return playing_; }
  bool is_stopping() const { return stopping_; }
  QString status_text() const;
  // The address of the last start attempt that found the tunnel up.
  QString url() const { return url_; }
  // Start attempts made so far.
  int start_attempts() const { return attempts_; }
  bool retry_pending() const { return retry_timer_.isActive(); }

  LivePicture* picture() const { return picture_; }
  TimelineWidget* timeline() const { return timeline_; }
  SearchRightNavigation* panel() const { return panel_; }
  conn::EventbusListener* listener() const { return listener_; }
  QLabel* status_label() const { return status_label_; }
  QProgressBar* buffering_bar() const { return buffering_bar_; }
  QSplitter* top_splitter() const { return top_splitter_; }
  QSplitter* content_splitter() const { return content_splitter_; }

protected:
  QWidget* get_main_area_widget() override;
  QWidget* get_status_bar() override;

private:
  LivePicture* make_picture(const QJsonObject& archive_link);
  void connect_picture();
  SearchRightNavigation* make_panel();
  void set_initial_range();
  void start_attempt();
  void schedule_retry(const QString& reason);
  void on_stream_stopped();
  void set_status(const QString& text);
  void set_playing(bool playing);
  void move_cursor(double seconds);
  std::optional<conn::SecuredConnection> tunnel() const;
  QString config_value_text(const char* key) const;

  shell::AppServices services_;
  LiveWindowOptions options_;
  QString device_id_;
  QString stream_;
  QJsonObject archive_link_;
  std::unique_ptr<api::VmAsyncDataProvider> provider_;
  conn::EventbusListener* listener_ = nullptr;
  QPointer<LivePicture> picture_;
  TimelineWidget* timeline_ = nullptr;
  SearchRightNavigation* panel_ = nullptr;
  QSplitter* top_splitter_ = nullptr;
  QSplitter* content_splitter_ = nullptr;
  QByteArray top_splitter_state_;
  QLabel* status_label_ = nullptr;
  QProgressBar* buffering_bar_ = nullptr;
  QTimer retry_timer_;
  QString url_;
  int attempts_ = 0;
  bool playing_ = false;
  bool stopping_ = false;
};

}  // namespace corvexa::playback
