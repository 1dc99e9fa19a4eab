/*
 * Drives a decoding worker and passes its results to the player widget. Reports go through
 * on_report() to the status text and playing flag, frames through on_frame() to the picture and,
 * throttled, to the cursor. The flag stopped_ is final: once stop() has run, start() does nothing
 * and late notifications are dropped.
 */
#include "playback/live/live_playback.h"

#include <QDateTime>
#include <QElapsedTimer>

#include "playback/live/live_logging.h"
#include "playback/live/player_widget.h"

namespace corvexa::playback {

namespace {

// The timer is shared because std::function may be copied; all copies count from the same start.
LivePlayback::SteadyClock default_clock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return [timer] { return timer->elapsed(); };
}

}  // namespace

LivePlayback::LivePlayback(PlayerWidget* player, DecodingTiming timing, SteadyClock clock,
                           QObject* parent)
    : QObject(parent),
      player_(player),
      clock_(clock ? std::move(clock) : default_clock()),
      worker_(std::make_unique<BufferedVideoWorker>(timing)) {
  connect(worker_.get(), &BufferedVideoWorker::error_received, this, &LivePlayback::on_report);
  connect(worker_.get(), &BufferedVideoWorker::frame_received, this, &LivePlayback::on_frame);
  connect(worker_.get(), &BufferedVideoWorker::frame_rate, this, &LivePlayback::frame_rate);
}

LivePlayback::~LivePlayback() { stop(); }

void LivePlayback::start(const QString& url) {
  if (stopped_) return;
  qCDebug(LOG_LIVE) << "playing" << url;
  worker_->open(url);
  set_status(STATUS_PLAYING);
  player_->set_live(false);
}

// The flag goes up first, so that notifications already queued find it set. The worker is cut off
// before it is told to finish, and waiting for its thread is left to wait_stopped().
void LivePlayback::stop() {
  if (stopped_) return;
  stopped_ = true;
  player_->stop();
  worker_->stop_playback();
  disconnect(worker_.get(), nullptr, this, nullptr);
  worker_->finish_worker();
}

bool LivePlayback::wait_stopped(std::chrono::milliseconds timeout) {
  return worker_->wait_finished(timeout);
}

// With 1700000000123456 microseconds the fraction is .123456; an offset of -12600 seconds gives
// the sign '-', 3 hours and 30 minutes, so the stamp ends in -03:30.
QString LivePlayback::error_status(const QString& error_text,
                                   std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<microseconds>(now.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(since_epoch / 1000);
  const int offset = local.offsetFromUtc();
  const QString stamp = QString("%1.%2%3%4:%5")
                            .arg(local.toString("yyyy-MM-ddTHH:mm:ss"))
                            .arg(since_epoch % 1'000'000, 6, 10, QChar('0'))
                            .arg(offset < 0 ? '-' : '+')
                            .arg(std::abs(offset) / 3600, 2, 10, QChar('0'))
                            .arg(std::abs(offset) % 3600 / 60, 2, 10, QChar('0'));
  return stamp + ' ' + error_text.left(STATUS_ERROR_LENGTH);
}

void LivePlayback::on_report(const QString& type, const QString& value, const QString& trace) {
  if (stopped_) return;
  // An empty type is the worker's report that the stream is open; any other type is an error.
  if (type.isEmpty()) {
    set_status(STATUS_PLAYING);
    player_->set_live(true);
    set_playing(true);
    return;
  }
  qCDebug(LOG_LIVE).noquote() << type << value << trace;
  set_status(error_status(value, std::chrono::system_clock::now()));
  player_->set_live(false);
  set_playing(false);
}

void LivePlayback::on_frame(const QImage& image, const FrameTimes& times) {
  if (stopped_) return;
  player_->show_frame(image, times);
  if (!times.position_time) return;
  const qint64 now = clock_();
  // After a move at 5000 ms, frames at 5040 and 6000 are skipped and one at 6001 moves the cursor.
  // Frames without a capture time return earlier and leave the interval untouched.
  if (last_cursor_ms_ && now - *last_cursor_ms_ <= CURSOR_INTERVAL.count()) return;
  last_cursor_ms_ = now;
  Q_EMIT cursor_moved(*times.position_time);
}

void LivePlayback::set_status(const QString& text) {
  if (status_ == text) return;
  status_ = text;
  Q_EMIT status_changed(text);
}

void LivePlayback::set_playing(bool playing) {
  if (playing_ == playing) return;
  playing_ = playing;
  Q_EMIT playing_changed(playing);
}

}  // namespace corvexa::playback
