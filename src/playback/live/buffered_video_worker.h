#pragma once
// The decoding worker of the alternative live view: opens a stream with
// FFmpeg (RTSP over TCP), decodes its video into RGB pictures and hands each
// one out with its frame times; reopens a stream that ended and retries a
// failed one on its own until told to stop.
//
// Threading: the worker owns one decoding thread, started at construction
// and ended by finish_worker() or the destructor (which waits for it; the
// thread notices within about a tenth of a second, also inside a blocking
// open or read). open(), stop_playback() and finish_worker() may be called
// from any thread and never wait for the decoder. The three notifications
// (and finished) are emitted on the decoding thread: connect receivers that
// live on the event-loop thread with the default (queued) connection, and
// never touch a widget from a direct one.

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "playback/live/frame_times.h"

namespace corvexa::playback {

struct DecodingTiming {
  // How long opening a stream (connecting, asking for it and reading enough
  // to know its format) may take.
  std::chrono::milliseconds open_timeout{3000};
  // How long a playing stream may go without a packet.
  std::chrono::milliseconds read_timeout{6000};
  // The pause after a failure before the stream is opened again, and the
  // longest wait for an open request before the loop looks again.
  std::chrono::milliseconds retry_interval{3000};
};

class BufferedVideoWorker : public QObject {
  Q_OBJECT
public:
  explicit BufferedVideoWorker(DecodingTiming timing = {}, QObject* parent = nullptr);
  ~BufferedVideoWorker() override;
  BufferedVideoWorker(const BufferedVideoWorker&) = delete;
  BufferedVideoWorker& operator=(const BufferedVideoWorker&) = delete;

  // Plays `url` from now on; a stream already playing is closed first.
  void open(const QString& url);
  // Closes the stream and forgets the address: nothing is opened or retried
  // until the next open().
  void stop_playback();
  // Ends the decoding thread; the worker cannot be opened again.
  void finish_worker();
  // Waits until the decoding thread has ended (after finish_worker); true
  // when it has.
  bool wait_finished(std::chrono::milliseconds timeout);

  // The error types of error_received; an empty type is the success marker
  // sent once a stream is open.
  static constexpr const char* ERROR_TIMEOUT = "TimeoutError";
  static constexpr const char* ERROR_STREAM = "StreamError";
  // frame_rate is sent after every this many packets and one more.
  static constexpr int FRAME_RATE_PACKETS = 10;

Q_SIGNALS:
  // A triple of error type, error text and details; all empty on success.
  void error_received(const QString& type, const QString& value, const QString& trace);
  void frame_received(const QImage& image, const corvexa::playback::FrameTimes& times);
  // The stream's guessed frame rate, when it tells one.
  void frame_rate(double rate);
  // The decoding thread has ended.
  void finished();

private:
  struct Request {
    QString url;
    unsigned generation = 0;
  };
  class Session;
  friend class Session;

  void run();
  // Waits (up to the retry interval) for an address to play; none when there
  // is none yet or the worker is finishing.
  std::optional<Request> next_request();
  // Plays one stream until it ends, fails or is superseded; false after a
  // failure that was reported.
  bool play(const Request& request);
  void pause_after_failure(unsigned generation);
  void report(const QString& type, const QString& value, const QString& trace);

  // Whether I/O of the stream opened for `generation` should give up: a
  // newer request came, or the current deadline passed.
  bool superseded(unsigned generation) const;
  bool finishing() const;

  const DecodingTiming timing_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  QString url_;                // guarded by mutex_
  bool stopped_ = true;        // guarded by mutex_
  bool finish_ = false;        // guarded by mutex_
  bool thread_ended_ = false;  // guarded by mutex_
  // Counts open/stop/finish requests, so that blocking I/O started for an
  // older one can tell that it is no longer wanted without taking the lock.
  std::atomic<unsigned> generation_{0};
  std::thread thread_;
};

}  // namespace corvexa::playback
