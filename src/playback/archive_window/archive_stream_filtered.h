#pragma once
// The archive playback window: plays a device's recordings of one input
// stream or one pipeline's output, chosen by time on the metrics timeline,
// segment by segment through the guest API, with the side panel beside it.
//
// Event-loop thread only. Listing answers reach it there through the guest
// communicator; connection changes come queued from the connection manager's
// threads. An answer that arrives after stop() or after a newer request (a
// later click, the next segment) is dropped.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "api/guest_results.h"
#include "playback/archive_window/segment_lookup.h"
#include "playback/players/player_status_bar.h"
#include "shell/app_services.h"
#include "shell/main_area_window.h"

class QLabel;
class QProgressBar;
class QSplitter;

namespace corvexa::api {
class VmAsyncDataProvider;
}

namespace corvexa::playback {

class Player;
class SearchRightNavigation;
class TimelineWidget;

class ArchiveStreamFiltered : public shell::MainAreaWindow {
  Q_OBJECT
public:
  static constexpr const char* CONNECTED_PROPERTY = "connected";
  static constexpr int ARCH_VIEW_HIST_LENGTH_SEC_DEFAULT = 86400;
  // A position this close to the offset counts as applied.
  static constexpr int OFFSET_TOLERANCE_PER_MILLE = 5;

  // `record`: the archive tree's item ("stream" or "pipeline"; id, name,
  // group_name, stream). Reads arch_preview_sec, arch_events_precize_mode
  // and timeline_smaller_mode from the UI settings.
  ArchiveStreamFiltered(const shell::AppServices& services, const QJsonObject& record,
                        const QString& icon_name, const QString& window_name, bool pipeline_mode);
  ~ArchiveStreamFiltered() override;

  // "<name> <stream> - archive".
  static QString archive_window_name(const QJsonObject& record);

  // The side panel's collapse button: collapsing keeps the top splitter's
  // state and gives all room to the side panel (`left`) or to the player.
  void collapseSplitter(bool left = true);
  void restoreSplitter();
  void stop() override;

  // What the timeline's dt_selected does: lists the recordings around `t`
  // (seconds since the epoch) and plays the one that holds it.
  void play_time(double t);
  // Shows a range around the moment (when it lies outside the shown one)
  // and plays the recording that holds it.
  void go_to_time(const QDateTime& time) override;

  bool pipeline_mode() const { return pipeline_mode_; }
  bool stopping() const { return stopping_; }
  QString stream() const;
  const std::optional<MediaSegment>& current_segment() const { return current_; }
  const QDateTime& selected_time() const { return selected_; }

  Player* player() const { return player_; }
  TimelineWidget* timeline() const { return timeline_; }
  SearchRightNavigation* panel() const { return panel_; }
  QLabel* status_text() const { return status_text_; }
  QProgressBar* buffering_bar() const { return buffering_bar_; }
  QSplitter* top_splitter() const { return top_splitter_; }
  QSplitter* vertical_splitter() const { return vertical_splitter_; }

Q_SIGNALS:
  // A listing answer was taken (empty or not); tests and the benchmark
  // wait on it.
  void listing_answered(int segments);
  // A segment was handed to the player, at this per-mille offset.
  void segment_started(const corvexa::playback::MediaSegment& segment, int offset_per_mille);

protected:
  QWidget* get_main_area_widget() override;
  QWidget* get_status_bar() override;

private:
  using ListingHandler = void (ArchiveStreamFiltered::*)(const QList<MediaSegment>&);

  void build_player_and_timeline();
  void build_panel();
  void connect_player();
  void propose_initial_range();
  void request_listing(const QDateTime& around, ListingHandler handler);
  void take_listing(quint64 generation, ListingHandler handler,
                    const std::optional<api::RecordItems>& answer);
  void play_selected(const QList<MediaSegment>& segments);
  void play_following(const QList<MediaSegment>& segments);
  void start_segment(const MediaSegment& segment);
  void on_state_code(int code);
  void apply_pending_offset();
  void on_position(qint64 media_time_ms);
  void on_connection_status(const QString& id);
  bool tunnel_connected() const;
  std::optional<int> guest_port() const;
  void set_connected(bool connected);
  void set_status(const QString& text);

  shell::AppServices services_;
  const bool pipeline_mode_;
  bool stopping_ = false;
  quint64 generation_ = 0;
  QDateTime selected_;
  std::optional<MediaSegment> current_;
  // The offset of the segment just opened, until libVLC plays it.
  std::optional<int> pending_offset_;

  std::unique_ptr<api::VmAsyncDataProvider> provider_;
  Player* player_ = nullptr;
  TimelineWidget* timeline_ = nullptr;
  SearchRightNavigation* panel_ = nullptr;
  QSplitter* vertical_splitter_ = nullptr;
  QSplitter* top_splitter_ = nullptr;
  QByteArray top_splitter_state_;
  QLabel* status_text_ = nullptr;
  QProgressBar* buffering_bar_ = nullptr;
  QList<QMetaObject::Connection> player_connections_;
  QMetaObject::Connection selection_connection_;
  QMetaObject::Connection connection_status_connection_;
};

// An archive window for a "stream" or "pipeline" item.
shell::MainAreaWindow* make_archive_window(const shell::AppServices& services,
                                           const QJsonObject& config, const QString& icon);

// Registers make_archive_window itself (the console registers the loader of
// the video library instead; tests that link the library use this).
void register_archive_window_class();

}  // namespace corvexa::playback

Q_DECLARE_METATYPE(corvexa::playback::MediaSegment)
