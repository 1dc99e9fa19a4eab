#include "playback/live_window/painted_live_picture.h"

#include "playback/live/live_playback.h"
#include "playback/live/player_widget.h"

namespace corvexa::playback {

PaintedLivePicture::PaintedLivePicture(DecodingTiming timing, std::function<qint64()> clock,
                                       QObject* parent)
    : LivePicture(parent),
      player_(new PlayerWidget()),
      playback_(std::make_unique<LivePlayback>(player_, timing, std::move(clock))) {
  connect(playback_.get(), &LivePlayback::status_changed, this, &LivePicture::status_changed);
  connect(playback_.get(), &LivePlayback::playing_changed, this, &LivePicture::playing_changed);
  connect(playback_.get(), &LivePlayback::cursor_moved, this, &LivePicture::cursor_moved);
  // Frame-rate reports are of no use to the window.
}

PaintedLivePicture::~PaintedLivePicture() {
  // LivePlayback touches the player while stopping, so the player has to be
  // there for that; one nobody adopted goes with this object, after it.
  stop();
  playback_.reset();
  if (player_ && !player_->parent()) delete player_;
}

QWidget* PaintedLivePicture::widget() const { return player_; }

void PaintedLivePicture::open(const QString& url) { playback_->start(url); }

void PaintedLivePicture::stop() {
  if (!player_) return;
  playback_->stop();
}

}  // namespace corvexa::playback
