#include "playback/players/mini_player_adaptor.h"

#include <QVBoxLayout>

#include "playback/players/player_mini.h"

namespace corvexa::playback {

MiniPlayerAdaptor::MiniPlayerAdaptor(const shell::AppServices& services,
                                     const MiniPlayerOptions& options, QWidget* parent)
    : MiniPlayer(parent),
      player_(new PlayerMini(services, options.device_id, options.stream_name, true, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(player_);
  connect(player_, &VlcPlayerWidget::state_changed_code, this,
          [this](int state_code) { set_playing(state_code == STATE_PLAYING); });
}

void MiniPlayerAdaptor::set_url(const QString& url) {
  stop_now();
  player_->rtsp_url = url;
}

QString MiniPlayerAdaptor::url() const { return player_->rtsp_url; }

void MiniPlayerAdaptor::play() {
  if (player_->rtsp_url.isEmpty() || player_->has_media_player()) return;
  player_->start_stop();
  // A file plays as a one-item list, which exists only once it started.
  player_->media_list_loop(loop_);
}

void MiniPlayerAdaptor::set_loop(bool loop) {
  loop_ = loop;
  player_->media_list_loop(loop);
}

void MiniPlayerAdaptor::stop_now() {
  // The release's own events are not delivered any more, so the end of
  // playback is announced here.
  player_->stop(0);
  set_playing(false);
}

bool MiniPlayerAdaptor::take_snapshot(const QString& file_path) {
  return playing_ && player_->take_snapshot(file_path);
}

void MiniPlayerAdaptor::set_playing(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  Q_EMIT playing_changed(playing);
}

}  // namespace corvexa::playback
