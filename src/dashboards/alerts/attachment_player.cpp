/*
 * Shows either a picture or a looping video for the current alert. show_row() and row_changed()
 * record the alert's key, then display its state icon or go on to start_playing(), which looks for
 * a video file first and a picture file second. A delayed start compares its key with current_, so
 * it does nothing once another alert is selected. The video player is made on demand and reused,
 * and stop() deletes it for good.
 */
#include "dashboards/alerts/attachment_player.h"

#include <QTimer>

#include "dashboards/dashboards_logging.h"
#include "dashboards/store/alert_attachment_status.h"
#include "playback/mini_player.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

void StatePicture::set_picture(const QString& base_name) {
  base_name_ = base_name;
  // The image is dropped before redrawing because redraw() prefers image_ to the icon name.
  image_file_.clear();
  image_ = QImage();
  redraw();
}

void StatePicture::set_image_file(const QString& path) {
  image_ = QImage(path);
  if (image_.isNull()) {
    qCWarning(LOG_DASHBOARDS).noquote() << "Attachment is not a picture:" << path;
    set_picture(attachment_status_icon(static_cast<int>(AlertAttachmentStatus::LOADED)));
    return;
  }
  base_name_.clear();
  image_file_ = path;
  redraw();
}

void StatePicture::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  redraw();
}

void StatePicture::redraw() {
  if (!image_.isNull()) {
    // Scales from the full image each time, so repeated resizing loses no detail: 1600x900 in a
    // 320x240 label becomes 320x180. The 16-pixel floor keeps the target from being empty while
    // the label has no size.
    setPixmap(QPixmap::fromImage(image_.scaled(size().expandedTo(QSize(16, 16)),
                                               Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return;
  }
  if (base_name_.isEmpty()) {
    clear();
    return;
  }
  const int side = qMax(16, qMin(width(), height()));
  setPixmap(get_stylable_icon(base_name_).pixmap(side, side));
}

AttachmentPlayer::AttachmentPlayer(const shell::AppServices& services,
                                   std::chrono::milliseconds start_delay, QWidget* parent)
    : QStackedWidget(parent),
      services_(services),
      start_delay_(start_delay),
      picture_(new StatePicture(this)) {
  picture_->setAlignment(Qt::AlignCenter);
  // An explicit minimum overrides the label's own hint, which follows its pixmap and would keep
  // the stack from shrinking below the last picture.
  picture_->setMinimumSize(64, 64);
  addWidget(picture_);
}

bool AttachmentPlayer::showing_player() const { return player_ && currentWidget() == player_; }

void AttachmentPlayer::show_row(const QSqlRecord& record) {
  current_ = alert_key(record);
  show_state(record);
  if (attachment_state(record) != static_cast<int>(AlertAttachmentStatus::LOADED)) return;
  const AlertKey key = current_;
  QTimer::singleShot(start_delay_, this, [this, key, record] {
    if (!stopped_ && current_ == key) start_playing(record);
  });
}

void AttachmentPlayer::row_changed(const QSqlRecord& record) {
  current_ = alert_key(record);
  if (attachment_state(record) == static_cast<int>(AlertAttachmentStatus::LOADED)) {
    // A clip already on screen is left running, so a change to another field does not restart it.
    if (!showing_player()) start_playing(record);
    return;
  }
  show_state(record);
}

void AttachmentPlayer::clear() {
  current_ = {};
  pause_player();
  picture_->set_picture({});
  setCurrentWidget(picture_);
}

void AttachmentPlayer::show_state(const QSqlRecord& record) {
  pause_player();
  picture_->set_picture(attachment_status_icon(attachment_state(record)));
  setCurrentWidget(picture_);
}

void AttachmentPlayer::start_playing(const QSqlRecord& record) {
  const QString local = record.value(QStringLiteral("attachments_processed")).toString();
  const std::optional<QString> file = first_playable_attachment(local);
  // With neither a video nor a picture the method returns and what is on show stays.
  if (!file) {
    // Pictures only: the first one takes the state picture's place.
    if (const std::optional<QString> picture = first_picture_attachment(local)) {
      pause_player();
      picture_->set_image_file(*picture);
      setCurrentWidget(picture_);
    }
    return;
  }
  playback::MiniPlayer* player = ensure_player();
  if (!player) return;
  pause_player();
  player->set_url(*file);
  player->set_loop(true);
  player->play();
  playing_file_ = *file;
  setCurrentWidget(player);
}

// The player is made on the first loaded alert: most alerts are looked at
// without their video, and the video library loads with the first player.
playback::MiniPlayer* AttachmentPlayer::ensure_player() {
  // After a failure player_ stays null, so the next loaded alert tries again. After stop() the
  // result is null and no new player is made.
  if (player_ || stopped_) return player_;
  playback::MiniPlayerOptions options;
  QString error;
  player_ = playback::make_mini_player(services_, options, this, &error);
  if (!player_) {
    qCWarning(LOG_DASHBOARDS).noquote() << "The attachment player is not available:" << error;
    return nullptr;
  }
  addWidget(player_);
  return player_;
}

void AttachmentPlayer::pause_player() {
  // The small player has no pause of its own; a stopped file starts again
  // from its beginning, which is what a looped clip does anyway.
  if (player_ && player_->is_playing()) player_->stop_now();
}

void AttachmentPlayer::stop() {
  stopped_ = true;
  current_ = {};
  if (!player_) return;
  player_->stop_now();
  // removeWidget() only takes the player out of the stack and does not delete it. The QPointer
  // turns null with the delete, so later calls see no player.
  removeWidget(player_);
  delete player_.data();
  playing_file_.clear();
}

}  // namespace corvexa::dashboards
