#pragma once
// The alternative live view's playback without its window: a decoding
// worker on its own thread feeding a painted player, the worker's reports
// turned into the status text, the live mark and the hatch, and the frames'
// capture times into timeline cursor moves at most once a second.
//
// Event-loop thread only; the worker's notifications reach it queued.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "playback/live/buffered_video_worker.h"

class QDateTime;

namespace corvexa::playback {

class PlayerWidget;

class LivePlayback : public QObject {
  Q_OBJECT
public:
  // Milliseconds of a steady clock; the cursor throttle reads it.
  using SteadyClock = std::function<qint64()>;

  static constexpr const char* STATUS_PLAYING = "Playing";
  // Characters of an error text that the status shows.
  static constexpr int STATUS_ERROR_LENGTH = 64;
  static constexpr std::chrono::milliseconds CURSOR_INTERVAL{1000};

  // `player` is not owned and must outlive this object or its stop().
  explicit LivePlayback(PlayerWidget* player, DecodingTiming timing = {}, SteadyClock clock = {},
                        QObject* parent = nullptr);
  ~LivePlayback() override;

  // Plays `url`: status "Playing", the picture hatched until the worker
  // reports that the stream is open.
  void start(const QString& url);
  // The stop sequence: repaints end, the worker stops playback, its
  // notifications are disconnected and its thread told to finish. Nothing
  // reaches the player or the signals below afterwards.
  void stop();
  // Waits for the decoding thread to end after stop(); true when it has.
  bool wait_stopped(std::chrono::milliseconds timeout);

  bool playing() const { return playing_; }
  QString status_text() const { return status_; }
  BufferedVideoWorker& worker() { return *worker_; }

  // The status of a worker's error: the local time in ISO 8601 form with
  // microseconds and UTC offset, a blank and the first 64 characters of the
  // error text.
  static QString error_status(const QString& error_text, std::chrono::system_clock::time_point now);

Q_SIGNALS:
  void status_changed(const QString& text);
  void playing_changed(bool playing);
  // The timeline cursor should move to this wall-clock time (seconds).
  void cursor_moved(double seconds);
  // Every frame rate the worker reports; the live window ignores them.
  void frame_rate(double rate);

private:
  void on_report(const QString& type, const QString& value, const QString& trace);
  void on_frame(const QImage& image, const FrameTimes& times);
  void set_status(const QString& text);
  void set_playing(bool playing);

  PlayerWidget* player_;
  SteadyClock clock_;
  std::unique_ptr<BufferedVideoWorker> worker_;
  bool stopped_ = false;
  bool playing_ = false;
  QString status_;
  std::optional<qint64> last_cursor_ms_;
};

}  // namespace corvexa::playback
