// Nine live windows of the alternative (FFmpeg, painted) player open at once
// on the test bed, each on a pipeline of a simulated device through the
// connection manager's ssh tunnels (offscreen). Measures how late a 1 ms
// event-loop timer fires while they play (median, p99 and the longest stall;
// the target: the longest under 50 ms), the pictures decoded and painted,
// and the console's CPU per stream beside `ffmpeg -rtsp_transport tcp -i
// <same rtsp> -f null -` decoding one of the same streams in the same run.
//
//   live_windows_bench [--duration SECONDS] [--windows N]
//
// Needs root (network namespaces); run through scripts/bench.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/live_playback.h"
#include "playback/live/player_widget.h"
#include "playback/live_window/live_stream_filtered.h"
#include "playback/live_window/live_window_classes.h"
#include "playback/live_window/painted_live_picture.h"
#include "support/cpu_usage.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace {

using namespace std::chrono_literals;
using corvexa::playback::LiveStreamFiltered;
using corvexa::playback::PaintedLivePicture;

// Fills a list of pipeline records from the connected devices, gives each window one of them in
// turn and measures only once every window plays. The windows' signals write to one WindowCount
// each, and pictures are counted only while the shared flag `measuring` is set. StallProbe ticks
// in the same event loop that serves the windows, so whatever holds that loop up shows as a late
// tick. CPU times are read before and after the measured stretch and subtracted, and the windows
// are stopped and destroyed before the totals are printed.
constexpr int DEVICES = 3;
constexpr int WARM_UP_S = 5;
constexpr double TARGET_MAX_STALL_MS = 50;

struct Arguments {
  int duration_s = 30;
  int windows = 9;
};

// Reads name and value in pairs, so a last name without a value is ignored. Text that is no number
// becomes 0 in toInt() and is then raised to the minimum: "--duration abc" gives 5 s, not the
// default 30. At least one window is kept because main() reads counts.front() and divides by the
// number of windows.
Arguments parse(const QStringList& arguments) {
  Arguments parsed;
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--duration") parsed.duration_s = std::max(5, arguments[i + 1].toInt());
    if (arguments[i] == "--windows") parsed.windows = std::max(1, arguments[i + 1].toInt());
  }
  return parsed;
}

// Takes its own copy to sort, so the caller's order stays. The nearest rank is used, without
// interpolation: of 5 values, share 0.9 gives 0.9 * 4 = 3.6, rounded to index 4, the largest. No
// values give NaN, which fails every "less than" test.
double percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  return values[at];
}

// The event loop as the console runs it (QTest::qWait sleeps between its
// rounds, which would be measured as stalls).
void run_event_loop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// What one window showed while measuring.
struct WindowCount {
  // Pictures counted while measuring; the size and rate below are also kept from before, the
  // latest value winning.
  qint64 decoded = 0;
  qint64 painted = 0;
  QSize picture;
  double frame_rate = 0;  // as the stream tells it
};

// How late a 1 ms timer fires, tick by tick.
class StallProbe {
public:
  // The lambda holds `this`, so the probe has to stay where it was built; its QTimer member
  // already forbids copying.
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      // Lateness is the gap between two ticks less the 1 ms interval: ticks 3.5 ms apart give 2.5.
      // QTimer does not make up for missed ticks, so a long stall gives one large value. The first
      // tick has no predecessor and only sets last_.
      if (last_ >= 0) late_ms_.push_back(static_cast<double>(now - last_) / 1e6 - 1.0);
      last_ = now;
    });
  }
  void start() {
    clock_.start();
    last_ = -1;
    timer_.start();
  }
  void stop() { timer_.stop(); }
  const std::vector<double>& late_ms() const { return late_ms_; }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1;
  std::vector<double> late_ms_;
};

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen when QApplication is constructed, so the default has to be in the
  // environment before that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QLoggingCategory::setFilterRules("app.*.debug=false\napp.*.info=false\nqt.svg.warning=false");
  const Arguments arguments = parse(application.arguments());

  corvexa::test::DeviceTestbed testbed(DEVICES);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  // HOME becomes the folder that holds the test bed's settings folder, before the manager is built
  // and get_database() is called.
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  corvexa::conn::SecuredConnectionManager manager(corvexa::test::testbed_connection_options(27100));
  corvexa::shell::AppServices services;
  services.cman = &manager;

  // One record per pipeline of every device, in device order.
  QList<QJsonObject> records;
  for (const QJsonValue& value : corvexa::get_database()) {
    const QJsonObject device = value.toObject();
    if (device.value("type") != "device") continue;
    if (manager._connect(device) != corvexa::conn::AttemptResult::CONNECTED) {
      std::fprintf(stderr, "no tunnel to %s\n", qPrintable(device.value("name").toString()));
      return 1;
    }
    // The database entry gives the id and the test bed gives the pipelines; the two are matched by
    // device name.
    for (const corvexa::test::SimulatedDevice& simulated : testbed.devices()) {
      if (simulated.name != device.value("name").toString()) continue;
      for (const QString& pipeline : simulated.pipelines)
        records << QJsonObject{{"id", device.value("id")},
                               {"name", device.value("name")},
                               {"type", "pipeline"},
                               {"group_name", ""},
                               {"stream", pipeline}};
    }
  }
  // Besides having nothing to play, an empty list would make the modulo that picks a window's
  // record divide by zero.
  if (records.isEmpty()) {
    std::fprintf(stderr, "the test bed has no pipelines\n");
    return 1;
  }

  std::vector<std::unique_ptr<LiveStreamFiltered>> windows;
  // Sized once, before the loop, because the lambdas below keep references to its elements;
  // growing it later would leave them dangling.
  std::vector<WindowCount> counts(static_cast<size_t>(arguments.windows));
  bool measuring = false;
  for (int i = 0; i < arguments.windows; ++i) {
    // Windows beyond the number of pipelines start again at the first: with 6 records, window 6
    // plays record 0.
    const QJsonObject& record = records[i % records.size()];
    corvexa::playback::LiveWindowOptions options;
    options.variant = corvexa::playback::LiveVariant::ALTERNATIVE;
    auto window = std::make_unique<LiveStreamFiltered>(services, record, QString(), nullptr,
                                                       corvexa::playback::live_window_title(record),
                                                       record, options);
    window->resize(640, 480);
    window->show();
    // The cast is unchecked and relies on the ALTERNATIVE variant set above; another variant would
    // need another way to count.
    auto* picture = static_cast<PaintedLivePicture*>(window->picture());
    WindowCount& count = counts[static_cast<size_t>(i)];
    // With `picture` as context, the lambda runs in that object's thread even when the signal
    // comes from another one, so the counters are plain integers.
    QObject::connect(&picture->playback().worker(),
                     &corvexa::playback::BufferedVideoWorker::frame_received, picture,
                     [&count, &measuring](const QImage& frame, const auto&) {
                       count.picture = frame.size();
                       if (measuring) ++count.decoded;
                     });
    QObject::connect(&picture->playback(), &corvexa::playback::LivePlayback::frame_rate, picture,
                     [&count](double rate) { count.frame_rate = rate; });
    QObject::connect(picture->player_widget()->painted(),
                     &corvexa::playback::AsyncPaintedWidget::frame_painted, picture,
                     [&count, &measuring] {
                       if (measuring) ++count.painted;
                     });
    windows.push_back(std::move(window));
  }
  // qWaitFor keeps handling events while it waits, which the windows need to get started; after 30
  // s the ones not playing are named with their status.
  const bool all_playing = QTest::qWaitFor(
      [&] {
        return std::all_of(windows.begin(), windows.end(),
                           [](const auto& window) { return window->is_playing(); });
      },
      30000);
  if (!all_playing) {
    for (const auto& window : windows)
      if (!window->is_playing())
        std::fprintf(stderr, "%s: %s\n", qPrintable(window->window_name()),
                     qPrintable(window->status_text()));
    return 1;
  }

  // The reference starts before the warm-up, so its start-up cost, like that of the windows, lies
  // outside the measured CPU time.
  const QString reference_url = windows.front()->url();
  corvexa::test::ReferenceDecoder reference(reference_url);
  QTest::qWait(WARM_UP_S * 1000);

  StallProbe stalls;
  QElapsedTimer wall;
  const double process_before = corvexa::test::process_cpu_seconds();
  const double reference_before = reference.cpu_seconds();
  measuring = true;
  wall.start();
  stalls.start();
  run_event_loop(arguments.duration_s * 1000);
  stalls.stop();
  // Cleared right after the loop returns, so pictures delivered later do not enter the rates.
  measuring = false;
  const double wall_s = static_cast<double>(wall.elapsed()) / 1000.0;
  const double process_cpu = corvexa::test::process_cpu_seconds() - process_before;
  const double reference_cpu = reference.cpu_seconds() - reference_before;
  const bool reference_ran = reference.running();
  // Has to be counted before the windows are stopped below.
  const int still_playing = static_cast<int>(std::count_if(
      windows.begin(), windows.end(), [](const auto& window) { return window->is_playing(); }));
  // All windows are told to stop before the first one is destroyed.
  for (const auto& window : windows) window->stop();
  windows.clear();

  const std::vector<double>& late = stalls.late_ms();
  const double longest = percentile(late, 1.0);
  qint64 decoded = 0, painted = 0;
  for (const WindowCount& count : counts) {
    decoded += count.decoded;
    painted += count.painted;
  }
  const double streams = arguments.windows;
  // Records are handed out in turn, so the number of distinct pipelines is the smaller of records
  // and windows.
  std::printf(
      "live windows, %d of the alternative player on %lld distinct pipelines of %d "
      "simulated devices over ssh tunnels, %.0f s measured after %d s of warm-up\n",
      arguments.windows,
      static_cast<long long>(std::min<qsizetype>(records.size(), arguments.windows)), DEVICES,
      wall_s, WARM_UP_S);
  // Size and rate are those of the first window, standing for the others.
  std::printf(
      "  streams             %dx%d at %.0f frames a second (as the stream tells), %d of %d "
      "still playing at the end\n",
      counts.front().picture.width(), counts.front().picture.height(), counts.front().frame_rate,
      still_playing, arguments.windows);
  // 6750 pictures over 30 s in 9 windows make 6750 / 30 / 9 = 25 a second per window.
  std::printf(
      "  pictures            decoded %.1f a second per window, painted %.1f a second per "
      "window\n",
      static_cast<double>(decoded) / wall_s / streams,
      static_cast<double>(painted) / wall_s / streams);
  std::printf(
      "  1 ms timer late by  median %.2f ms, p99 %.2f ms, longest %.1f ms over %zu ticks "
      "(target: longest under %.0f ms) %s\n",
      percentile(late, 0.5), percentile(late, 0.99), longest, late.size(), TARGET_MAX_STALL_MS,
      longest < TARGET_MAX_STALL_MS ? "ok" : "MISSED");
  // 45 CPU seconds in 30 s of wall time read as 150 %, so the whole process can exceed 100.
  std::printf(
      "  CPU of one core     the console process %.1f %% in all, %.1f %% per stream; "
      "ffmpeg -f null on one of the same streams %.1f %%%s\n",
      100 * process_cpu / wall_s, 100 * process_cpu / wall_s / streams,
      100 * reference_cpu / wall_s, reference_ran ? "" : " (ffmpeg ended early)");
  // The exit status tells whether any tick was measured; a missed target only shows in the output.
  return late.empty() ? 1 : 0;
}
