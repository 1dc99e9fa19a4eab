/*
 * Base behaviour of a video widget on top of libVLC: opening, pausing, stopping, zoom, panning,
 * full screen, snapshots and the display of state. An open runs through prepare_open, which makes
 * the instance, the media and the media player in that order and returns the media for the caller
 * to set. From then on libVLC's events arrive in handle_vlc_event and become signals, while timers
 * poll the position, the statistics and the track details. Zoom and pan share zoom_ and
 * pan_offset_, and full screen lends the one video surface to another window. release_now ends it
 * and resets that state for the next open.
 */
#include "playback/players/vlc_player_widget.h"

#include <vlc/vlc.h>

#include <QBoxLayout>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "core/settings.h"
#include "playback/players/full_screen_player.h"
#include "playback/players/players_logging.h"
#include "playback/players/rtsp_capability.h"
#include "playback/players/video_surface.h"
#include "playback/players/video_window.h"
#include "playback/players/view_geometry.h"
#include "playback/players/vlc_options.h"
#include "shell/window_openers.h"
#include "widgets/indicator_progress_bar.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

struct ZoomEntry {
  const char* text;
  double scale;
};
// Scales relative to the video's own pixels, as libVLC takes them: at 2.0 a 640x480 picture is
// drawn 1280x960. Fitting to the window is scale 0, which the menu offers as its reset entry.
constexpr ZoomEntry ZOOM_MENU[] = {{"0.5x", 0.5}, {"0.8x", 0.8}, {"1.0x", 1.0}, {"1.1x", 1.1},
                                   {"1.3x", 1.3}, {"1.5x", 1.5}, {"2x", 2.0},   {"4x", 4.0},
                                   {"6x", 6.0},   {"8x", 8.0}};

// The size of the first video output. On failure the result is an invalid QSize (-1 by -1), so
// callers can test isEmpty() or height() <= 0.
QSize video_size(libvlc_media_player_t* player) {
  unsigned width = 0;
  unsigned height = 0;
  if (libvlc_video_get_size(player, 0, &width, &height) != 0) return {};
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

QString small(const QString& text) {
  // The text is escaped because the label interprets the result as rich text.
  return QStringLiteral("<small>%1</small>").arg(text.toHtmlEscaped());
}

}  // namespace

VlcPlayerWidget::VlcPlayerWidget(const shell::AppServices& services, QString window_name,
                                 QString icon_name, QWidget* parent)
    : QWidget(parent),
      services_(services),
      window_name_(std::move(window_name)),
      icon_name_(std::move(icon_name)) {
  // Closing the widget deletes it, and the destructor then takes libVLC down.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::ClickFocus);
  connect(&relay_, &VlcEventRelay::vlc_event, this, &VlcPlayerWidget::handle_vlc_event);
  update_timer_.setInterval(UPDATE_TIMER_MSEC);
  connect(&update_timer_, &QTimer::timeout, this, &VlcPlayerWidget::refresh);
  media_info_timer_.setSingleShot(true);
  media_info_timer_.setInterval(MEDIA_INFO_DELAY_MSEC);
  connect(&media_info_timer_, &QTimer::timeout, this, &VlcPlayerWidget::publish_media_info);
  // No interval is set here; stop() gives the delay with each start.
  release_timer_.setSingleShot(true);
  connect(&release_timer_, &QTimer::timeout, this, &VlcPlayerWidget::release_now);

  surface_ = new VideoSurface(this);
  filler_ = new QWidget(this);
  filler_->hide();
  connect(surface_, &VideoSurface::mouse_pressed, this, &VlcPlayerWidget::on_surface_pressed);
  // The surface keeps reporting input while it sits in the full-screen window. This guard and
  // those in the handlers below leave that input to the full-screen window, so one action is not
  // carried out twice.
  connect(surface_, &VideoSurface::mouse_moved, this, [this](QPoint position) {
    if (!full_screen_) drag_move(position);
  });
  connect(surface_, &VideoSurface::mouse_released, this, [this] {
    if (!full_screen_) drag_release();
  });
  connect(surface_, &VideoSurface::double_clicked, this, [this] {
    if (!full_screen_) enter_full_screen();
  });
  connect(surface_, &VideoSurface::wheel_turned, this, &VlcPlayerWidget::on_surface_wheel);
  connect(surface_, &VideoSurface::key_pressed, this, [this](int key) {
    if (!full_screen_) handle_key(key);
  });
}

VlcPlayerWidget::~VlcPlayerWidget() {
  // Everything libVLC runs for this player ends here, before the surface
  // that libVLC draws into is destroyed with the other children.
  release_timer_.stop();
  // Comes before the release, so that the surface is a child of this widget again while libVLC
  // shuts down.
  leave_full_screen();
  release_now();
  stop_indicator();
}

// On success the caller owns the returned media and must hand it to the playback or release it. A
// null media means that the open failed; the reason has been logged, and an instance made on the
// way stays for the next open.
VlcPlayback::NewMedia VlcPlayerWidget::prepare_open(const QString& url) {
  begin_open(url);
  if (!prepare_instance(url)) return {};
  VlcPlayback::NewMedia media = make_media(url);
  if (!media.media) return {};
  if (!prepare_media_player()) {
    // The media is released before `media` leaves scope and takes the bridge with it.
    libvlc_media_release(media.media);
    return {};
  }
  return media;
}

bool VlcPlayerWidget::prepare_instance(const QString& url) {
  if (playback_.instance()) {
    // An existing instance keeps the options it was created with; an RTSP address only raises
    // live_, which stays set until release_now.
    if (is_rtsp_url(url)) live_ = true;
    return true;
  }
  InstanceOptions options;
  try {
    options =
        build_instance_options(get_settings_dir(), get_settings_ui_value("log", "INFO").toString(),
                               url, libvlc_plays_rtsp());
    get_logs_dir();  // libVLC writes its log there but does not make the folder
  } catch (const std::exception& error) {
    qCCritical(LOG_PLAYERS).noquote() << "Open of" << url << "abandoned:" << error.what();
    return false;
  }
  qCDebug(LOG_PLAYERS).noquote() << "Setting up vlc options" << options.options.join(' ');
  if (!playback_.create_instance(options.options)) return false;
  // Set only once the instance exists, so a refused open leaves live_ as it was.
  live_ = options.live;
  return true;
}

VlcPlayback::NewMedia VlcPlayerWidget::make_media(const QString& url) {
  QStringList options;
  try {
    // Read for each media, so a changed hardware decoding setting or media option file takes
    // effect without a new instance.
    options = build_media_options(
        get_settings_dir(), get_settings_ui_value("disable_video_hw_acceleration", false).toBool());
  } catch (const std::exception& error) {
    qCCritical(LOG_PLAYERS).noquote() << "Open of" << url << "abandoned:" << error.what();
    return {};
  }
  // The bridge steps in only for RTSP addresses that this libVLC cannot open by itself.
  const bool bridged = is_rtsp_url(url) && !libvlc_plays_rtsp();
  return playback_.new_media(url, bridged, options);
}

bool VlcPlayerWidget::prepare_media_player() {
  // The surface is bound once for each media player, when it has just been made. ensure_player
  // also returns false for an existing player, hence the separate test below.
  if (playback_.ensure_player()) surface_->attach(playback_.player());
  return playback_.player() != nullptr;
}

void VlcPlayerWidget::begin_open(const QString& url) {
  // An open that comes while a delayed release is pending starts afresh,
  // instead of being released by it a moment later.
  if (release_timer_.isActive()) release_now();
  medianame_ = url;
  // Lets the first time event of the new media work the start time out again.
  playback_start_time_.reset();
}

void VlcPlayerWidget::after_open() {
  if (parentWidget()) parentWidget()->setCursor(Qt::ArrowCursor);
}

void VlcPlayerWidget::start_update_timer() {
  // Starting a running QTimer begins its interval anew; the test keeps frequent calls from putting
  // off the next refresh.
  if (!update_timer_.isActive()) update_timer_.start();
}

// Calling this again before the timer fires restarts the delay, so the media info is looked up
// once, after the last call.
void VlcPlayerWidget::schedule_media_info() { media_info_timer_.start(); }

void VlcPlayerWidget::play_pause() {
  // A toggle that arrives while another is under way is dropped, neither waited for nor queued.
  std::unique_lock guard(toggle_lock_, std::try_to_lock);
  if (!guard.owns_lock()) return;
  libvlc_media_player_t* player = playback_.player();
  if (!player) return;
  if (libvlc_media_player_is_playing(player)) {
    libvlc_media_player_set_pause(player, 1);
    if (playback_.bridge()) playback_.bridge()->set_paused(true);
    set_paused_mark(true);
  } else {
    // On resume the bridge goes first, so that data can flow again by the time the player asks for
    // it; on pause the player stops asking before the bridge is held.
    if (playback_.bridge()) playback_.bridge()->set_paused(false);
    libvlc_media_player_play(player);
    start_update_timer();
    set_paused_mark(false);
  }
}

void VlcPlayerWidget::set_paused_mark(bool paused) {
  paused_ = paused;
  if (play_button_) set_stylable_element_property(play_button_, "isPaused", paused);
}

// Full screen is left at once, the release follows from the event loop. Even a delay of 0 returns
// to the caller first, so this can be called from a state handler without the player vanishing
// underneath it. A second call restarts the delay; a negative delay counts as 0.
void VlcPlayerWidget::stop(int delay_ms) {
  leave_full_screen();
  release_timer_.start(std::max(0, delay_ms));
}

void VlcPlayerWidget::release_now() {
  // The timers stop first, so no callback is left waiting for a player that is about to go.
  release_timer_.stop();
  update_timer_.stop();
  media_info_timer_.stop();
  drag_.release();
  // Has to be read before release(), which empties the playback.
  const bool had_libvlc = !playback_.empty();
  playback_.release();
  stop_indicator();
  // With nothing open, zoom, speed and the paused mark are left alone, so repeated calls, such as
  // the one from the destructor, change nothing there.
  if (!had_libvlc) return;
  live_ = false;
  // Empty means that no zoom was chosen yet, unlike 0.0, which zoom_reset stores as an explicit
  // choice to fit.
  zoom_.reset();
  pan_offset_ = {};
  rate_ = 1.0;
  if (zoom_button_) zoom_button_->setText(zoom_text(0.0));
  if (speed_label_) speed_label_->setText(speed_text(rate_));
  set_paused_mark(paused_after_stop());
}

void VlcPlayerWidget::set_position(int per_mille) {
  // libVLC takes a fraction of the length: 250 per mille becomes 0.25. Without a player the call
  // has no effect.
  if (libvlc_media_player_t* player = playback_.player())
    libvlc_media_player_set_position(player, static_cast<float>(per_mille) / 1000.0f);
}

double VlcPlayerWidget::get_position() const {
  libvlc_media_player_t* player = playback_.player();
  // libVLC reports -1 when there is no position, which becomes 0 here.
  return player ? std::max(0.0f, libvlc_media_player_get_position(player)) : 0.0;
}

// Width and height 0 keep the video's original size, and libVLC returns 0 on success. When the
// path is a folder, libVLC picks the file name, which the Windows branch below relies on.
bool VlcPlayerWidget::take_snapshot(const QString& file_path) {
  libvlc_media_player_t* player = playback_.player();
  if (!player) return false;
  return libvlc_video_take_snapshot(
             player, 0, QDir::toNativeSeparators(file_path).toUtf8().constData(), 0, 0) == 0;
}

void VlcPlayerWidget::snapshot_to_image_tool() {
  try {
    const std::optional<QString> folder = snapshot_folder();
    // No folder or no player ends the request quietly; the failures after this are thrown and
    // logged at the end.
    if (!folder || !playback_.player()) return;
    if (!QDir().mkpath(*folder)) throw std::runtime_error("cannot make " + folder->toStdString());
#if defined(Q_OS_WIN)
    // libVLC names the file itself here; the newest file is the snapshot.
    if (!take_snapshot(*folder)) throw std::runtime_error("libVLC took no snapshot");
    QFileInfoList files = QDir(*folder).entryInfoList(QDir::Files);
    if (files.isEmpty()) throw std::runtime_error("no snapshot file in the folder");
    // Newest creation time first, so the first entry is the file just written.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.birthTime() > b.birthTime(); });
    const QString file_name = files.first().fileName();
#else
    const QString file_name = snapshot_file_name(QDateTime::currentDateTimeUtc());
    if (!take_snapshot(QDir(*folder).filePath(file_name)))
      throw std::runtime_error("libVLC took no snapshot");
#endif
    shell::open_image_tool(*folder, file_name);
  } catch (const std::exception& error) {
    qCCritical(LOG_PLAYERS) << "Snapshot for the image tool failed:" << error.what();
  }
}

// indicator_shown_ pairs each start of the busy bar with one stop from this widget, however many
// opening, playing and stop events arrive. Without it a repeated stop could end an indication
// begun elsewhere.
void VlcPlayerWidget::start_indicator() {
  if (indicator_shown_ || !services_.busy_bar) return;
  services_.busy_bar->start();
  indicator_shown_ = true;
}

void VlcPlayerWidget::stop_indicator() {
  if (!indicator_shown_) return;
  indicator_shown_ = false;
  if (services_.busy_bar) services_.busy_bar->stop();
}

void VlcPlayerWidget::handle_vlc_event(const VlcPlayerEvent& event) {
  // Drops events that were queued by an earlier media player: if the relay is now at session 5, an
  // event from session 4 is ignored. Session 0 belongs to no player.
  if (event.session == 0 || event.session != relay_.session() || !playback_.player()) return;
  // An exception must not leave a slot called by Qt's event loop, so failures in the handlers end
  // here in the log.
  try {
    switch (event.kind) {
      case VlcPlayerEvent::Kind::OPENING:
        start_indicator();
        notify_state(STATE_OPENING);
        break;
      case VlcPlayerEvent::Kind::PLAYING:
        stop_indicator();
        notify_state(STATE_PLAYING);
        break;
      case VlcPlayerEvent::Kind::PAUSED: notify_state(STATE_PAUSED); break;
      case VlcPlayerEvent::Kind::STOPPED:
        stop_indicator();
        notify_state(STATE_STOPED);
        break;
      case VlcPlayerEvent::Kind::END_REACHED:
        // A live stream has no end of segment: it stopped, and the windows
        // reconnect on a stop.
        stop_indicator();
        notify_state(live_ ? STATE_STOPED : STATE_END);
        break;
      case VlcPlayerEvent::Kind::ERROR:
        stop_indicator();
        notify_state(STATE_STOPED);
        break;
      case VlcPlayerEvent::Kind::BUFFERING:
        // libVLC gives a float percentage; the fraction is cut off, so 99.7 is reported as 99.
        Q_EMIT buffering(std::clamp(static_cast<int>(event.cache), 0, 100));
        break;
      case VlcPlayerEvent::Kind::TIME:
        // Works back to the wall-clock moment of position 0: a first time of 4000 ms at 12:00:10
        // gives 12:00:06. It is set once per open, so later pauses and seeks do not move it.
        if (!playback_start_time_ && event.time_ms > 0)
          playback_start_time_ = QDateTime::currentDateTime().addMSecs(-event.time_ms);
        if (event.time_ms > 0) Q_EMIT pos_changed(event.time_ms);
        break;
    }
  } catch (const std::exception& error) {
    qCCritical(LOG_PLAYERS) << "A libVLC event failed:" << error.what();
  }
}

void VlcPlayerWidget::notify_state(int state_code) {
  // Listeners are told before on_state reacts, so they hear of this state ahead of any change that
  // the reaction sets off.
  Q_EMIT state_changed(state_text(state_code));
  Q_EMIT state_changed_code(state_code);
  on_state(state_code);
}

// For RTSP addresses the slider is left where it is, since refresh would otherwise keep moving it
// with a live position.
bool VlcPlayerWidget::slider_follows_position() const { return !is_rtsp_url(medianame_); }

void VlcPlayerWidget::refresh() {
  libvlc_media_player_t* player = playback_.player();
  // While paused the timer keeps running but each tick ends here, so updates resume without
  // further setup.
  if (!player || !libvlc_media_player_is_playing(player)) return;
  surface_->set_video_size(video_size(player));
  if (slider_ && slider_follows_position()) {
    // setValue emits valueChanged, which leads to on_slider_value. The flag marks the move as
    // ours; without it each refresh would seek the video to the position just read.
    moving_slider_ = true;
    // A position of 0.5 becomes 500. The slider's range limits values outside 0 to 1000, such as
    // those from libVLC's -1.
    slider_->setValue(static_cast<int>(libvlc_media_player_get_position(player) * 1000.0f));
    moving_slider_ = false;
  }
  libvlc_media_stats_t stats{};
  // libVLC returns nonzero when it has filled in the statistics.
  if (playback_.media() && libvlc_media_get_stats(playback_.media(), &stats))
    Q_EMIT media_stats_signal(MediaStats::from_libvlc(stats));
}

void VlcPlayerWidget::on_slider_value(int value) {
  // Only changes made by the user seek.
  if (!moving_slider_) set_position(value);
}

void VlcPlayerWidget::publish_media_info() {
  libvlc_media_player_t* player = playback_.player();
  libvlc_media_t* media = playback_.media();
  if (!player || !media) return;
  // A media that is slow to start (a loaded machine, a far device) has no
  // tracks yet: look again later rather than never show them.
  if (!libvlc_media_player_is_playing(player)) {
    media_info_timer_.start();
    return;
  }
  libvlc_media_track_t** tracks = nullptr;
  // libVLC allocates the array, and it must be given back with the same count.
  const unsigned count = libvlc_media_tracks_get(media, &tracks);
  bool published = false;
  for (unsigned i = 0; i < count; ++i) {
    const libvlc_media_track_t* track = tracks[i];
    // The type test must come before track->video is read, because that pointer shares a union
    // with the audio and subtitle details.
    if (track->i_type != libvlc_track_video) continue;
    const char* description = libvlc_media_get_codec_description(track->i_type, track->i_codec);
    const QString codec = description ? QString::fromUtf8(description) : QString();
    // With several video tracks the labels end up showing the last one, while the signal goes out
    // for each.
    if (codec_label_) codec_label_->setText(small(codec));
    if (resolution_label_ && track->video)
      resolution_label_->setText(
          small(QStringLiteral("%1x%2").arg(track->video->i_width).arg(track->video->i_height)));
    Q_EMIT media_info_signal(MediaInfo{medianame_, codec});
    published = true;
  }
  if (tracks) libvlc_media_tracks_release(tracks, count);
  // Playing can begin before libVLC knows the tracks, so the search is repeated after the same
  // delay.
  if (!published) media_info_timer_.start();
}

void VlcPlayerWidget::zoom_in() {
  libvlc_media_player_t* player = playback_.player();
  if (!player) return;
  // The step is worked out from the chosen zoom, libVLC's current scale and the widths of the
  // video area and the video. No result, or a video whose height is not known yet, leaves the zoom
  // as it was.
  const std::optional<double> scale =
      stepped_zoom(zoom_, libvlc_video_get_scale(player), surface_->video_area_size().width(),
                   video_size(player).width(), ZOOM_IN_FACTOR);
  if (!scale || video_size(player).height() <= 0) return;
  zoom_ = *scale;
  apply_zoom();
}

void VlcPlayerWidget::zoom_out() {
  libvlc_media_player_t* player = playback_.player();
  if (!player) return;
  // Same conditions as in zoom_in, with the factor that shrinks the picture.
  const std::optional<double> scale =
      stepped_zoom(zoom_, libvlc_video_get_scale(player), surface_->video_area_size().width(),
                   video_size(player).width(), ZOOM_OUT_FACTOR);
  if (!scale || video_size(player).height() <= 0) return;
  zoom_ = *scale;
  apply_zoom();
}

void VlcPlayerWidget::zoom_reset() {
  libvlc_media_player_t* player = playback_.player();
  if (!player || video_size(player).isEmpty()) return;
  // Cleared before apply_zoom, whose pan_by call would otherwise build the crop from the old
  // offset.
  pan_offset_ = {};
  zoom_ = 0.0;
  apply_zoom();
}

void VlcPlayerWidget::set_zoom(double scale) {
  libvlc_media_player_t* player = playback_.player();
  if (!player || video_size(player).isEmpty()) return;
  zoom_ = scale;
  apply_zoom();
}

void VlcPlayerWidget::apply_zoom() {
  libvlc_media_player_t* player = playback_.player();
  if (!player) return;
  // With no zoom chosen, 0 tells libVLC to fit the picture to its window.
  const double scale = zoom_.value_or(0.0);
  libvlc_video_set_scale(player, static_cast<float>(scale));
  // A move by nothing recomputes the crop for the new scale while keeping the offset. It must
  // follow the scale call, because pan_by asks libVLC for the current scale.
  pan_by({0, 0});
  if (zoom_button_) zoom_button_->setText(zoom_text(scale));
}

void VlcPlayerWidget::pan_by(QPoint delta) {
  libvlc_media_player_t* player = playback_.player();
  if (!player) return;
  const std::optional<PanCrop> crop = pan_crop(video_size(player), surface_->video_area_size(),
                                               libvlc_video_get_scale(player), pan_offset_, delta);
  // Without a crop both the offset and the picture stay as they are.
  if (!crop) return;
  // Stores the offset that pan_crop returns, not the plain sum with `delta`, so the next pan
  // starts from the crop actually shown.
  pan_offset_ = crop->offset;
  libvlc_video_set_crop_geometry(player, crop->crop_geometry.toLatin1().constData());
}

void VlcPlayerWidget::drag_press(QPoint position, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  drag_.press(position);
  const QCursor hand(Qt::ClosedHandCursor);
  surface_->setCursor(hand);
  // The video may be drawn in a window of its own, which needs the cursor set separately.
  if (surface_->video_window()) surface_->video_window()->setCursor(hand);
}

void VlcPlayerWidget::drag_move(QPoint position) {
  // Moves for which the drag state gives no distance are ignored.
  if (const std::optional<QPoint> pan = drag_.move(position)) pan_by(*pan);
}

void VlcPlayerWidget::drag_release() {
  // Releases without a drag, such as those of other buttons, leave the cursor alone.
  if (!drag_.dragging()) return;
  drag_.release();
  surface_->unsetCursor();
  if (surface_->video_window()) surface_->video_window()->unsetCursor();
}

void VlcPlayerWidget::enter_full_screen() {
  libvlc_media_player_t* player = playback_.player();
  // video_layout_ is set by put_video_in; without it there would be no place to return the surface
  // to.
  if (!player || full_screen_ || !video_layout_) return;
  // The marquee is libVLC's own text drawn over the picture; here it shows the window name.
  libvlc_video_set_marquee_int(player, libvlc_marquee_Enable, 1);
  libvlc_video_set_marquee_int(player, libvlc_marquee_Size, PLAYER_FULLSCREEN_OVERLAY_TEXT_SIZE);
  libvlc_video_set_marquee_int(player, libvlc_marquee_Color, PLAYER_FULLSCREEN_OVERLAY_TEXT_COLOR);
  libvlc_video_set_marquee_int(player, libvlc_marquee_Position, PLAYER_FULLSCREEN_OVERLAY_TEXT_POS);
  libvlc_video_set_marquee_string(player, libvlc_marquee_Text, window_name_.toUtf8().constData());
  const QRect geometry(mapToGlobal(QPoint(0, 0)), size());
  // The filler holds the surface's place in the layout, so the neighbours do not shift and
  // leave_full_screen can swap the two back.
  video_layout_->replaceWidget(surface_, filler_);
  filler_->show();
  auto* window = new FullScreenPlayer(window_name_, full_screen_icon(), surface_, this);
  window->setObjectName(window_name_);
  connect(window, &FullScreenPlayer::onCloseSignal, this, &VlcPlayerWidget::leave_full_screen);
  // From here on the surface handlers of this widget ignore input.
  full_screen_ = window;
  show_full_screen_over(window, geometry);
}

void VlcPlayerWidget::leave_full_screen() {
  if (!full_screen_) return;
  FullScreenPlayer* window = full_screen_;
  // Cleared before the window is touched, so a close signal raised during the steps below returns
  // at the test above instead of running them twice.
  full_screen_ = nullptr;
  if (libvlc_media_player_t* player = playback_.player())
    libvlc_video_set_marquee_int(player, libvlc_marquee_Enable, 0);
  // The surface must be out of the window before it is dismissed, or it could be destroyed along
  // with it while libVLC still draws into it.
  window->give_back_surface();
  surface_->setParent(this);
  if (video_layout_) video_layout_->replaceWidget(filler_, surface_);
  filler_->hide();
  surface_->show();
  window->dismiss();
}

bool VlcPlayerWidget::is_full_screen() const { return !full_screen_.isNull(); }

FullScreenPlayer* VlcPlayerWidget::full_screen_window() const { return full_screen_.data(); }

// Shared by this widget's key events and those of the surface. The arrow keys pan by MOVE_OFFSET,
// with left and up negative; other keys do nothing.
void VlcPlayerWidget::handle_key(int key) {
  switch (key) {
    case Qt::Key_P: play_pause(); break;
    case Qt::Key_Plus: zoom_in(); break;
    case Qt::Key_Minus: zoom_out(); break;
    case Qt::Key_Asterisk: zoom_reset(); break;
    case Qt::Key_Left: pan_by({-MOVE_OFFSET, 0}); break;
    case Qt::Key_Right: pan_by({MOVE_OFFSET, 0}); break;
    case Qt::Key_Up: pan_by({0, -MOVE_OFFSET}); break;
    case Qt::Key_Down: pan_by({0, MOVE_OFFSET}); break;
    default: break;
  }
}

void VlcPlayerWidget::keyPressEvent(QKeyEvent* event) {
  handle_key(event->key());
  // Accepted even when the key has no meaning here, so it does not travel on to the parent widget.
  event->accept();
}

void VlcPlayerWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void VlcPlayerWidget::wheelEvent(QWheelEvent* event) {
  on_surface_wheel(event->angleDelta().y());
  // Accepting keeps a surrounding scroll area from moving as well.
  event->accept();
}

void VlcPlayerWidget::on_surface_pressed(QPoint position, Qt::MouseButton button) {
  if (full_screen_) return;
  // A click on the video gives this widget the focus, which wheel zoom depends on.
  setFocus(Qt::MouseFocusReason);
  drag_press(position, button);
}

void VlcPlayerWidget::on_surface_wheel(int angle_delta) {
  // Zooming needs the focus, so turning the wheel while merely passing over a player changes
  // nothing. Only the sign of the angle counts: 120 and 240 both give one step.
  if (full_screen_ || !has_input_focus() || angle_delta == 0) return;
  if (angle_delta > 0)
    zoom_in();
  else
    zoom_out();
}

// Focus can sit in the window libVLC draws into, where hasFocus() of this widget does not see it.
bool VlcPlayerWidget::has_input_focus() const { return hasFocus() || surface_->has_video_focus(); }

QToolBar* VlcPlayerWidget::make_plain_toolbar(QWidget* parent, int icon_size) {
  auto* bar = new QToolBar(parent);
  bar->setIconSize(QSize(icon_size, icon_size));
  bar->setFloatable(false);
  bar->setMovable(false);
  return bar;
}

QPushButton* VlcPlayerWidget::make_fullscreen_button(int size) {
  QPushButton* button =
      create_stylable_button("fullscreen", size, size, [this] { enter_full_screen(); });
  button->setToolTip(tr("Fullscreen"));
  return button;
}

QToolButton* VlcPlayerWidget::make_zoom_button(int size) {
  auto* menu = new QMenu(this);
  menu->addAction(tr("Reset Zoom"), this, &VlcPlayerWidget::zoom_reset);
  for (const ZoomEntry& entry : ZOOM_MENU) {
    const double scale = entry.scale;
    // The lambda holds its own copy of the scale, as it runs long after the loop has ended.
    menu->addAction(QString::fromLatin1(entry.text), this, [this, scale] { set_zoom(scale); });
  }
  // Kept in the member so that apply_zoom and release_now can update its text; both cope with a
  // widget that never makes this button. The extra 16 pixels of width leave room for the text.
  zoom_button_ = create_stylable_tool_button(this, "zoom", menu, size + 16, size);
  zoom_button_->setText(zoom_text(0.0));
  zoom_button_->setToolTip(tr("Video digital zoom"));
  zoom_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return zoom_button_;
}

QPushButton* VlcPlayerWidget::make_image_tool_button(int size) {
  QPushButton* button =
      create_stylable_button("image_tool", size, size, [this] { snapshot_to_image_tool(); });
  button->setToolTip(tr("Snapshot to the image tool"));
  return button;
}

QSlider* VlcPlayerWidget::make_position_slider() {
  slider_ = new QSlider(Qt::Horizontal, this);
  // Per mille of the length, the unit that set_position and refresh work in.
  slider_->setRange(0, 1000);
  slider_->setToolTip(tr("Position"));
  connect(slider_, &QSlider::valueChanged, this, &VlcPlayerWidget::on_slider_value);
  return slider_;
}

void VlcPlayerWidget::put_video_in(QBoxLayout* layout, int stretch) {
  layout->addWidget(surface_, stretch);
  // Remembered for full screen, which swaps the surface and the filler in this layout. The layout
  // must therefore outlive its use here.
  video_layout_ = layout;
}

}  // namespace corvexa::playback
