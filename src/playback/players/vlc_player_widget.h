#pragma once
// What Player and PlayerMini share: one libVLC instance, media player and
// media of their own, the state, time, buffering, statistics and media
// information notifications, digital zoom with panning, full screen with an
// on-screen title, snapshots, and the delayed release on stop.
//
// Threads: event-loop thread only. libVLC's events reach it through the
// relay (queued); its notifications are therefore all emitted on the
// event-loop thread. Timers (refresh, media information, delayed release)
// are event-loop timers. After stop's release or the destructor, no libVLC
// thread of the player runs and none of its events is delivered.

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <optional>

#include "playback/players/drag_pan.h"
#include "playback/players/media_records.h"
#include "playback/players/player_constants.h"
#include "playback/players/vlc_event_relay.h"
#include "playback/players/vlc_playback.h"
#include "shell/app_services.h"

class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;

namespace corvexa::playback {

class FullScreenPlayer;
class VideoSurface;

class VlcPlayerWidget : public QWidget {
  Q_OBJECT
public:
  ~VlcPlayerWidget() override;

  // Pauses a playing media, plays one that is not playing; two toggles never
  // interleave.
  virtual void play_pause();
  // Closes full screen now and releases libVLC `delay_ms` later.
  void stop(int delay_ms = DEFAULT_STOP_DELAY_MSEC);
  // Per mille of the media's length (0 to 1000).
  void set_position(int per_mille);
  // Fraction 0 to 1; 0 without a media player.
  double get_position() const;
  // libVLC writes the picture at its source size; true on success.
  bool take_snapshot(const QString& file_path);

  void start_indicator();
  void stop_indicator();

  void zoom_in();
  void zoom_out();
  void zoom_reset();
  void set_zoom(double scale);
  void pan_by(QPoint delta);

  void enter_full_screen();
  void leave_full_screen();
  bool is_full_screen() const;
  FullScreenPlayer* full_screen_window() const;

  // Left-button drags over the video pan it (the full-screen window passes
  // its drags on here too).
  void drag_press(QPoint position, Qt::MouseButton button);
  void drag_move(QPoint position);
  void drag_release();

  bool is_live() const { return live_; }
  std::optional<QDateTime> playback_start_time() const { return playback_start_time_; }
  QString medianame() const { return medianame_; }
  QString window_name() const { return window_name_; }
  QString icon_name() const { return icon_name_; }
  bool has_media_player() const { return playback_.player() != nullptr; }
  bool is_paused() const { return paused_; }
  std::optional<double> zoom_value() const { return zoom_; }
  QPoint pan_offset() const { return pan_offset_; }
  VideoSurface* video_surface() const { return surface_; }
  // The RTSP bridge behind the media, none when libVLC reads the address itself.
  const RtspBridge* bridge() const { return playback_.bridge(); }

Q_SIGNALS:
  void state_changed(const QString& state_text);
  void state_changed_code(int state_code);
  void pos_changed(qint64 media_time_ms);
  void buffering(int percent);
  void media_stats_signal(const corvexa::playback::MediaStats& stats);
  void media_info_signal(const corvexa::playback::MediaInfo& info);

protected:
  VlcPlayerWidget(const shell::AppServices& services, QString window_name, QString icon_name,
                  QWidget* parent);

  // The common start of an open: a pending delayed release done at once,
  // then the instance (once per life between stops), a media for the
  // address with the media options and the media player (once). Logs and
  // answers an empty media when a step failed.
  VlcPlayback::NewMedia prepare_open(const QString& url);
  void after_open();
  void start_update_timer();
  void schedule_media_info();

  // Called after each state notification (PlayerMini follows it).
  virtual void on_state(int) {}
  // The snapshot folder, none when snapshots are not possible.
  virtual std::optional<QString> snapshot_folder() const = 0;
  // The full-screen window's icon, empty for none.
  virtual QString full_screen_icon() const { return icon_name_; }
  // The play button's isPaused after a stop.
  virtual bool paused_after_stop() const { return false; }
  // Whether the slider follows the position at each refresh.
  virtual bool slider_follows_position() const;

  void set_paused_mark(bool paused);
  void snapshot_to_image_tool();
  virtual void handle_key(int key);
  void release_now();

  // Widgets the subclasses build; any may be none.
  // A tool bar that stays where the layout put it.
  static QToolBar* make_plain_toolbar(QWidget* parent, int icon_size);
  QPushButton* make_fullscreen_button(int size);
  QToolButton* make_zoom_button(int size);
  QPushButton* make_image_tool_button(int size);
  // Range 0 to 1000; moving it sets the position.
  QSlider* make_position_slider();
  void put_video_in(QBoxLayout* layout, int stretch);

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

  shell::AppServices services_;
  VlcEventRelay relay_;
  VlcPlayback playback_{relay_};
  VideoSurface* surface_ = nullptr;
  QWidget* filler_ = nullptr;
  QBoxLayout* video_layout_ = nullptr;
  QPushButton* play_button_ = nullptr;
  QToolButton* zoom_button_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* resolution_label_ = nullptr;
  QLabel* codec_label_ = nullptr;
  QLabel* speed_label_ = nullptr;

  QString window_name_;
  QString icon_name_;
  QString medianame_;
  bool live_ = false;
  bool paused_ = false;
  double rate_ = 1.0;

private:
  bool prepare_instance(const QString& url);
  VlcPlayback::NewMedia make_media(const QString& url);
  bool prepare_media_player();
  void begin_open(const QString& url);

  void handle_vlc_event(const VlcPlayerEvent& event);
  void notify_state(int state_code);
  void refresh();
  void publish_media_info();
  void apply_zoom();
  void on_slider_value(int value);
  void on_surface_wheel(int angle_delta);
  void on_surface_pressed(QPoint position, Qt::MouseButton button);
  bool has_input_focus() const;

  QPointer<FullScreenPlayer> full_screen_;
  QTimer update_timer_;
  QTimer media_info_timer_;
  QTimer release_timer_;
  std::optional<QDateTime> playback_start_time_;
  std::optional<double> zoom_;
  QPoint pan_offset_;
  DragPan drag_;
  std::mutex toggle_lock_;
  bool indicator_shown_ = false;
  bool moving_slider_ = false;
};

}  // namespace corvexa::playback
