/*
 * Plays one live stream at a time on a dedicated thread and sends out its pictures. Callers only
 * change url_, stopped_, finish_ and generation_ under mutex_ and signal wake_; run() picks the
 * result up through next_request() and hands it to play(), which creates a Session for one cycle
 * of opening and reading. Each new request raises generation_, and a Session whose number no
 * longer matches gives up, even inside blocking FFmpeg I/O, through the interrupt callback. A
 * failure is reported and followed by a pause, while a stream that ended after showing pictures is
 * reopened at once.
 */
#include "playback/live/buffered_video_worker.h"

#include <pthread.h>

#include <QDateTime>
#include <cstdarg>

#include "playback/live/frame_converter.h"
#include "playback/live/live_logging.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace corvexa::playback {

namespace {

using Clock = std::chrono::steady_clock;

double wall_seconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

QString av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

QString seconds_text(std::chrono::milliseconds duration) {
  return QString::number(static_cast<double>(duration.count()) / 1000.0, 'g', 3);
}

// FFmpeg writes its complaints (a damaged packet, a slow server) to the
// error stream, which the console logs as errors; they are the decoder's
// business and go to the debug log instead. Installed once per process.
void route_libav_log(void* context, int level, const char* format, va_list arguments) {
  // Lower levels are more severe, so warnings and worse pass.
  if (level > AV_LOG_WARNING || !LOG_LIVE().isDebugEnabled()) return;
  char line[1024];
  int print_prefix = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
  qCDebug(LOG_LIVE).noquote() << "libav:" << QString::fromUtf8(line).trimmed();
}

void install_libav_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(route_libav_log); });
}

}  // namespace

// One opened stream: the demuxer, the decoder and the I/O deadline its
// interrupt callback watches. Lives on the decoding thread only.
class BufferedVideoWorker::Session {
public:
  // Only FAILED makes the worker report an error and pause; ENDED and SUPERSEDED send it straight
  // back for the next request.
  enum class Outcome { OK, ENDED, SUPERSEDED, FAILED };

  Session(BufferedVideoWorker& worker, Request request)
      : worker_(worker), request_(std::move(request)) {}
  ~Session() { close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Outcome open();
  Outcome play();

  QString error_type;
  QString error_value;
  QString error_trace;

private:
  static int interrupt(void* opaque);
  void arm(std::chrono::milliseconds timeout);
  Outcome fail(const QString& what, int code, const char* call);
  Outcome fail(const QString& what, const QString& trace);
  int decode();
  void send_frame_rate();
  FrameTimes frame_times() const;
  void close();

  BufferedVideoWorker& worker_;
  const Request request_;
  // These start null so that close() can run after open() stopped at any step.
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  FrameConverter converter_;
  double connect_time_ = 0;
  bool reading_ = false;
  int packets_ = 0;
  // Read by the interrupt callback, which FFmpeg calls on this same thread.
  Clock::time_point deadline_;
  bool timed_out_ = false;
};

// Polled by FFmpeg during blocking I/O; a non-zero answer aborts the call. The generation is
// checked first, so a stream that is no longer wanted is not marked as timed out. Once passed, the
// deadline keeps refusing I/O until arm() sets a new one.
int BufferedVideoWorker::Session::interrupt(void* opaque) {
  auto* session = static_cast<Session*>(opaque);
  if (session->worker_.superseded(session->request_.generation)) return 1;
  if (Clock::now() > session->deadline_) {
    session->timed_out_ = true;
    return 1;
  }
  return 0;
}

void BufferedVideoWorker::Session::arm(std::chrono::milliseconds timeout) {
  deadline_ = Clock::now() + timeout;
  timed_out_ = false;
}

BufferedVideoWorker::Session::Outcome BufferedVideoWorker::Session::fail(const QString& what,
                                                                         int code,
                                                                         const char* call) {
  // I/O aborted by a newer request also comes back as an error code; it is no failure and must not
  // be reported or start a pause.
  if (worker_.superseded(request_.generation)) return Outcome::SUPERSEDED;
  const QString trace = QString("%1 on %2 returned %3 (%4)")
                            .arg(call, request_.url)
                            .arg(code)
                            .arg(av_error_text(code));
  if (timed_out_) {
    const auto& timing = worker_.timing_;
    error_type = ERROR_TIMEOUT;
    error_value =
        reading_
            ? QString("No data for %1 s: %2").arg(seconds_text(timing.read_timeout), request_.url)
            : QString("No answer within %1 s: %2")
                  .arg(seconds_text(timing.open_timeout), request_.url);
    error_trace = trace;
    return Outcome::FAILED;
  }
  return fail(QString("%1 (%2): %3").arg(what, av_error_text(code), request_.url), trace);
}

BufferedVideoWorker::Session::Outcome BufferedVideoWorker::Session::fail(const QString& what,
                                                                         const QString& trace) {
  error_type = ERROR_STREAM;
  error_value = what;
  error_trace = trace;
  return Outcome::FAILED;
}

BufferedVideoWorker::Session::Outcome BufferedVideoWorker::Session::open() {
  // Taken before connecting: frame_times() uses it as the wall time of the stream's start.
  connect_time_ = wall_seconds();
  format_ = avformat_alloc_context();
  if (!format_) return fail("Out of memory", "avformat_alloc_context");
  // The callback must be in place before avformat_open_input, which already blocks on the network,
  // so the context is allocated beforehand.
  format_->interrupt_callback = {&Session::interrupt, this};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rtsp_transport", "tcp", 0);
  av_dict_set(&options, "allowed_media_types", "video", 0);
  // Knowing the frame rate from five frames instead of twenty makes the
  // picture appear most of a second earlier.
  av_dict_set(&options, "fpsprobesize", "5", 0);
  av_dict_set(&options, "analyzeduration", "1000000", 0);
  // One deadline covers both opening and probing, so with the default timing they share 3 s.
  arm(worker_.timing_.open_timeout);
  const QByteArray url = request_.url.toUtf8();
  // On failure FFmpeg frees the context and nulls format_, so close() does not free it twice. The
  // options are freed on both paths.
  int rc = avformat_open_input(&format_, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) return fail("Cannot open", rc, "avformat_open_input");
  rc = avformat_find_stream_info(format_, nullptr);
  if (rc < 0) return fail("Cannot read the stream's format", rc, "avformat_find_stream_info");
  // Probing stops quietly when interrupted, possibly inside a packet of the
  // interleaved stream, which then cannot be read on: the open took too long.
  if (timed_out_)
    return fail("Cannot read the stream's format", AVERROR_EXIT, "avformat_find_stream_info");
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0) return fail("No video", index, "av_find_best_stream");
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    format_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  stream_ = format_->streams[index];
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_) return fail("Out of memory", "avcodec_alloc_context3");
  rc = avcodec_parameters_to_context(codec_, stream_->codecpar);
  if (rc < 0) return fail("Cannot set up the decoder", rc, "avcodec_parameters_to_context");
  // One thread per window, and no frame held back for threads or reordering:
  // every frame is shown as soon as its packet is in.
  codec_->thread_count = 1;
  codec_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  rc = avcodec_open2(codec_, decoder, nullptr);
  if (rc < 0) return fail("Cannot open the decoder", rc, "avcodec_open2");
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) return fail("Out of memory", "av_packet_alloc");
  qCDebug(LOG_LIVE) << "opened" << request_.url << avcodec_get_name(codec_->codec_id)
                    << codec_->width << "x" << codec_->height;
  return Outcome::OK;
}

BufferedVideoWorker::Session::Outcome BufferedVideoWorker::Session::play() {
  reading_ = true;
  int frames = 0;
  while (!worker_.superseded(request_.generation)) {
    // Armed anew for each packet, so the timeout measures silence and not the length of playback.
    arm(worker_.timing_.read_timeout);
    const int rc = av_read_frame(format_, packet_);
    if (rc == AVERROR_EOF) {
      // A server that ends every stream at once would otherwise be asked
      // again without a pause, as fast as it answers.
      if (frames == 0)
        return fail("The stream ended before its first picture: " + request_.url,
                    "av_read_frame on " + request_.url + " returned end of file");
      qCDebug(LOG_LIVE) << "stream ended" << request_.url;
      return Outcome::ENDED;
    }
    if (rc < 0) return fail("Reading failed", rc, "av_read_frame");
    // Counts packets before the stream check below. With a limit of 10, the 11th packet sends the
    // rate and resets the count, then the 22nd does, and so on.
    if (++packets_ > FRAME_RATE_PACKETS) {
      packets_ = 0;
      send_frame_rate();
    }
    if (packet_->stream_index == stream_->index) frames += decode();
    av_packet_unref(packet_);
  }
  return Outcome::SUPERSEDED;
}

// A packet may yield no picture or several, so the loop drains the decoder, which is then ready
// for the next packet. Returns the number of pictures sent out, which play() uses to tell a stream
// that ended from one that never showed anything.
int BufferedVideoWorker::Session::decode() {
  // A damaged packet costs its picture (or a smeared one), never the stream.
  const int sent = avcodec_send_packet(codec_, packet_);
  if (sent < 0 && sent != AVERROR(EAGAIN))
    qCDebug(LOG_LIVE) << "dropped a packet of" << request_.url << av_error_text(sent);
  int frames = 0;
  while (!worker_.superseded(request_.generation)) {
    const int rc = avcodec_receive_frame(codec_, frame_);
    if (rc < 0) break;  // EAGAIN: needs the next packet; anything else: nothing to show
    const QImage image = converter_.to_rgb(*frame_);
    // Read before av_frame_unref, which resets the timestamp that frame_times() needs.
    const FrameTimes times = frame_times();
    av_frame_unref(frame_);
    if (image.isNull()) continue;
    ++frames;
    Q_EMIT worker_.frame_received(image, times);
  }
  return frames;
}

void BufferedVideoWorker::Session::send_frame_rate() {
  const AVRational rate = av_guess_frame_rate(format_, stream_, nullptr);
  // An unknown rate comes back as 0/1 and is not sent; the checks also keep av_q2d from dividing
  // by zero.
  if (rate.num > 0 && rate.den > 0) Q_EMIT worker_.frame_rate(av_q2d(rate));
}

// Maps stream time onto the wall clock: connect time minus the stream's start plus the frame's
// timestamp, in seconds. With connect_time_ 1000, a time base of 1/90000, start_time 90000 and
// timestamp 180000, position_time is 1000 - 1 + 2 = 1001. Without a start_time it keeps its
// default.
FrameTimes BufferedVideoWorker::Session::frame_times() const {
  FrameTimes times;
  times.received_time = wall_seconds();
  if (stream_->start_time != AV_NOPTS_VALUE) {
    const double base = av_q2d(stream_->time_base);
    double position = connect_time_ - static_cast<double>(stream_->start_time) * base;
    if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
      position += static_cast<double>(frame_->best_effort_timestamp) * base;
    times.position_time = position;
  }
  return times;
}

void BufferedVideoWorker::Session::close() {
  // Closing an RTSP stream says goodbye to the server; a server that stopped
  // answering gets little time for it.
  arm(std::chrono::milliseconds(500));
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  // May still do I/O and so call interrupt() with this Session, which must therefore be alive;
  // running from the destructor ensures that.
  avformat_close_input(&format_);
}

BufferedVideoWorker::BufferedVideoWorker(DecodingTiming timing, QObject* parent)
    : QObject(parent), timing_(timing) {
  qRegisterMetaType<FrameTimes>();
  install_libav_log();
  thread_ = std::thread([this] { run(); });
}

BufferedVideoWorker::~BufferedVideoWorker() {
  finish_worker();
  // The thread uses this object's members, so it must be gone before they are destroyed; after a
  // successful wait_finished() there is nothing left to join.
  if (thread_.joinable()) thread_.join();
}

void BufferedVideoWorker::open(const QString& url) {
  std::lock_guard lock(mutex_);
  url_ = url;
  stopped_ = false;
  // Raised under the lock together with url_, so next_request() never pairs an address with the
  // wrong number. Even the same address counts as new and restarts the stream.
  ++generation_;
  wake_.notify_all();
}

void BufferedVideoWorker::stop_playback() {
  std::lock_guard lock(mutex_);
  url_.clear();
  stopped_ = true;
  ++generation_;
  wake_.notify_all();
}

void BufferedVideoWorker::finish_worker() {
  std::lock_guard lock(mutex_);
  finish_ = true;
  ++generation_;
  wake_.notify_all();
}

bool BufferedVideoWorker::wait_finished(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, timeout, [this] { return thread_ended_; })) return false;
  }
  // Past its last step the thread only returns; joined here, it is gone
  // when this answers (not merely about to be).
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return true;
}

// Compares generations only, and without the lock, since it runs inside FFmpeg's blocking calls;
// interrupt() judges the deadline.
bool BufferedVideoWorker::superseded(unsigned generation) const {
  return generation_.load() != generation;
}

bool BufferedVideoWorker::finishing() const {
  std::lock_guard lock(mutex_);
  return finish_;
}

void BufferedVideoWorker::run() {
  pthread_setname_np(pthread_self(), "cvx-live-decode");
  while (!finishing()) {
    const std::optional<Request> request = next_request();
    if (request && !play(*request)) pause_after_failure(request->generation);
  }
  // Emitted without holding mutex_, so a directly connected receiver can call open() or
  // stop_playback(). It precedes thread_ended_, so wait_finished() returns true only after the
  // signal was emitted.
  Q_EMIT finished();
  {
    std::lock_guard lock(mutex_);
    thread_ended_ = true;
  }
  wake_.notify_all();
}

std::optional<BufferedVideoWorker::Request> BufferedVideoWorker::next_request() {
  std::unique_lock lock(mutex_);
  const auto wanted = [this] { return finish_ || (!stopped_ && !url_.isEmpty()); };
  // The wait can run out with nothing to play; run() then simply loops. The state is checked again
  // afterwards because a finish may also have ended the wait.
  if (!wanted()) wake_.wait_for(lock, timing_.retry_interval, wanted);
  if (finish_ || stopped_ || url_.isEmpty()) return std::nullopt;
  return Request{url_, generation_.load()};
}

bool BufferedVideoWorker::play(const Request& request) {
  // Local to this call, so the old stream is closed before the pause and before another is opened.
  Session session(*this, request);
  Session::Outcome outcome = session.open();
  if (outcome == Session::Outcome::OK) {
    report({}, {}, {});
    outcome = session.play();
  }
  if (outcome != Session::Outcome::FAILED) return true;
  qCDebug(LOG_LIVE).noquote() << session.error_value << "|" << session.error_trace;
  report(session.error_type, session.error_value, session.error_trace);
  return false;
}

void BufferedVideoWorker::pause_after_failure(unsigned generation) {
  std::unique_lock lock(mutex_);
  // Compared with the failed request's number, so an open() made before this wait began is noticed
  // at once and not delayed by the interval. A stop or finish ends the pause too.
  wake_.wait_for(lock, timing_.retry_interval,
                 [&] { return finish_ || generation_.load() != generation; });
}

void BufferedVideoWorker::report(const QString& type, const QString& value, const QString& trace) {
  Q_EMIT error_received(type, value, trace);
}

}  // namespace corvexa::playback
