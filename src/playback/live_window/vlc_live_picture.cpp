/*
 * Drives a libVLC Player and translates its signals into those of LivePicture: state codes become
 * the live mark and the stopped report, and media time becomes a throttled cursor. The constructor
 * wires the signals and open() may be called again for another attempt. stop() is final, since it
 * sets stopped_, after which open() and both handlers return at once.
 */
#include "playback/live_window/vlc_live_picture.h"

#include "playback/live_window/live_window_logging.h"
#include "playback/players/player_constants.h"

namespace corvexa::playback {

namespace {

constexpr qint64 CURSOR_INTERVAL_MS = 1000;

}  // namespace

VlcLivePicture::VlcLivePicture(const shell::AppServices& services, PlayerConfig config,
                               std::function<qint64()> clock, QObject* parent)
    : LivePicture(parent),
      player_(new Player(services, std::move(config))),
      clock_(std::move(clock)) {
  // The window's layout takes the player over; until then nobody else owns it.
  player_->setAttribute(Qt::WA_DeleteOnClose, false);
  connect(player_, &Player::state_changed, this, &LivePicture::status_changed);
  connect(player_, &Player::state_changed_code, this, &VlcLivePicture::on_state_code);
  connect(player_, &Player::buffering, this, &LivePicture::buffering);
  connect(player_, &Player::pos_changed, this, &VlcLivePicture::on_media_time);
  connect(player_, &Player::media_info_signal, this,
          [this](const MediaInfo& info) { Q_EMIT media_info(info.to_json()); });
  connect(player_, &Player::media_stats_signal, this,
          [this](const MediaStats& stats) { Q_EMIT media_stats(stats.to_json()); });
}

VlcLivePicture::~VlcLivePicture() {
  // A player nobody adopted goes with this object.
  if (player_ && !player_->parent()) delete player_;
}

void VlcLivePicture::open(const QString& url) {
  if (stopped_ || !player_) return;
  last_cursor_ms_.reset();
  player_->open_media(url);
}

void VlcLivePicture::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (!player_) return;
  // Status and buffering are relayed signal to signal and never pass the stopped_ check, so only
  // this disconnect keeps the reports of the stop below from reaching the window.
  disconnect(player_, nullptr, this, nullptr);
  player_->stop(0);
  player_->deleteLater();
}

void VlcLivePicture::on_state_code(int code) {
  if (stopped_) return;
  if (code == STATE_STOPED) {
    Q_EMIT playing_changed(false);
    Q_EMIT stream_stopped();
  } else if (code == STATE_PAUSED) {
    Q_EMIT playing_changed(false);
  } else if (code == STATE_PLAYING) {
    Q_EMIT playing_changed(true);
  }
}

void VlcLivePicture::on_media_time(qint64 media_time_ms) {
  if (stopped_ || !player_) return;
  const std::optional<QDateTime> start = player_->playback_start_time();
  // Without a start time, media time cannot be placed on the timeline; returning here leaves the
  // throttle unused for the next report.
  if (!start) return;
  const qint64 now = clock_();
  // The first report after open() passes because last_cursor_ms_ is empty. With a cursor sent at
  // 5000, a report at 6000 is dropped and one at 6001 passes.
  if (last_cursor_ms_ && now - *last_cursor_ms_ <= CURSOR_INTERVAL_MS) return;
  last_cursor_ms_ = now;
  Q_EMIT cursor_moved(static_cast<double>(start->toMSecsSinceEpoch() + media_time_ms) / 1000.0);
}

}  // namespace corvexa::playback
