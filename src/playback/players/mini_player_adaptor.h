#pragma once
// The mini player as windows outside the video library see it: a PlayerMini
// behind the MiniPlayer interface of the console (see mini_player.h).
// Event-loop thread only.

#include "playback/mini_player.h"

namespace corvexa::playback {

class PlayerMini;

class MiniPlayerAdaptor : public MiniPlayer {
  Q_OBJECT
public:
  MiniPlayerAdaptor(const shell::AppServices& services, const MiniPlayerOptions& options,
                    QWidget* parent = nullptr);

  void set_url(const QString& url) override;
  QString url() const override;
  void play() override;
  void stop_now() override;
  bool is_playing() const override { return playing_; }
  void set_loop(bool loop) override;
  bool take_snapshot(const QString& file_path) override;

  PlayerMini* player() const { return player_; }

private:
  void set_playing(bool playing);

  PlayerMini* player_ = nullptr;
  bool playing_ = false;
  bool loop_ = false;
};

}  // namespace corvexa::playback
