/*
 * Builds the full player around the video of VlcPlayerWidget and turns its buttons into seeks and
 * rate changes on the libVLC media player. The constructor stacks the title row, the video, the
 * position slider and the bottom row, so the widgets that open_media shows or hides exist before
 * anything is opened. open_media prepares an address, hands the media to playback_ and starts it.
 * jump and set_rate ask playback_ for the player at each call and do nothing while there is none.
 */
#include "playback/players/player.h"

#include <vlc/vlc.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/settings.h"
#include "playback/players/players_logging.h"
#include "playback/players/view_geometry.h"
#include "playback/players/vlc_options.h"
#include "shell/window_openers.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

constexpr ButtonSizes SIZES = PLAYER_BUTTON_SIZES;

}  // namespace

// Base classes are initialised before members, so window_name and icon_name are read before config
// is moved away. The rows are built in the body because build_top_row needs config_ filled.
Player::Player(const shell::AppServices& services, PlayerConfig config, QWidget* parent)
    : VlcPlayerWidget(services, config.window_name, config.icon_name, parent),
      config_(std::move(config)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(build_top_row());
  put_video_in(layout, 1);
  layout->addWidget(make_position_slider());
  layout->addWidget(build_bottom_row());
}

QWidget* Player::build_top_row() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QToolBar* manipulation = make_plain_toolbar(row, SIZES.small);
  manipulation->addWidget(make_fullscreen_button(SIZES.small));
  // Only a player with link settings gets the archive menu. Its entries capture this and read
  // config_ when they are triggered.
  if (!config_.archive_link_settings.isEmpty()) {
    auto* menu = new QMenu(row);
    for (const char* entry : {"Last 30s", "Last 60s", "Last 5m", "Last 15m"})
      menu->addAction(tr(entry), this,
                      [this] { shell::open_archive_window(config_.archive_link_settings); });
    menu->addSeparator();
    menu->addAction(tr("Last 24h"), this,
                    [this] { shell::open_archive_window(config_.archive_link_settings); });
    QToolButton* archive =
        create_stylable_tool_button(row, "openarchivebutton", menu, 64, SIZES.small);
    archive->setText(tr("Archive"));
    archive->setToolButtonStyle(Qt::ToolButtonTextOnly);
    manipulation->addWidget(archive);
  }
  manipulation->addWidget(make_zoom_button(SIZES.small));
  manipulation->addSeparator();
  manipulation->addWidget(make_image_tool_button(SIZES.small));
  layout->addWidget(manipulation);
  layout->addStretch(1);

  QToolBar* title = make_plain_toolbar(row, SIZES.small);
  if (!icon_name_.isEmpty()) title->addWidget(create_stylable_icon_widget(icon_name_, 24, 24));
  title->addWidget(new QLabel(window_name_, row));
  layout->addWidget(title);
  return row;
}

QWidget* Player::build_bottom_row() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QToolBar* information = make_plain_toolbar(row, SIZES.small);
  resolution_label_ = new QLabel(row);
  codec_label_ = new QLabel(row);
  // The label needs its first text here, since set_rate rewrites it only when a media player
  // exists.
  speed_label_ = new QLabel(speed_text(rate_), row);
  for (QLabel* label : {resolution_label_, codec_label_, speed_label_}) {
    label->setContentsMargins(4, 0, 4, 0);
    information->addWidget(label);
  }
  layout->addWidget(information);
  layout->addStretch(1);
  layout->addWidget(build_playback_toolbar());
  return row;
}

// The sign of seconds gives the direction: -30 goes back, 30 goes forward.
QPushButton* Player::add_jump_button(QToolBar* bar, const char* name, const QString& tooltip,
                                     int seconds) {
  QPushButton* button =
      create_stylable_button(name, SIZES.medium, SIZES.medium, [this, seconds] { jump(seconds); });
  button->setToolTip(tooltip);
  bar->addWidget(button);
  return button;
}

// One text serves all four steps: "Back %1s" becomes "Back 60s" for 60, and with sign -1 that
// entry calls jump(-60).
QToolButton* Player::add_jump_menu(QToolBar* bar, const char* name, const QString& tooltip,
                                   const QString& entry, int sign) {
  auto* menu = new QMenu(bar);
  for (int seconds : {60, 120, 180, 240})
    menu->addAction(entry.arg(seconds), this, [this, seconds, sign] { jump(sign * seconds); });
  QToolButton* button = create_stylable_tool_button(bar, name, menu, 36, SIZES.small);
  button->setToolTip(tooltip);
  bar->addWidget(button);
  return button;
}

QToolBar* Player::build_playback_toolbar() {
  playback_toolbar_ = make_plain_toolbar(this, SIZES.small);
  QToolBar* bar = playback_toolbar_;
  add_jump_button(bar, "replay30", tr("Replay 30s"), -30);
  add_jump_button(bar, "replay10", tr("Replay 10s"), -10);
  add_jump_button(bar, "replay5", tr("Replay 5s"), -5);
  bar->addSeparator();
  play_button_ = create_stylable_button("play", SIZES.play, SIZES.play, [this] { play_pause(); });
  play_button_->setToolTip(tr("Play/Pause"));
  // open_media starts playing at once, so the button begins without the paused mark, unlike in
  // PlayerMini.
  set_paused_mark(false);
  bar->addWidget(play_button_);
  bar->addSeparator();
  add_jump_button(bar, "forward5", tr("Forward 5s"), 5);
  add_jump_button(bar, "forward10", tr("Forward 10s"), 10);
  add_jump_button(bar, "forward30", tr("Forward 30s"), 30);
  for (int i = 0; i < 3; ++i) bar->addSeparator();
  QPushButton* slower_button =
      create_stylable_button("slowmotionvideo", SIZES.small, SIZES.small, [this] { slower(); });
  slower_button->setToolTip(tr("Slower playback"));
  bar->addWidget(slower_button);
  QPushButton* faster_button =
      create_stylable_button("fastforward", SIZES.small, SIZES.small, [this] { faster(); });
  faster_button->setToolTip(tr("Faster playback"));
  bar->addWidget(faster_button);
  for (int i = 0; i < 3; ++i) bar->addSeparator();
  add_jump_menu(bar, "replay", tr("Replay"), tr("Back %1s"), -1);
  add_jump_menu(bar, "forward", tr("Forward"), tr("Forward %1s"), 1);
  return bar;
}

void Player::open_media(const QString& url) {
  VlcPlayback::NewMedia media = prepare_open(url);
  // Without media the method ends here: nothing is started, and the slider and toolbar keep their
  // visibility.
  if (!media.media) return;
  playback_.set_media(std::move(media));
  // Serves as the start, so the new media has to be in playback_ by now.
  play_pause();
  schedule_media_info();
  after_open();
  // A live stream has no length to seek in.
  slider_->setVisible(!live_);
  playback_toolbar_->setVisible(!live_);
}

void Player::jump(int seconds) {
  libvlc_media_player_t* player = playback_.player();
  if (!player) return;
  // libVLC counts in milliseconds: at 12000, jump(5) asks for 17000. The LL suffix keeps the
  // product in 64 bits, and the sum is passed on without clamping.
  libvlc_media_player_set_time(player, libvlc_media_player_get_time(player) + seconds * 1000LL);
}

// Two calls take 1.0 to 0.25. Halving and doubling are exact in binary here, so two calls of
// faster lead back to 1.0.
void Player::slower() { set_rate(rate_ / 2.0); }

void Player::faster() { set_rate(rate_ * 2.0); }

void Player::set_rate(double rate) {
  libvlc_media_player_t* player = playback_.player();
  // rate_, libVLC's rate and the label change together here or not at all.
  if (!player) return;
  rate_ = rate;
  libvlc_media_player_set_rate(player, static_cast<float>(rate_));
  speed_label_->setText(speed_text(rate_));
}

// The name in the archive link wins over the device's; a missing key reads as an empty string.
// "Door" gives the subfolder Door of the images folder, and no name gives the images folder
// itself, so unlike PlayerMini this returns a folder in every case.
std::optional<QString> Player::snapshot_folder() const {
  QString name = config_.archive_link_settings.value("name").toString();
  if (name.isEmpty()) name = config_.device_settings.value("name").toString();
  const QString images = get_images_dir();
  return name.isEmpty() ? images : QDir(images).filePath(name);
}

}  // namespace corvexa::playback
