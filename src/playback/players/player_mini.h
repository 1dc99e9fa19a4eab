#pragma once
// The reduced embedded player of the inputs test tab, the camera setup
// assistant and the alerts dashboard: a device's stream through its tunnel
// (start/stop), or a file or segment played as a one-item list that can
// loop; zoom, full screen and snapshots as in Player.
// Event-loop thread only (see VlcPlayerWidget for the libVLC side).

#include "playback/players/vlc_player_widget.h"

class QLabel;

namespace corvexa::playback {

class PlayerMini : public VlcPlayerWidget {
  Q_OBJECT
public:
  // stream_name: the RTSP path on the device and the overlay text.
  // rtsp_player false gives the file-loop variant.
  PlayerMini(const shell::AppServices& services, QString device_id, QString stream_name,
             bool rtsp_player = true, QWidget* parent = nullptr);

  // When set, start/stop plays this address instead of the device's tunnel.
  QString rtsp_url;

  // Prepares the address without starting it; the device name names the
  // snapshot folder (no name, no snapshots).
  void open_media(const QString& url, const QString& device_name = {});
  // Starts the stream (rtsp_url, or the connected tunnel's RTSP forward) when
  // nothing is open, stops it otherwise.
  void start_stop();
  void play_pause() override;
  void pause();

  void media_list_play();
  void media_list_pause();
  void media_list_loop(bool loop);
  bool media_list_is_playing() const;

  QString device_id() const { return device_id_; }
  QString stream_name() const { return stream_name_; }
  bool rtsp_player() const { return rtsp_player_; }
  QLabel* state_label() const { return state_label_; }

  // "rtsp://localhost:<local_rtsp_port>/<stream_name>" of the device's
  // connected tunnel; empty without one.
  QString tunnel_url() const;

protected:
  void on_state(int state_code) override;
  std::optional<QString> snapshot_folder() const override;
  QString full_screen_icon() const override { return {}; }
  bool paused_after_stop() const override { return !rtsp_player_; }
  void handle_key(int key) override;

private:
  QWidget* build_stream_bottom();
  QWidget* build_file_bottom();
  void start_playback();

  const QString device_id_;
  const QString stream_name_;
  const bool rtsp_player_;
  QString device_name_;
  QLabel* state_label_ = nullptr;
};

}  // namespace corvexa::playback
