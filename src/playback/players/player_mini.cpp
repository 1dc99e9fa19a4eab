/*
 * Plays a live stream or a file with the controls of VlcPlayerWidget, under a bottom row chosen
 * once in the constructor. start_stop picks the address, open_media prepares it and start_playback
 * sets it going. An RTSP address goes straight to the media player while any other becomes a list,
 * and the later steps tell the two apart by asking playback_ for a list player. State changes come
 * back through on_state, which updates the play button and the state text.
 */
#include "playback/players/player_mini.h"

#include <vlc/vlc.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "playback/players/view_geometry.h"
#include "playback/players/vlc_options.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

constexpr ButtonSizes SIZES = PLAYER_MINI_BUTTON_SIZES;

}  // namespace

PlayerMini::PlayerMini(const shell::AppServices& services, QString device_id, QString stream_name,
                       bool rtsp_player, QWidget* parent)
    : VlcPlayerWidget(services, stream_name, {}, parent),
      device_id_(std::move(device_id)),
      stream_name_(std::move(stream_name)),
      rtsp_player_(rtsp_player) {
  // Nothing plays until start_stop or play_pause is called, so the widget begins as paused.
  paused_ = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QToolBar* manipulation = make_plain_toolbar(this, SIZES.small);
  manipulation->addWidget(make_fullscreen_button(SIZES.small));
  manipulation->addWidget(make_zoom_button(SIZES.small));
  manipulation->addWidget(make_image_tool_button(SIZES.small));
  layout->addWidget(manipulation);
  put_video_in(layout, 1);
  layout->addWidget(rtsp_player_ ? build_stream_bottom() : build_file_bottom());
  // Comes last because the bottom row creates play_button_.
  set_paused_mark(true);
}

QWidget* PlayerMini::build_stream_bottom() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QToolBar* information = make_plain_toolbar(row, SIZES.small);
  state_label_ = new QLabel(row);
  resolution_label_ = new QLabel(row);
  codec_label_ = new QLabel(row);
  speed_label_ = new QLabel(speed_text(rate_), row);
  for (QLabel* label : {state_label_, resolution_label_, codec_label_, speed_label_}) {
    label->setContentsMargins(4, 0, 4, 0);
    information->addWidget(label);
  }
  layout->addWidget(information);
  layout->addStretch(1);
  QToolBar* playback = make_plain_toolbar(row, SIZES.small);
  // A second click on a stream calls stop; only the file variant's button pauses.
  play_button_ = create_stylable_button("play", SIZES.play, SIZES.play, [this] { start_stop(); });
  play_button_->setToolTip(tr("Play/Pause"));
  playback->addWidget(play_button_);
  layout->addWidget(playback);
  return row;
}

// state_label_ stays null in this variant, which is why on_state tests it.
QWidget* PlayerMini::build_file_bottom() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  play_button_ = create_stylable_button("play", SIZES.play, SIZES.play, [this] { play_pause(); });
  play_button_->setToolTip(tr("Play/Pause"));
  layout->addWidget(play_button_);
  layout->addWidget(make_position_slider(), 1);
  return row;
}

QString PlayerMini::tunnel_url() const {
  if (!services_.cman || device_id_.isEmpty()) return {};
  const std::optional<conn::SecuredConnection> connection =
      services_.cman->get_connection(device_id_, false);
  // A connection that is not CONNECTED, or has no port above 0, counts as no tunnel; start_stop
  // then does nothing.
  if (!connection || connection->connection_status != conn::ConnectionStatus::CONNECTED ||
      !connection->local_rtsp_port || *connection->local_rtsp_port <= 0)
    return {};
  return QStringLiteral("rtsp://localhost:%1/%2")
      .arg(*connection->local_rtsp_port)
      .arg(stream_name_);
}

void PlayerMini::open_media(const QString& url, const QString& device_name) {
  device_name_ = device_name;
  VlcPlayback::NewMedia media = prepare_open(url);
  if (!media.media) return;
  // The choice follows the address, not rtsp_player_: a file gets a list even under the stream
  // controls.
  if (is_rtsp_url(url))
    playback_.set_media(std::move(media));
  else
    playback_.set_list_media(std::move(media));
  schedule_media_info();
  after_open();
}

void PlayerMini::start_stop() {
  if (has_media_player()) {
    stop();
    return;
  }
  const QString url = !rtsp_url.isEmpty() ? rtsp_url : tunnel_url();
  if (url.isEmpty()) return;
  // Passing device_name_ back keeps it; the default argument would clear it and so turn snapshots
  // off.
  open_media(url, device_name_);
  start_playback();
}

void PlayerMini::start_playback() {
  // The list is asked first, since its media player may hold no media until the list starts.
  if (playback_.list_player()) {
    media_list_play();
    set_paused_mark(false);
  } else if (libvlc_media_player_t* player = playback_.player()) {
    libvlc_media_player_play(player);
    start_update_timer();
    set_paused_mark(false);
  }
}

void PlayerMini::play_pause() {
  // A list that was prepared but never started has nothing in the media
  // player yet: start the list instead.
  libvlc_media_player_t* player = playback_.player();
  if (player && playback_.list_player() && !libvlc_media_player_get_media(player)) {
    start_playback();
    return;
  }
  VlcPlayerWidget::play_pause();
}

void PlayerMini::pause() {
  libvlc_media_player_t* player = playback_.player();
  if (!player || !libvlc_media_player_is_playing(player)) return;
  libvlc_media_player_set_pause(player, 1);
  // The bridge must know of the pause: only a change from paused to running makes it drop the
  // backlog and wait for a key frame.
  if (playback_.bridge()) playback_.bridge()->set_paused(true);
  set_paused_mark(true);
}

void PlayerMini::media_list_play() {
  if (!playback_.list_player()) return;
  // Index 0 is the one item of the list.
  libvlc_media_list_player_play_item_at_index(playback_.list_player(), 0);
  start_update_timer();
}

void PlayerMini::media_list_pause() {
  if (playback_.list_player()) libvlc_media_list_player_set_pause(playback_.list_player(), 1);
}

void PlayerMini::media_list_loop(bool loop) {
  // Without a list the mode is not remembered here, so a caller has to set it again after opening,
  // as MiniPlayerAdaptor::play does.
  if (!playback_.list_player()) return;
  libvlc_media_list_player_set_playback_mode(
      playback_.list_player(), loop ? libvlc_playback_mode_loop : libvlc_playback_mode_default);
}

bool PlayerMini::media_list_is_playing() const {
  return playback_.list_player() && libvlc_media_list_player_is_playing(playback_.list_player());
}

// Opening and the end of a segment change the text but leave the paused mark as it was.
void PlayerMini::on_state(int state_code) {
  if (state_code == STATE_PLAYING) set_paused_mark(false);
  if (state_code == STATE_STOPED || state_code == STATE_PAUSED) set_paused_mark(true);
  if (state_label_) state_label_->setText(state_text(state_code));
}

std::optional<QString> PlayerMini::snapshot_folder() const {
  if (device_name_.isEmpty()) return std::nullopt;
  return QDir(get_images_dir()).filePath(device_name_);
}

// Escape is used up here only in full screen; otherwise the base class gets it like other keys.
void PlayerMini::handle_key(int key) {
  if (key == Qt::Key_Escape && is_full_screen()) {
    leave_full_screen();
    return;
  }
  VlcPlayerWidget::handle_key(key);
}

}  // namespace corvexa::playback
