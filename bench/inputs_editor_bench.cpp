// Opens the inputs editor on a simulated device with 64 inputs, through the
// ssh tunnel of the connection manager, and splits the time into the
// download (the transfers) and the console's own work: building the window,
// then turning the downloaded cache into documents, tiles and the editors
// (local_cache_reloaded up to the finished tile list). That second part is
// timed again on the same files without the device, so no request is in it.
// A bare manager downloads the same files in each round, for the transfers
// alone. Prints the medians against the target of 300 ms of console time beyond
// the transfers. Needs root and the device test bed (run inside
// scripts/netns-run); runs offscreen. The local tests tab gets a player that
// plays nothing, so the video library is not loaded.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "config/configuration_manager.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "inputs/editor/inputs_list_widget.h"
#include "inputs/editor/inputs_management.h"
#include "inputs/editor/inputs_management_editor_widget.h"
#include "playback/mini_player.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace {

using corvexa::inputs::InputsManagement;

constexpr int INPUTS = 64;
constexpr int ROUNDS = 7;
constexpr int WAIT_MS = 120000;
constexpr double CONSOLE_TARGET_MS = 300;
const QString STREAMS = QStringLiteral("etc/ai/streams");

class IdlePlayer : public corvexa::playback::MiniPlayer {
public:
  using MiniPlayer::MiniPlayer;
  void set_url(const QString& url) override { url_ = url; }
  QString url() const override { return url_; }
  void play() override {}
  void stop_now() override {}
  bool is_playing() const override { return false; }
  bool take_snapshot(const QString&) override { return false; }

private:
  QString url_;
};

// stream4 .. stream64 beside the simulator's three: RTSP and video-file
// inputs in turn, each with a background picture, as a busy device has them.
bool seed_device(const QString& root) {
  const QString folder = root + "/" + STREAMS;
  const QString picture = folder + "/stream1_background.jpg";
  if (!QFileInfo(picture).isFile()) return false;
  for (int i = 4; i <= INPUTS; ++i) {
    const bool rtsp = i % 2 == 0;
    const QString text =
        QStringLiteral("[DEFAULT]\nenable = 1\nname = Camera %1\ntype = %2\nuri = %3\n")
            .arg(i)
            .arg(rtsp ? 4 : 2)
            .arg(rtsp ? QStringLiteral("rtsp://127.0.0.1:8554/cam%1").arg(i)
                      : QStringLiteral("file:///opt/ai/media/clip%1.mp4").arg(i)) +
        (rtsp ? "uri_l = rtsp://127.0.0.1:8554/low\nrec_enable = 1\nrec_type = 0\n"
                "rec_segment_time = 300\ndrop-frame-interval = 0\n"
              : "");
    QFile file(QStringLiteral("%1/stream%2").arg(folder).arg(i));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return false;
    const QString background = QStringLiteral("%1/stream%2_background.jpg").arg(folder).arg(i);
    QFile::remove(background);
    if (!QFile::copy(picture, background)) return false;
  }
  QFile limits(root + "/etc/ai/limits.ini");
  return limits.open(QIODevice::WriteOnly) && limits.write(QByteArray("[streams]\nmax_streams = ") +
                                                           QByteArray::number(INPUTS) + "\n") > 0;
}

bool copy_tree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(source);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    if (!QFile::copy(source, target)) return false;
  }
  return true;
}

struct Round {
  double construction_ms = 0;
  double open_ms = 0;      // construction until the tiles are built, through the tunnel
  double handling_ms = 0;  // the cache turned into documents, tiles and editors
  double download_ms = 0;  // the same files downloaded by a bare manager
  // What the window's opening spent outside the console's own work.
  double waiting_ms() const { return std::max(0.0, open_ms - construction_ms - handling_ms); }
  double console_ms() const { return construction_ms + handling_ms; }
};

double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

struct Bench {
  QJsonObject device;
  corvexa::api::ApiOperAsyncComunicator* oper = nullptr;
  corvexa::api::ApiAdminAsyncComunicator* admin = nullptr;
  QString copy_dir;
  std::vector<Round> rounds;
  bool failed = false;

  std::optional<Round> one_round() {
    Round round;
    corvexa::inputs::InputsEditorOptions options;
    options.dialogs.collisions = [](QWidget*, const QJsonObject&) {};
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<InputsManagement>(device, oper, admin, QString(),
                                                     corvexa::shell::AppServices{}, options);
    round.construction_ms = ms(timer);
    QSignalSpy loaded(window.get(), &InputsManagement::inputs_loaded);
    if (!loaded.wait(WAIT_MS)) return std::nullopt;
    round.open_ms = ms(timer);
    if (window->editor()->inputs_list()->tiles().size() != INPUTS) return std::nullopt;
    // The same files once more, without the device: only the console's work.
    corvexa::config::ConfigurationManager* manager = window->manager();
    QDir(copy_dir).removeRecursively();
    if (!copy_tree(manager->local_cache().real_path, copy_dir)) return std::nullopt;
    window->stop();
    window.reset();
    auto offline = std::make_unique<InputsManagement>(device, nullptr, nullptr, QString(),
                                                      corvexa::shell::AppServices{}, options);
    if (!copy_tree(copy_dir, offline->manager()->local_cache().real_path)) return std::nullopt;
    timer.restart();
    Q_EMIT offline->manager()->local_cache_reloaded(QStringLiteral("remote"));
    round.handling_ms = ms(timer);
    if (offline->editor()->inputs_list()->tiles().size() != INPUTS) return std::nullopt;
    offline->stop();
    offline.reset();
    QCoreApplication::processEvents();
    // The transfers alone: the same download by a manager with no window.
    corvexa::config::ConfigurationManager bare(device, oper, QStringLiteral("inputs_bench_v1"),
                                               nullptr);
    QSignalSpy reloaded(&bare, &corvexa::config::ConfigurationManager::local_cache_reloaded);
    timer.restart();
    bare.reload_local_cache_async({STREAMS}, {QStringLiteral("etc/ai/limits.ini")});
    if (!reloaded.wait(WAIT_MS)) return std::nullopt;
    round.download_ms = ms(timer);
    return round;
  }
};

double median_of(const std::vector<Round>& rounds, double (*field)(const Round&)) {
  std::vector<double> values;
  for (const Round& r : rounds) values.push_back(field(r));
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  corvexa::playback::set_mini_player_maker([](const corvexa::shell::AppServices&,
                                              const corvexa::playback::MiniPlayerOptions&,
                                              QWidget* parent) { return new IdlePlayer(parent); });
  corvexa::test::DeviceTestbed testbed(1);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  const QString root = QDir(testbed.device(1).logs_dir + "/../root").absolutePath();
  if (!seed_device(root)) {
    std::fprintf(stderr, "cannot write the inputs under %s\n", qPrintable(root));
    return 1;
  }
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  corvexa::reset_settings_caches();
  Bench bench;
  bench.device = testbed.registered_devices().value(0);
  bench.device["type"] = "streams";
  bench.copy_dir = QDir(testbed.settings_dir()).filePath("bench_cache_copy");
  corvexa::conn::SecuredConnectionManager cman(corvexa::test::testbed_connection_options(32100));
  if (cman._connect(bench.device) != corvexa::conn::AttemptResult::CONNECTED) {
    std::fprintf(stderr, "the tunnel to the simulated device did not open\n");
    return 1;
  }
  corvexa::api::ComunicatorHooks hooks;
  hooks.get_connection = corvexa::api::lookup_in(cman);
  corvexa::api::ApiOperAsyncComunicator oper(hooks);
  corvexa::api::ApiAdminAsyncComunicator admin(hooks);
  bench.oper = &oper;
  bench.admin = &admin;

  // One warm-up round: fonts, icons and style sheets load on first use.
  if (!bench.one_round()) {
    std::fprintf(stderr, "the warm-up round did not show %d tiles\n", INPUTS);
    return 1;
  }
  benchmark::RegisterBenchmark("InputsEditor/Open64Inputs/console",
                               [&bench](benchmark::State& state) {
                                 for (auto _ : state) {
                                   const auto round = bench.one_round();
                                   if (!round) {
                                     bench.failed = true;
                                     state.SkipWithError("a round did not show every tile");
                                     break;
                                   }
                                   bench.rounds.push_back(*round);
                                   state.SetIterationTime(round->console_ms() / 1e3);
                                   state.counters["download_ms"] = round->download_ms;
                                   state.counters["waiting_ms"] = round->waiting_ms();
                                   state.counters["construction_ms"] = round->construction_ms;
                                   state.counters["handling_ms"] = round->handling_ms;
                                 }
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(ROUNDS)
      ->ReportAggregatesOnly(true);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cman.close_all(false);
  if (bench.failed || bench.rounds.empty()) return 1;

  const double download = median_of(bench.rounds, [](const Round& r) { return r.download_ms; });
  const double waiting = median_of(bench.rounds, [](const Round& r) { return r.waiting_ms(); });
  const double construction =
      median_of(bench.rounds, [](const Round& r) { return r.construction_ms; });
  const double handling = median_of(bench.rounds, [](const Round& r) { return r.handling_ms; });
  const double console = median_of(bench.rounds, [](const Round& r) { return r.console_ms(); });
  const double open = median_of(bench.rounds, [](const Round& r) { return r.open_ms; });
  std::printf(
      "inputs editor on %d inputs, medians of %zu rounds: open %.0f ms through the tunnel, of "
      "which console %.0f ms (window built %.0f ms, documents, tiles and editors %.0f ms) and "
      "waiting on the transfers %.0f ms; the same download by a bare manager %.0f ms; target: "
      "console under %.0f ms beyond the transfers: %s\n",
      INPUTS, bench.rounds.size(), open, console, construction, handling, waiting, download,
      CONSOLE_TARGET_MS, console < CONSOLE_TARGET_MS ? "met" : "missed");
  return 0;
}
