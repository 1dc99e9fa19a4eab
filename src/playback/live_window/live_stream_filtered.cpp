/*
 * Builds the live window and keeps its stream going through a single retry timer. Each attempt
 * looks up the device's tunnel: without a usable RTSP port the timer is started again, otherwise
 * the picture is told to open the local address and the event listener is connected if there is an
 * MQTT port. The picture's signals come back as status, playing mark and cursor moves, and a
 * stopped stream starts the timer once more. The flag stopping_ ends this cycle for good.
 */
#include "playback/live_window/live_stream_filtered.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <numeric>

#include "conn/eventbus_listener.h"
#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "playback/live_window/live_window_logging.h"
#include "playback/live_window/painted_live_picture.h"
#include "playback/live_window/vlc_live_picture.h"
#include "playback/panel/media_info_widget.h"
#include "playback/panel/panel_timeline_link.h"
#include "playback/panel/search_right_navigation.h"
#include "playback/timeline/timeline_widget.h"

namespace corvexa::playback {

namespace {

// Copies of the returned function share one timer, so the window and its picture measure time from
// the same start.
std::function<qint64()> steady_clock_ms() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return [timer] { return timer->elapsed(); };
}

// Items of the live tree name the pipeline as `stream`, those of the device
// tree as `pipeline`.
QString stream_of(const QJsonObject& record) {
  const QJsonValue stream = record.value("stream");
  // The fallback is taken when the key is absent, not when its value is null: a null stream gives
  // an empty name even if a pipeline is present. Going through QVariant also turns a numeric name
  // such as 7 into "7".
  return (stream.isUndefined() ? record.value("pipeline") : stream).toVariant().toString();
}

// Style sheet rules that test a dynamic property are evaluated when a widget is polished, so a
// changed property shows only after this.
void repolish(QWidget* widget) {
  if (!widget) return;
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

LiveStreamFiltered::LiveStreamFiltered(const shell::AppServices& services,
                                       const QJsonObject& record, const QString& icon_base_name,
                                       QWidget* parent, const QString& window_name,
                                       const QJsonObject& archive_link, LiveWindowOptions options)
    : MainAreaWindow(record, icon_base_name.isEmpty() ? QString(LIVE_ICON) : icon_base_name,
                     parent),
      services_(services),
      options_(std::move(options)),
      device_id_(record.value("id").toVariant().toString()),
      stream_(stream_of(record)),
      archive_link_(archive_link),
      provider_(std::make_unique<api::VmAsyncDataProvider>(record,
                                                           [api = services.api] { return api; })) {
  // Must precede build(), since make_picture() copies the window name into the player's
  // configuration.
  set_window_name(window_name);
  // The options may bring their own clock and tunnel lookup; the defaults fill in what was left
  // empty, and a missing connection manager counts as no tunnel.
  if (!options_.clock) options_.clock = steady_clock_ms();
  if (!options_.connection) {
    options_.connection = [cman = services.cman](const QString& id) {
      return cman ? cman->get_connection(id, false) : std::nullopt;
    };
  }
  // The side panel's performance tab is handed the listener, so it comes first.
  listener_ = new conn::EventbusListener(false, {}, {}, this);
  build();
  // Needs the timeline, so it has to follow build().
  set_initial_range();
  set_tab_color(LIVE_COLOR);
  setProperty(PLAYING_PROPERTY, false);
  // One shot per start: an attempt that fails starts the timer again itself.
  retry_timer_.setSingleShot(true);
  connect(&retry_timer_, &QTimer::timeout, this, &LiveStreamFiltered::start_attempt);
  // The retry timer also carries the first attempt, so that a window closed
  // at once never starts.
  retry_timer_.start(options_.first_start_delay);
}

// Members are destroyed before the base class deletes its child widgets, so without the explicit
// delete provider_ would be gone while the timeline still held its pointer.
LiveStreamFiltered::~LiveStreamFiltered() {
  stop();
  // The timeline reads the provider until it is gone; the players must be
  // stopped before their widgets go.
  delete content_splitter_;
}

// Creates the picture, timeline and panel before any connection is made between them. It must run
// before get_status_bar(), which connects to picture_.
QWidget* LiveStreamFiltered::get_main_area_widget() {
  picture_ = make_picture(archive_link_);
  const bool precise = get_settings_ui_value("live_events_precize_mode", false).toBool();
  const bool compact = get_settings_ui_value("timeline_smaller_mode", false).toBool();
  timeline_ = new TimelineWidget(provider_.get(), nullptr, true, true, precise, compact);
  panel_ = make_panel();

  top_splitter_ = new QSplitter(Qt::Horizontal);
  top_splitter_->addWidget(picture_->widget());
  top_splitter_->addWidget(panel_);
  top_splitter_->setCollapsible(0, false);
  top_splitter_->setCollapsible(1, false);
  top_splitter_->setStretchFactor(0, 5);

  content_splitter_ = new QSplitter(Qt::Vertical);
  content_splitter_->addWidget(top_splitter_);
  content_splitter_->addWidget(timeline_);
  content_splitter_->setCollapsible(0, false);
  content_splitter_->setCollapsible(1, false);
  content_splitter_->setStretchFactor(0, 255);

  link_panel_and_timeline(panel_, timeline_);
  connect_picture();
  return content_splitter_;
}

QWidget* LiveStreamFiltered::get_status_bar() {
  auto* bar = new QWidget();
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 0, 4, 0);
  status_label_ = new QLabel(bar);
  layout->addWidget(status_label_, 1);
  buffering_bar_ = make_buffering_bar(bar);
  layout->addWidget(buffering_bar_);
  connect(picture_, &LivePicture::buffering, buffering_bar_, &QProgressBar::setValue);
  return bar;
}

LivePicture* LiveStreamFiltered::make_picture(const QJsonObject& archive_link) {
  if (options_.variant == LiveVariant::ALTERNATIVE)
    return new PaintedLivePicture(options_.decoding, options_.clock, this);
  PlayerConfig config;
  config.window_name = window_name();
  config.icon_name = icon_name();
  config.group_name = config_value_text("group_name");
  config.archive_link_settings = archive_link;
  return new VlcLivePicture(services_, std::move(config), options_.clock, this);
}

QString LiveStreamFiltered::config_value_text(const char* key) const {
  return config().value(QLatin1String(key)).toVariant().toString();
}

// The first four connections end at this window, where stop() cuts them; the media records go
// directly from the picture to the panel's widget.
void LiveStreamFiltered::connect_picture() {
  connect(picture_, &LivePicture::status_changed, this, &LiveStreamFiltered::set_status);
  connect(picture_, &LivePicture::playing_changed, this, &LiveStreamFiltered::set_playing);
  connect(picture_, &LivePicture::stream_stopped, this, &LiveStreamFiltered::on_stream_stopped);
  connect(picture_, &LivePicture::cursor_moved, this, &LiveStreamFiltered::move_cursor);
  connect(picture_, &LivePicture::media_info, panel_->media_info(),
          &MediaInfoWidget::show_media_info_json);
  connect(picture_, &LivePicture::media_stats, panel_->media_info(),
          &MediaInfoWidget::show_media_stats_json);
}

SearchRightNavigation* LiveStreamFiltered::make_panel() {
  SearchPanelOptions panel_options;
  panel_options.initial_filter = {QStringLiteral("pipeline"), stream_};
  panel_options.search_read_only_time = true;
  panel_options.listener = listener_;
  // The lambdas read timeline_ when they are called, so the panel sees the current range and
  // cursor rather than values from the time it was built.
  panel_options.timeline.date_from_to = [this] { return timeline_->get_date_from_to(); };
  panel_options.timeline.cursor_time = [this] { return timeline_->get_tpos(); };
  shell::PaneFolding folding{[this](bool left) { collapseSplitter(left); },
                             [this] { restoreSplitter(); }};
  return new SearchRightNavigation(services_, config(), std::move(panel_options), folding);
}

// Shows the recent past up to now: with the default of 2700 seconds, a window opened at 12:00
// starts at 11:15. The range is announced through the timeline's own signal.
void LiveStreamFiltered::set_initial_range() {
  const int history_s =
      get_settings_ui_value("live_preview_sec", LIVE_VIEW_HIST_LENGTH_SEC_DEFAULT).toInt();
  const QDateTime now = QDateTime::currentDateTime();
  Q_EMIT timeline_->from_to_changed(now.addSecs(-history_s), now);
}

void LiveStreamFiltered::collapseSplitter(bool left) {
  if (!top_splitter_) return;
  // Saved before the sizes change, so that restoreSplitter() can bring the old layout back. For
  // widths of 900 and 300 the total is 1200, and folding the left side asks for 0 and 1200.
  top_splitter_state_ = top_splitter_->saveState();
  // Neither side may collapse, so the folded one keeps its minimum width;
  // the whole width is offered to the other, or the stretch factors would
  // share it out again.
  const QList<int> sizes = top_splitter_->sizes();
  const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
  top_splitter_->setSizes(left ? QList<int>{0, total} : QList<int>{total, 0});
}

void LiveStreamFiltered::restoreSplitter() {
  // Without an earlier collapse there is no saved state and the layout stays as it is.
  if (top_splitter_ && !top_splitter_state_.isEmpty())
    top_splitter_->restoreState(top_splitter_state_);
}

QString LiveStreamFiltered::status_text() const {
  return status_label_ ? status_label_->text() : QString();
}

// Asked afresh for each attempt, so a tunnel that has come up or changed its port since the last
// one is noticed.
std::optional<conn::SecuredConnection> LiveStreamFiltered::tunnel() const {
  return options_.connection(device_id_);
}

void LiveStreamFiltered::start_attempt() {
  if (stopping_) return;
  // Counted before the tunnel is checked, so attempts that find no connection are included.
  ++attempts_;
  const std::optional<conn::SecuredConnection> connection = tunnel();
  // The order matters: the connection and then its port are tested for presence before they are
  // dereferenced.
  if (!connection || connection->connection_status != conn::ConnectionStatus::CONNECTED ||
      !connection->local_rtsp_port || *connection->local_rtsp_port <= 0) {
    set_status(STATUS_NOT_CONNECTED);
    qCDebug(LOG_LIVE_WINDOW).noquote()
        << "Doing reconnect in" << options_.reconnect_timeout.count() << "ms";
    retry_timer_.start(options_.reconnect_timeout);
    return;
  }
  url_ = QStringLiteral("rtsp://localhost:%1/%2").arg(*connection->local_rtsp_port).arg(stream_);
  picture_->open(url_);
  // A listener already connected keeps its connection.
  if (connection->local_mqtt_port && *connection->local_mqtt_port > 0)
    listener_->connect(*connection->local_mqtt_port, conn::eventbus_pipeline_fps_topics(stream_));
}

void LiveStreamFiltered::on_stream_stopped() {
  if (stopping_) return;
  qCDebug(LOG_LIVE_WINDOW).noquote()
      << "Doing reconnect to" << url_ << "in" << options_.reconnect_timeout.count() << "ms";
  // Starting a running timer restarts it, so several stop reports in a row lead to one attempt.
  retry_timer_.start(options_.reconnect_timeout);
}

void LiveStreamFiltered::set_status(const QString& text) {
  // The label does not exist until the status bar is built; a text that comes earlier is dropped.
  if (status_label_) status_label_->setText(text);
}

void LiveStreamFiltered::set_playing(bool playing) {
  if (stopping_) return;
  playing_ = playing;
  // The property has to be set before the repolishing, which reads it.
  setProperty(PLAYING_PROPERTY, playing);
  repolish(splitter());
  repolish(content_splitter_);
}

void LiveStreamFiltered::move_cursor(double seconds) {
  if (!stopping_) Q_EMIT timeline_->dt_moving(seconds);
}

void LiveStreamFiltered::stop() {
  if (stopping_) return;
  // Set first, so that slots reached during the shutdown return early and a second call, such as
  // the destructor's, does nothing.
  stopping_ = true;
  retry_timer_.stop();
  if (panel_) panel_->stop();
  if (picture_) {
    // Cut before the picture stops, because set_status() does not check stopping_ and would still
    // show whatever the stopping picture reports.
    disconnect(picture_, nullptr, this, nullptr);
    picture_->stop();
  }
  if (listener_) {
    listener_->disconnect();
    listener_->deleteLater();
    listener_ = nullptr;
  }
}

}  // namespace corvexa::playback
