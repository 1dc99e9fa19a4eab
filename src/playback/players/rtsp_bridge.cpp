#include "playback/players/rtsp_bridge.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}
#include <vlc/vlc.h>

#include <vector>

#include "playback/players/players_logging.h"

#if defined(Q_OS_LINUX)
#include <pthread.h>
#endif

namespace corvexa::playback {

namespace {

// Whole MPEG-TS packets per write, so a dropped chunk never cuts a packet.
constexpr int TS_PACKET_SIZE = 188;
constexpr int OUTPUT_BUFFER_SIZE = TS_PACKET_SIZE * 64;

QString av_error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof(text));
  return QString::fromLocal8Bit(text);
}

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    if (context->pb) {
      av_freep(&context->pb->buffer);
      avio_context_free(&context->pb);
    }
    avformat_free_context(context);
  }
};

// Per output stream: where its packets go and the last decoding time
// written, since the muxer refuses a time that does not increase.
struct StreamRoute {
  int output = -1;
  int64_t last_dts = AV_NOPTS_VALUE;
  bool video = false;
};

// libavformat's RTSP client gives the first packet of a stream (a key
// frame) no time until its clock is set up, and counts the following ones
// from it; a packet without any time follows the one before it.
void make_monotonic(AVPacket* packet, StreamRoute& route) {
  if (packet->dts == AV_NOPTS_VALUE) packet->dts = packet->pts;
  if (packet->dts == AV_NOPTS_VALUE) {
    packet->dts = route.last_dts == AV_NOPTS_VALUE ? 0 : route.last_dts + 1;
    packet->pts = packet->dts;
  }
  if (route.last_dts != AV_NOPTS_VALUE && packet->dts <= route.last_dts) {
    packet->dts = route.last_dts + 1;
    if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
  }
  route.last_dts = packet->dts;
}

void name_this_thread() {
#if defined(Q_OS_LINUX)
  pthread_setname_np(pthread_self(), "rtsp-bridge");
#endif
}

}  // namespace

RtspBridge::RtspBridge(QString url) : RtspBridge(std::move(url), Options{}) {}

RtspBridge::RtspBridge(QString url, Options options)
    : url_(std::move(url)), options_(options), queue_(options.buffer_bytes) {}

RtspBridge::~RtspBridge() {
  interrupt();
  end_session();
}

libvlc_media_t* RtspBridge::new_media(libvlc_instance_t* instance) {
  libvlc_media_t* media =
      libvlc_media_new_callbacks(instance, &RtspBridge::open_media, &RtspBridge::read_media,
                                 nullptr, &RtspBridge::close_media, this);
  if (media) libvlc_media_add_option(media, ":demux=ts");
  return media;
}

void RtspBridge::interrupt() {
  interrupted_ = true;
  abort_ = true;
  queue_.interrupt();
}

void RtspBridge::set_paused(bool paused) {
  // libVLC's input thread handles the pause between reads, so the stream
  // keeps flowing while the pause takes effect (the queue drops the oldest
  // data while nobody reads). Resuming drops what piled up and restarts at
  // the next key frame: the picture comes back live, not behind.
  const bool was_paused = paused_.exchange(paused);
  if (was_paused && !paused) {
    resync_ = true;
    queue_.clear();
  }
}

RtspBridge::Counters RtspBridge::counters() const {
  return {sessions_, packets_, bytes_, queue_.dropped_bytes(), session_running_};
}

int RtspBridge::open_media(void* opaque, void** data, uint64_t* size) {
  auto* bridge = static_cast<RtspBridge*>(opaque);
  *data = bridge;
  *size = UINT64_MAX;  // a live stream has no size
  if (bridge->interrupted_) return -1;
  bridge->start_session();
  return 0;
}

ptrdiff_t RtspBridge::read_media(void* data, unsigned char* buffer, size_t length) {
  auto* bridge = static_cast<RtspBridge*>(data);
  return bridge->queue_.read(reinterpret_cast<char*>(buffer), static_cast<qsizetype>(length));
}

void RtspBridge::close_media(void* data) { static_cast<RtspBridge*>(data)->end_session(); }

int RtspBridge::interrupt_requested(void* opaque) {
  return static_cast<RtspBridge*>(opaque)->abort_ ? 1 : 0;
}

void RtspBridge::start_session() {
  std::lock_guard lock(session_lock_);
  if (reader_.joinable()) {
    abort_ = true;
    queue_.interrupt();
    reader_.join();
  }
  if (interrupted_) return;
  abort_ = false;
  queue_.reopen();
  ++sessions_;
  session_running_ = true;
  reader_ = std::thread([this] { run_session(); });
}

void RtspBridge::end_session() {
  std::lock_guard lock(session_lock_);
  if (!reader_.joinable()) return;
  abort_ = true;
  queue_.interrupt();
  reader_.join();
}

void RtspBridge::run_session() {
  name_this_thread();
  AVFormatContext* raw = avformat_alloc_context();
  if (raw) {
    raw->interrupt_callback = {&RtspBridge::interrupt_requested, this};
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "rtsp_transport", "tcp", 0);
    av_dict_set_int(&settings, "timeout", int64_t{options_.io_timeout_ms} * 1000, 0);
    const QByteArray address = url_.toUtf8();
    const int opened = avformat_open_input(&raw, address.constData(), nullptr, &settings);
    av_dict_free(&settings);
    if (opened < 0) {
      if (!abort_)
        qCWarning(LOG_PLAYERS).noquote()
            << "RTSP bridge cannot open" << url_ << ":" << av_error_text(opened);
    } else {
      std::unique_ptr<AVFormatContext, InputCloser> input(raw);
      remux(input.get());
    }
  }
  session_running_ = false;
  queue_.finish();
}

void RtspBridge::remux(AVFormatContext* input) {
  AVFormatContext* raw_output = nullptr;
  if (avformat_alloc_output_context2(&raw_output, nullptr, "mpegts", nullptr) < 0) return;
  std::unique_ptr<AVFormatContext, OutputCloser> output(raw_output);
  auto* buffer = static_cast<unsigned char*>(av_malloc(OUTPUT_BUFFER_SIZE));
  output->pb = avio_alloc_context(
      buffer, OUTPUT_BUFFER_SIZE, 1, this, nullptr,
      [](void* opaque, uint8_t* data, int size) {
        static_cast<RtspBridge*>(opaque)->push_output(data, size);
        return size;
      },
      nullptr);
  if (!output->pb) {
    av_free(buffer);
    return;
  }
  // Every packet goes out as soon as it is muxed: a live picture must not
  // wait for a full buffer.
  output->flags |= AVFMT_FLAG_FLUSH_PACKETS;

  std::vector<StreamRoute> routes(input->nb_streams);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* parameters = input->streams[i]->codecpar;
    const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
    if (!video && parameters->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // The MPEG-TS muxer keeps no codec list (the query cannot tell, below
    // 0); only a definite "no" leaves a stream out.
    if (avformat_query_codec(output->oformat, parameters->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
      qCInfo(LOG_PLAYERS).noquote()
          << "RTSP bridge leaves out stream" << i << "of" << url_ << ": MPEG-TS cannot carry"
          << avcodec_get_name(parameters->codec_id);
      continue;
    }
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) return;
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->streams[i]->time_base;
    routes[i] = {stream->index, AV_NOPTS_VALUE, video};
  }
  if (output->nb_streams == 0) {
    qCWarning(LOG_PLAYERS).noquote() << "RTSP bridge: no audio or video stream in" << url_;
    return;
  }
  const int header = avformat_write_header(output.get(), nullptr);
  if (header < 0) {
    qCWarning(LOG_PLAYERS).noquote()
        << "RTSP bridge cannot remux" << url_ << ":" << av_error_text(header);
    return;
  }

  AVPacket* packet = av_packet_alloc();
  int read = 0;
  while (!abort_ && (read = av_read_frame(input, packet)) >= 0) {
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    bool pass = index < routes.size() && routes[index].output >= 0;
    if (pass && resync_) {
      pass = routes[index].video && (packet->flags & AV_PKT_FLAG_KEY);
      if (pass) resync_ = false;
    }
    if (pass) {
      StreamRoute& route = routes[index];
      make_monotonic(packet, route);
      AVStream* out = output->streams[route.output];
      av_packet_rescale_ts(packet, input->streams[index]->time_base, out->time_base);
      packet->stream_index = route.output;
      packet->pos = -1;
      if (av_write_frame(output.get(), packet) >= 0) ++packets_;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (!abort_ && read < 0 && read != AVERROR_EOF)
    qCInfo(LOG_PLAYERS).noquote() << "RTSP bridge session of" << url_
                                  << "ended:" << av_error_text(read);
  av_write_trailer(output.get());
}

void RtspBridge::push_output(const uint8_t* data, int size) {
  bytes_ += size;
  queue_.push(QByteArray(reinterpret_cast<const char*>(data), size));
}

}  // namespace corvexa::playback
