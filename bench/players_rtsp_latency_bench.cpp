// Latency the player adds to a live RTSP picture. The test bed's RTSP server
// (devsim_rtsp) serves a still test pattern whose burnt-in clock changes
// once a second; two clients watch the same shared stream at the same time:
// a direct libavformat read with libavcodec decoding (the reference), and a
// Player on the offscreen platform (libVLC's pictures in memory, so through
// the bridge where libVLC has no RTSP client). Each sees every change of the
// clock; the difference between the moments the two see the same change is
// the latency the player adds. Prints median, 90th percentile and range.
//
//   players_rtsp_latency_bench [SECONDS] [LIVE_OPTIONS_LINE...]
// (run under scripts/netns-run; LIVE_OPTIONS_LINE... become the lines of
// config_vlc_live.txt, e.g. --network-caching=300)

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "playback/players/player.h"
#include "playback/players/rtsp_capability.h"
#include "playback/players/video_surface.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_SECONDS = 30;
constexpr int LUMA_STEP = 40;           // a pixel changed by more than this
constexpr size_t CHANGED_SAMPLES = 15;  // that many changed: the clock ticked
constexpr int MIN_TICK_GAP_MS = 600;

double now_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

int fail(const char* what) {
  std::fprintf(stderr, "players_rtsp_latency_bench: %s\n", what);
  return 1;
}

int free_port() {
  QTcpServer server;
  return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

bool port_open(int port) {
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  return probe.waitForConnected(100);
}

// The moments a picture differs from the one before it by a clock change.
class TickRecorder {
public:
  void picture(const std::vector<uint8_t>& gray) {
    if (!previous_.empty() && previous_.size() == gray.size()) {
      size_t changed = 0;
      for (size_t i = 0; i < gray.size(); ++i)
        changed += std::abs(int(gray[i]) - int(previous_[i])) > LUMA_STEP ? 1 : 0;
      const double at = now_ms();
      if (changed >= CHANGED_SAMPLES && (ticks_.empty() || at - ticks_.back() > MIN_TICK_GAP_MS)) {
        std::lock_guard lock(mutex_);
        ticks_.push_back(at);
      }
    }
    previous_ = gray;
  }
  std::vector<double> ticks() const {
    std::lock_guard lock(mutex_);
    return ticks_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> previous_;
  std::vector<double> ticks_;
};

// Samples every second pixel of a 640 x 360 picture's luma (or grey of RGB).
constexpr int GRID_W = 320;
constexpr int GRID_H = 180;

std::vector<uint8_t> sample_luma(const AVFrame* frame) {
  std::vector<uint8_t> gray(GRID_W * GRID_H);
  for (int gy = 0; gy < GRID_H; ++gy)
    for (int gx = 0; gx < GRID_W; ++gx)
      gray[gy * GRID_W + gx] = frame->data[0][(gy * frame->height / GRID_H) * frame->linesize[0] +
                                              gx * frame->width / GRID_W];
  return gray;
}

std::vector<uint8_t> sample_gray(const QImage& image) {
  std::vector<uint8_t> gray(GRID_W * GRID_H);
  for (int gy = 0; gy < GRID_H; ++gy)
    for (int gx = 0; gx < GRID_W; ++gx)
      gray[gy * GRID_W + gx] = static_cast<uint8_t>(
          qGray(image.pixel(gx * image.width() / GRID_W, gy * image.height() / GRID_H)));
  return gray;
}

// The reference: libavformat over TCP, every video packet decoded at once.
void read_directly(const std::string& url, std::atomic<bool>& stop, TickRecorder& ticks,
                   std::atomic<int>& pictures) {
  AVFormatContext* input = avformat_alloc_context();
  input->interrupt_callback = {
      [](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; }, &stop};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rtsp_transport", "tcp", 0);
  if (avformat_open_input(&input, url.c_str(), nullptr, &options) < 0) {
    av_dict_free(&options);
    return;
  }
  av_dict_free(&options);
  avformat_find_stream_info(input, nullptr);
  const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0) {
    const AVCodec* codec = avcodec_find_decoder(input->streams[video]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, input->streams[video]->codecpar);
    decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(decoder, codec, nullptr) == 0) {
      AVPacket* packet = av_packet_alloc();
      AVFrame* frame = av_frame_alloc();
      while (!stop && av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == video && avcodec_send_packet(decoder, packet) == 0) {
          while (avcodec_receive_frame(decoder, frame) == 0) {
            ticks.picture(sample_luma(frame));
            ++pictures;
          }
        }
        av_packet_unref(packet);
      }
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
    avcodec_free_context(&decoder);
  }
  avformat_close_input(&input);
}

struct Figures {
  std::vector<double> delays;
  int unmatched = 0;
};

Figures match(const std::vector<double>& reference, const std::vector<double>& player) {
  Figures figures;
  for (double seen : player) {
    // The reference's latest sighting of a change before the player's.
    const auto after = std::upper_bound(reference.begin(), reference.end(), seen);
    if (after == reference.begin() || seen - *(after - 1) > 900) {
      ++figures.unmatched;
      continue;
    }
    figures.delays.push_back(seen - *(after - 1));
  }
  std::sort(figures.delays.begin(), figures.delays.end());
  return figures;
}

double percentile(const std::vector<double>& sorted, double share) {
  return sorted[std::min(sorted.size() - 1,
                         static_cast<size_t>(share * (sorted.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : DEFAULT_SECONDS;
  if (seconds <= 2) return fail("SECONDS must be above 2");

  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  if (argc > 2) {
    QFile file(QDir(corvexa::get_settings_dir()).filePath("config_vlc_live.txt"));
    if (!file.open(QIODevice::WriteOnly)) return fail("cannot write config_vlc_live.txt");
    for (int i = 2; i < argc; ++i) file.write(QByteArray(argv[i]) + '\n');
  }

  const QString server_program =
      QCoreApplication::applicationDirPath() + "/../tools/devsim/rtsp/devsim_rtsp";
  const int port = free_port();
  QProcess server;
  server.setStandardOutputFile(QProcess::nullDevice());
  // The third mount gets the still colour spectrum (the first has moving noise).
  server.start(server_program, {"--port", QString::number(port), "--bind", "127.0.0.1", "--mount",
                                "/first", "--mount", "/second", "--mount", "/bench"});
  QElapsedTimer waited;
  waited.start();
  if (!server.waitForStarted()) return fail("devsim_rtsp did not start");
  while (!port_open(port))
    if (waited.elapsed() > 5000) return fail("devsim_rtsp does not answer");
  const QString url = QStringLiteral("rtsp://127.0.0.1:%1/bench").arg(port);

  std::atomic<bool> stop{false};
  std::atomic<int> reference_pictures{0};
  TickRecorder reference;
  std::thread reader(read_directly, url.toStdString(), std::ref(stop), std::ref(reference),
                     std::ref(reference_pictures));

  corvexa::shell::AppServices services;
  corvexa::playback::Player player(services);
  player.setAttribute(Qt::WA_DeleteOnClose, false);
  player.resize(640, 480);
  player.show();
  TickRecorder shown;
  std::atomic<int> player_pictures{0};
  player.video_surface()->memory_sink().set_observer([&](const QImage& frame) {
    shown.picture(sample_gray(frame));
    ++player_pictures;
  });
  player.open_media(url);

  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  player.stop(0);
  QCoreApplication::processEvents();
  stop = true;
  reader.join();
  server.kill();
  server.waitForFinished();

  // The first seconds hold the start-up of both: only changes after it count.
  std::vector<double> reference_ticks = reference.ticks();
  std::vector<double> player_ticks = shown.ticks();
  const double settled = reference_ticks.empty() ? 0 : reference_ticks.front() + 2500;
  std::erase_if(player_ticks, [&](double t) { return t < settled; });
  const Figures figures = match(reference_ticks, player_ticks);
  std::printf(
      "players_rtsp_latency_bench: %s, %d s, %d pictures shown by the player, %d decoded by the "
      "reference\n",
      corvexa::playback::libvlc_plays_rtsp() ? "libVLC's own RTSP client"
                                             : "RTSP bridge into libVLC",
      seconds, player_pictures.load(), reference_pictures.load());
  if (figures.delays.empty()) return fail("no clock change was seen by both");
  std::printf(
      "  added latency over a direct libavformat read and decode: median %.0f ms, p90 %.0f ms, "
      "min %.0f ms, max %.0f ms (%zu clock changes, %d unmatched)\n",
      percentile(figures.delays, 0.5), percentile(figures.delays, 0.9), figures.delays.front(),
      figures.delays.back(), figures.delays.size(), figures.unmatched);
  return 0;
}
