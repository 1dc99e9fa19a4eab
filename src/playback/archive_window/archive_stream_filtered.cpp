/*
 * Turns a chosen moment into playback. A timeline selection reaches play_time(), which requests a
 * listing; take_listing() hands the parsed segments to play_selected(), and start_segment() opens
 * the match through the local guest port. When the player reports the end, the same listing path
 * runs with play_following() and so chains to the next segment. generation_ ties each answer to
 * the latest request, selected_ and current_ carry the moment and the segment between the steps,
 * and stopping_ shuts the handlers once stop() has begun.
 */
#include "playback/archive_window/archive_stream_filtered.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "api/api_async_comunicator.h"
#include "api/vm_async_data_provider.h"
#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "playback/panel/media_info_widget.h"
#include "playback/panel/panel_timeline_link.h"
#include "playback/panel/search_right_navigation.h"
#include "playback/players/player.h"
#include "playback/timeline/timeline_widget.h"
#include "shell/window_openers.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

Q_LOGGING_CATEGORY(lc_archive, "app.playback.archive")

QString record_stream(const QJsonObject& record) {
  // Only an absent "stream" key falls back to "pipeline"; a null or empty one gives an empty
  // string. Going through QVariant also turns a numeric value into text, 7 into "7", where
  // QJsonValue::toString() would return nothing.
  const QJsonValue stream = record.value(QLatin1String("stream"));
  return (stream.isUndefined() ? record.value(QLatin1String("pipeline")) : stream)
      .toVariant()
      .toString();
}

// Qt does not evaluate style sheet rules again when a dynamic property they select on changes;
// unpolish and polish force that. It covers this one widget, so callers repeat it for others.
void repolish(QWidget* widget) {
  if (!widget) return;
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

}  // namespace

ArchiveStreamFiltered::ArchiveStreamFiltered(const shell::AppServices& services,
                                             const QJsonObject& record, const QString& icon_name,
                                             const QString& window_name, bool pipeline_mode)
    : MainAreaWindow(record, icon_name), services_(services), pipeline_mode_(pipeline_mode) {
  // The order matters: the player's configuration copies window_name(), so the name is set before
  // the widgets are built, and propose_initial_range() uses the timeline, so it comes after
  // build().
  set_window_name(window_name);
  setProperty(CONNECTED_PROPERTY, true);
  if (services_.cman)
    connection_status_connection_ =
        connect(services_.cman, &conn::SecuredConnectionManager::connection_status_changed, this,
                &ArchiveStreamFiltered::on_connection_status, Qt::QueuedConnection);
  build();
  set_tab_color(ARCHIVE_COLOR);
  propose_initial_range();
}

// stop() returns at once if it ran before, so an earlier explicit call does no harm. Called from a
// destructor, it resolves to this class's version.
ArchiveStreamFiltered::~ArchiveStreamFiltered() { stop(); }

QString ArchiveStreamFiltered::archive_window_name(const QJsonObject& record) {
  return QStringLiteral("%1 %2 - archive")
      .arg(record.value(QLatin1String("name")).toVariant().toString(), record_stream(record));
}

QString ArchiveStreamFiltered::stream() const { return record_stream(config()); }

QWidget* ArchiveStreamFiltered::get_main_area_widget() {
  // The panel is linked to the timeline and its info widget to the player, so both must exist
  // before build_panel() runs.
  build_player_and_timeline();
  build_panel();
  connect_player();

  vertical_splitter_ = new QSplitter(Qt::Vertical);
  vertical_splitter_->setObjectName("archive_splitter");
  top_splitter_ = new QSplitter(Qt::Horizontal, vertical_splitter_);
  top_splitter_->addWidget(player_);
  top_splitter_->addWidget(panel_);
  top_splitter_->setCollapsible(0, false);
  top_splitter_->setCollapsible(1, false);
  top_splitter_->setStretchFactor(0, 5);
  vertical_splitter_->addWidget(top_splitter_);
  vertical_splitter_->addWidget(timeline_);
  vertical_splitter_->setCollapsible(0, false);
  vertical_splitter_->setCollapsible(1, false);
  vertical_splitter_->setStretchFactor(0, 255);
  return vertical_splitter_;
}

QWidget* ArchiveStreamFiltered::get_status_bar() {
  auto* bar = new QWidget;
  auto* box = new QHBoxLayout(bar);
  box->setContentsMargins(4, 0, 4, 0);
  status_text_ = new QLabel(bar);
  status_text_->setObjectName("status_text");
  box->addWidget(status_text_, 1);
  buffering_bar_ = make_buffering_bar(bar);
  box->addWidget(buffering_bar_);
  return bar;
}

void ArchiveStreamFiltered::build_player_and_timeline() {
  PlayerConfig player_config;
  player_config.window_name = window_name();
  player_config.icon_name = icon_base_name();
  player_config.group_name = config().value(QLatin1String("group_name")).toVariant().toString();
  player_config.device_settings = config();
  player_ = new Player(services_, player_config);
  // The tab owns the player; closing the player alone must not delete it.
  player_->setAttribute(Qt::WA_DeleteOnClose, false);

  api::ApiAsyncComunicator* api = services_.api;
  provider_ = std::make_unique<api::VmAsyncDataProvider>(config(), [api] { return api; });
  timeline_ = new TimelineWidget(provider_.get(), nullptr, pipeline_mode_, false,
                                 get_settings_ui_value("arch_events_precize_mode", false).toBool(),
                                 get_settings_ui_value("timeline_smaller_mode", false).toBool());
  // Clicks on the timeline and go_to_time(), which emits the same signal, both arrive in
  // play_time() through this connection.
  selection_connection_ =
      connect(timeline_, &TimelineWidget::dt_selected, this, &ArchiveStreamFiltered::play_time);
}

void ArchiveStreamFiltered::build_panel() {
  SearchPanelOptions options;
  options.initial_filter = {pipeline_mode_ ? QStringLiteral("pipeline") : QStringLiteral("source"),
                            stream()};
  options.search_read_only_time = false;
  // The panel keeps these callbacks, so they hold guarded pointers: once the timeline is gone they
  // return an empty range or no cursor time instead of touching a deleted widget. The folding
  // callbacks below guard the window in the same way.
  QPointer<TimelineWidget> timeline = timeline_;
  options.timeline.date_from_to = [timeline] {
    return timeline ? timeline->get_date_from_to() : std::pair<QDateTime, QDateTime>{};
  };
  options.timeline.cursor_time = [timeline] {
    return timeline ? timeline->get_tpos() : std::optional<double>{};
  };
  QPointer<ArchiveStreamFiltered> self = this;
  shell::PaneFolding folding{[self](bool left) {
                               if (self) self->collapseSplitter(left);
                             },
                             [self] {
                               if (self) self->restoreSplitter();
                             }};
  panel_ = new SearchRightNavigation(services_, config(), options, folding);

  link_panel_and_timeline(panel_, timeline_);
  MediaInfoWidget* info = panel_->media_info();
  connect(player_, &Player::media_info_signal, info,
          [info](const MediaInfo& record) { info->show_media_info_json(record.to_json()); });
  connect(player_, &Player::media_stats_signal, info,
          [info](const MediaStats& record) { info->show_media_stats_json(record.to_json()); });
}

void ArchiveStreamFiltered::connect_player() {
  // The handles are kept so that stop() can cut exactly these connections before it stops the
  // player.
  player_connections_ = {
      connect(player_, &Player::state_changed, this, &ArchiveStreamFiltered::set_status),
      connect(player_, &Player::state_changed_code, this, &ArchiveStreamFiltered::on_state_code),
      connect(player_, &Player::pos_changed, this, &ArchiveStreamFiltered::on_position),
      connect(player_, &Player::buffering, this,
              [this](int percent) {
                if (!stopping_ && buffering_bar_) buffering_bar_->setValue(percent);
              }),
  };
}

// Emits the timeline's own signals to set its range and interval. With the default of 86400
// seconds the range is the last 24 hours and the proposed interval the last 12, from now_s - 43200
// to now_s.
void ArchiveStreamFiltered::propose_initial_range() {
  const qint64 history =
      get_settings_ui_value("arch_preview_sec", ARCH_VIEW_HIST_LENGTH_SEC_DEFAULT).toInteger();
  const QDateTime now = QDateTime::currentDateTime();
  Q_EMIT timeline_->from_to_be_changed(now.addSecs(-history), now);
  const double now_s = now.toMSecsSinceEpoch() / 1000.0;
  Q_EMIT timeline_->interval_proposed(now_s - history / 2.0, now_s);
}

void ArchiveStreamFiltered::collapseSplitter(bool left) {
  if (!top_splitter_) return;
  // Each call overwrites the saved state, so restoreSplitter() has to come before another
  // collapse, or the folded layout is what gets saved. With sizes 600 and 300, collapsing to the
  // left asks for 0 and 900.
  top_splitter_state_ = top_splitter_->saveState();
  // The whole width, not {0, 1}: sizes short of it would be filled up by
  // the stretch factors, that is, given back to the player.
  int total = 0;
  for (int size : top_splitter_->sizes()) total += size;
  top_splitter_->setSizes(left ? QList<int>{0, total} : QList<int>{total, 0});
}

void ArchiveStreamFiltered::restoreSplitter() {
  // An empty state means nothing was collapsed yet, and the splitter stays as it is.
  if (top_splitter_ && !top_splitter_state_.isEmpty())
    top_splitter_->restoreState(top_splitter_state_);
}

void ArchiveStreamFiltered::play_time(double t) {
  // NaN and infinity are refused because converting them to an integer below would be undefined.
  // Finite values are rounded down to the millisecond: 1.2345 seconds becomes 1234 ms.
  if (stopping_ || !std::isfinite(t)) return;
  selected_ =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(t * 1000))).toLocalTime();
  request_listing(selected_, &ArchiveStreamFiltered::play_selected);
}

void ArchiveStreamFiltered::go_to_time(const QDateTime& time) {
  if (stopping_ || !time.isValid()) return;
  const qint64 history =
      get_settings_ui_value("arch_preview_sec", ARCH_VIEW_HIST_LENGTH_SEC_DEFAULT).toInteger();
  const QDateTime now = QDateTime::currentDateTime();
  // The range is centred on the moment but never ends in the future. With a history of 24 hours,
  // at 18:00 a request for 10:00 today would end at 22:00; it is cut to 18:00, and the range
  // starts at 18:00 yesterday.
  const QDateTime to = std::min(now, time.addSecs(history / 2));
  Q_EMIT timeline_->from_to_be_changed(to.addSecs(-history), to);
  Q_EMIT timeline_->dt_selected(time.toMSecsSinceEpoch() / 1000.0);
}

void ArchiveStreamFiltered::request_listing(const QDateTime& around, ListingHandler handler) {
  // The communicator drops a job for a device without a tunnel without ever
  // answering, which would leave the busy indicator on: say so at once.
  if (!services_.api || !tunnel_connected()) {
    set_status(STATUS_NOT_CONNECTED);
    return;
  }
  // Raising the number makes every answer still under way stale. The callback carries its own
  // copy, plus a guarded pointer because the window may be deleted before the answer comes.
  const quint64 generation = ++generation_;
  const ListingWindow window = listing_window(around);
  player_->start_indicator();
  auto answer = [self = QPointer<ArchiveStreamFiltered>(this), generation,
                 handler](std::optional<api::RecordItems> items) {
    if (self) self->take_listing(generation, handler, items);
  };
  if (pipeline_mode_)
    services_.api->list_pipeline_media(std::move(answer), config(), stream(), window.from,
                                       window.to);
  else
    services_.api->list_streams(std::move(answer), config(), stream(), window.from, window.to);
}

void ArchiveStreamFiltered::take_listing(quint64 generation, ListingHandler handler,
                                         const std::optional<api::RecordItems>& answer) {
  // A stale answer leaves before stop_indicator(), since the newer request is still waiting and
  // its busy indicator must stay on.
  if (stopping_ || generation != generation_) return;
  player_->stop_indicator();
  // A failed listing (no value) and an empty one are treated alike: listing_answered reports 0 and
  // the handler is not called.
  const QList<MediaSegment> segments =
      answer ? parse_segments(answer->items) : QList<MediaSegment>{};
  Q_EMIT listing_answered(static_cast<int>(segments.size()));
  if (!segments.isEmpty()) (this->*handler)(segments);
}

// With no segment at the selected time nothing is opened and current_ stays, so whatever the
// player was playing is left alone.
void ArchiveStreamFiltered::play_selected(const QList<MediaSegment>& segments) {
  if (const std::optional<MediaSegment> segment = segment_for_time(segments, selected_))
    start_segment(*segment);
  else
    qCDebug(lc_archive).noquote() << "No recording holds" << selected_.toString(Qt::ISODate);
}

void ArchiveStreamFiltered::play_following(const QList<MediaSegment>& segments) {
  if (!current_) return;
  const std::optional<MediaSegment> next = next_segment(segments, current_->src);
  if (!next) {
    qCDebug(lc_archive).noquote() << "Playback ends after" << current_->src;
    return;
  }
  // The selected moment moves to the start of the next segment, because start_segment() computes
  // its offset from selected_; the old moment belongs to a segment already played.
  selected_ = next->from.toLocalTime();
  start_segment(*next);
}

void ArchiveStreamFiltered::start_segment(const MediaSegment& segment) {
  const std::optional<int> port = guest_port();
  if (!port) {
    set_status(STATUS_NOT_CONNECTED);
    return;
  }
  const QString url = QStringLiteral("http://localhost:%1%2").arg(*port).arg(segment.src);
  qCDebug(lc_archive).noquote() << "Playing" << url;
  current_ = segment;
  const int offset = offset_per_mille(segment, selected_);
  player_->open_media(url);
  player_->set_position(offset);
  // An offset of 0 needs no second attempt, since the segment starts there anyway. Assigning
  // nullopt also clears what an earlier segment may have left pending.
  pending_offset_ = offset > 0 ? std::optional<int>(offset) : std::nullopt;
  Q_EMIT segment_started(segment, offset);
}

// At the end of a segment the listing is requested around its end time, so one running from 10:00
// to 10:05 asks around 10:05. The pending offset is dropped first, or it could be applied to the
// wrong segment.
void ArchiveStreamFiltered::on_state_code(int code) {
  if (stopping_) return;
  if (code == STATE_PLAYING) apply_pending_offset();
  if (code != STATE_END || !current_) return;
  pending_offset_.reset();
  request_listing(current_->to.toLocalTime(), &ArchiveStreamFiltered::play_following);
}

void ArchiveStreamFiltered::apply_pending_offset() {
  // A position set right after the open is mostly lost (libVLC reports
  // playing at position 0 and shows the segment's first picture); once it
  // plays, a position still short of the offset is set again.
  const std::optional<int> offset = std::exchange(pending_offset_, std::nullopt);
  if (!offset) return;
  const double position = player_->get_position() * 1000;
  if (position >= *offset - OFFSET_TOLERANCE_PER_MILLE) return;
  qCDebug(lc_archive).noquote() << "Offset" << *offset << "per mille set again, the player is at"
                                << position;
  player_->set_position(*offset);
}

void ArchiveStreamFiltered::on_position(qint64 media_time_ms) {
  if (stopping_ || !current_) return;
  // Media time counts from the start of the segment; adding the segment's start gives the
  // wall-clock moment, in seconds, for the timeline. 2500 ms into a segment puts the cursor 2.5
  // seconds after its start.
  Q_EMIT timeline_->dt_moving((current_->from.toMSecsSinceEpoch() + media_time_ms) / 1000.0);
}

void ArchiveStreamFiltered::on_connection_status(const QString& id) {
  if (stopping_ || !services_.cman || id != config().value(QLatin1String("id")).toString()) return;
  // The signal arrives queued and may be out of date by now, so the current state is asked for
  // instead of being inferred from the signal.
  const std::optional<conn::SecuredConnection> connection = services_.cman->get_connection(id);
  if (!connection) return;
  const bool connected = connection->connection_status == conn::ConnectionStatus::CONNECTED;
  // What the player already holds may play on for a while; the status says
  // at once that nothing more can come.
  if (!connected && property(CONNECTED_PROPERTY).toBool()) set_status(STATUS_NOT_CONNECTED);
  set_connected(connected);
}

bool ArchiveStreamFiltered::tunnel_connected() const { return guest_port().has_value(); }

// A port counts only while the connection is CONNECTED; with no manager, no connection or any
// other status the result is empty. Both the listing and the start of a segment rely on this
// check.
std::optional<int> ArchiveStreamFiltered::guest_port() const {
  if (!services_.cman) return std::nullopt;
  const std::optional<conn::SecuredConnection> connection =
      services_.cman->get_connection(config().value(QLatin1String("id")).toString());
  if (!connection || connection->connection_status != conn::ConnectionStatus::CONNECTED)
    return std::nullopt;
  return connection->local_guest_api_port;
}

void ArchiveStreamFiltered::set_connected(bool connected) {
  setProperty(CONNECTED_PROPERTY, connected);
  repolish(this);
  repolish(vertical_splitter_);
}

void ArchiveStreamFiltered::set_status(const QString& text) {
  if (!stopping_ && status_text_) status_text_->setText(text);
}

void ArchiveStreamFiltered::stop() {
  if (stopping_) return;
  // Set first, so that slots reached during the teardown, including a nested stop(), return early.
  // The player's signals are cut before it is stopped: otherwise its last state changes would
  // still be reported to this window. sendPostedEvents() then delivers events already queued
  // before the teardown goes on.
  stopping_ = true;
  if (panel_) panel_->stop();
  for (const QMetaObject::Connection& connection : player_connections_) disconnect(connection);
  player_connections_.clear();
  if (player_) {
    player_->stop(0);
    QCoreApplication::sendPostedEvents();
  }
  disconnect(selection_connection_);
  disconnect(connection_status_connection_);
}

shell::MainAreaWindow* make_archive_window(const shell::AppServices& services,
                                           const QJsonObject& config, const QString& icon) {
  // The static makes the registration run once, before the first window exists; the metatype lets
  // segment_started carry a MediaSegment through queued connections.
  static const int registered = qRegisterMetaType<MediaSegment>();
  Q_UNUSED(registered);
  // Any type other than "pipeline", a missing one included, opens the window in stream mode.
  const bool pipeline = config.value(QLatin1String("type")).toString() == "pipeline";
  return new ArchiveStreamFiltered(services, config, icon.isEmpty() ? ARCHIVE_ICON : icon,
                                   ArchiveStreamFiltered::archive_window_name(config), pipeline);
}

void register_archive_window_class() {
  shell::register_window_class(shell::ARCHIVE_WINDOW_CLASS, &make_archive_window);
}

}  // namespace corvexa::playback
