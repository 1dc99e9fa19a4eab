// Live glass-to-glass latency of the FFmpeg path on the test bed: a
// simulated device's pipeline played through an ssh tunnel of the
// connection manager by the live playback into a painted player (offscreen),
// each painted picture's age read from the wall-clock time the device burnt
// into it. Prints the median and spread, and the slope of the latency over
// the run (the target: a median under 200 ms and no drift over 10 minutes).
// Beside it, in the same run, `ffmpeg -rtsp_transport tcp -i <same rtsp>
// -f null -` decodes the same stream; the CPU of our decoding thread and of
// that ffmpeg are printed side by side.
//
//   live_latency_bench [--duration SECONDS] [--pipeline NAME] [--size WIDTHxHEIGHT]
//
// --size asks the simulated device for pictures of that size (the test bed's
// are 640x360 otherwise); at 1920x1080 the CPU figures are those of a real
// camera's stream.
//
// Needs root (network namespaces); run through scripts/bench.

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/live_playback.h"
#include "playback/live/player_widget.h"
#include "support/burnt_in_clock.h"
#include "support/cpu_usage.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace {

using namespace std::chrono_literals;
using corvexa::playback::AsyncPaintedWidget;
using corvexa::playback::FrameTimes;

// The first seconds hold the pictures read while the stream was probed.
constexpr int WARM_UP_S = 5;
constexpr double TARGET_MEDIAN_MS = 200;

struct Sample {
  double at_s;        // since the measurement began
  double painted_ms;  // capture to paint
  double decoded_ms;  // capture to decoded (on the decoding thread)
};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  return values[at];
}

// Least-squares slope of latency over time, in ms per minute.
double slope_per_minute(const std::vector<Sample>& samples) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Sample& s : samples) {
    const double x = s.at_s / 60;
    n += 1;
    sx += x;
    sy += s.painted_ms;
    sxx += x * x;
    sxy += x * s.painted_ms;
  }
  const double denominator = n * sxx - sx * sx;
  return denominator > 0 ? (n * sxy - sx * sy) / denominator : NAN;
}

std::vector<double> painted_of(const std::vector<Sample>& samples, double from_s, double to_s) {
  std::vector<double> out;
  for (const Sample& s : samples)
    if (s.at_s >= from_s && s.at_s < to_s) out.push_back(s.painted_ms);
  return out;
}

struct Arguments {
  int duration_s = 60;
  QString pipeline;
  QString size;
};

Arguments parse(const QStringList& arguments) {
  Arguments parsed;
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--duration") parsed.duration_s = std::max(10, arguments[i + 1].toInt());
    if (arguments[i] == "--pipeline") parsed.pipeline = arguments[i + 1];
    if (arguments[i] == "--size") parsed.size = arguments[i + 1];
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QLoggingCategory::setFilterRules("app.*.debug=false\napp.*.info=false");
  const Arguments arguments = parse(application.arguments());

  if (!arguments.size.isEmpty()) qputenv("CORVEXA_DEVSIM_VIDEO_SIZE", arguments.size.toLocal8Bit());
  corvexa::test::DeviceTestbed testbed(1);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  QJsonObject record;
  record = testbed.registered_devices().value(0);
  corvexa::conn::SecuredConnectionManager manager(corvexa::test::testbed_connection_options(25100));
  if (manager._connect(record) != corvexa::conn::AttemptResult::CONNECTED) {
    std::fprintf(stderr, "no tunnel to the simulated device\n");
    return 1;
  }
  const auto connection = manager.get_connection(record.value("id").toString());
  const QString pipeline =
      arguments.pipeline.isEmpty() ? testbed.device(1).pipelines.value(0) : arguments.pipeline;
  const QString url =
      QString("rtsp://localhost:%1/%2").arg(*connection->local_rtsp_port).arg(pipeline);

  corvexa::playback::PlayerWidget player;
  player.resize(960, 540);
  player.show();
  corvexa::playback::LivePlayback playback(&player);
  QElapsedTimer clock;
  std::vector<Sample> samples;
  int unreadable = 0;
  bool measuring = false;
  QSize picture;
  QObject::connect(player.painted(), &AsyncPaintedWidget::frame_painted,
                   [&](const QImage& frame, const FrameTimes& times) {
                     if (!measuring) return;
                     picture = frame.size();
                     const double now_ms = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
                     const auto sent = corvexa::test::BurntInClock::read(frame);
                     if (!sent) {
                       ++unreadable;
                       return;
                     }
                     samples.push_back({static_cast<double>(clock.elapsed()) / 1000.0,
                                        now_ms - static_cast<double>(*sent),
                                        times.received_time * 1000 - static_cast<double>(*sent)});
                   });
  playback.start(url);
  if (!QTest::qWaitFor([&] { return playback.playing() && player.painted()->has_frame(); },
                       20000)) {
    std::fprintf(stderr, "no picture from %s: %s\n", qPrintable(url),
                 qPrintable(playback.status_text()));
    return 1;
  }

  auto reference = std::make_unique<corvexa::test::ReferenceDecoder>(url);
  QTest::qWait(WARM_UP_S * 1000);

  using corvexa::test::cpu_seconds;
  const QString decoding_stat = corvexa::test::thread_stat("cvx-live-decode");
  const double ours_before = cpu_seconds(decoding_stat);
  const double process_before = corvexa::test::process_cpu_seconds();
  const double reference_before = reference->cpu_seconds();
  measuring = true;
  clock.start();
  QTest::qWait(arguments.duration_s * 1000);
  measuring = false;
  const double wall_s = static_cast<double>(clock.elapsed()) / 1000.0;
  const double ours_cpu = cpu_seconds(decoding_stat) - ours_before;
  const double process_cpu = corvexa::test::process_cpu_seconds() - process_before;
  const double reference_cpu = reference->cpu_seconds() - reference_before;
  const bool reference_ran = reference->running();
  reference.reset();
  playback.stop();
  playback.wait_stopped(2000ms);

  std::vector<double> painted, decoded;
  for (const Sample& s : samples) {
    painted.push_back(s.painted_ms);
    decoded.push_back(s.decoded_ms);
  }
  const double minute = std::min(60.0, wall_s / 4);
  const double first = percentile(painted_of(samples, 0, minute), 0.5);
  const double last = percentile(painted_of(samples, wall_s - minute, wall_s + 1), 0.5);
  const double median = percentile(painted, 0.5);
  std::printf(
      "live latency, %s (%dx%d) over an ssh tunnel, %.0f s measured after %d s of warm-up\n",
      qPrintable(pipeline), picture.width(), picture.height(), wall_s, WARM_UP_S);
  std::printf("  painted frames      %zu (%.1f a second), unreadable time codes %d\n",
              samples.size(), static_cast<double>(samples.size()) / wall_s, unreadable);
  std::printf(
      "  capture to paint    median %.0f ms, p90 %.0f ms, p99 %.0f ms, max %.0f ms "
      "(target: median under %.0f ms) %s\n",
      median, percentile(painted, 0.9), percentile(painted, 0.99), percentile(painted, 1.0),
      TARGET_MEDIAN_MS, median < TARGET_MEDIAN_MS ? "ok" : "MISSED");
  std::printf("  capture to decoded  median %.0f ms, p90 %.0f ms\n", percentile(decoded, 0.5),
              percentile(decoded, 0.9));
  std::printf(
      "  drift               slope %+.2f ms/min; median of the first %.0f s %.0f ms, "
      "of the last %.0f s %.0f ms\n",
      slope_per_minute(samples), minute, first, minute, last);
  std::printf(
      "  CPU of one core     our decoding thread %.1f %%, the whole console process "
      "%.1f %%; ffmpeg -f null on the same stream %.1f %%%s\n",
      100 * ours_cpu / wall_s, 100 * process_cpu / wall_s, 100 * reference_cpu / wall_s,
      reference_ran ? "" : " (ffmpeg ended early)");
  return samples.empty() ? 1 : 0;
}
