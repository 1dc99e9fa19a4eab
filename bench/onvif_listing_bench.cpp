// The ONVIF listing of a test-bed camera with 4 profiles (5 calls before the
// 32 GetStreamUri calls), the camera waiting before every answer as real ones
// do. From the console's side (the PC method of the camera assistant) with
// one call at a time against several at a time, and through the device's ssh
// tunnel (the device asks the camera; its API answers with the listing).
// Prints the medians against the target of 1 s. Needs root and the device
// test bed (run inside scripts/netns-run); --delay-ms sets the camera's wait
// before each answer (50 by default).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "inputs/onvif/onvif_camera.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace {

using corvexa::test::SimulatedCamera;

constexpr int ROUNDS = 9;
constexpr int STREAMS = 32;  // 4 profiles, 2 casts, 4 protocols
constexpr int WAIT_MS = 60000;
constexpr double TARGET_MS = 1000;

double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// One listing from the console's side; none when it did not list them all.
std::optional<double> from_the_pc(const SimulatedCamera& camera, int concurrency) {
  corvexa::inputs::onvif::CameraOptions options;
  options.concurrency = concurrency;
  corvexa::inputs::onvif::Camera client(camera.ip, options);
  QElapsedTimer timer;
  timer.start();
  const auto streams = client.get_streams(camera.user, camera.password);
  const double elapsed = ms(timer);
  if (!streams || streams->streams.size() != STREAMS) {
    std::fprintf(stderr, "the PC listing failed: %s\n", qPrintable(client.error()));
    return std::nullopt;
  }
  return elapsed;
}

// One listing asked of the device through its tunnel, waiting in the event
// loop as the assistant does.
std::optional<double> through_the_device(corvexa::api::ApiOperAsyncComunicator& oper,
                                         const QJsonObject& device, const SimulatedCamera& camera) {
  QJsonObject answer;
  bool answered = false;
  QEventLoop loop;
  QTimer::singleShot(WAIT_MS, &loop, &QEventLoop::quit);
  QElapsedTimer timer;
  timer.start();
  oper.camera_streams(
      [&](const QJsonObject& result) {
        answer = result;
        answered = true;
        loop.quit();
      },
      device, camera.ip, camera.user, camera.password);
  loop.exec();
  const double elapsed = ms(timer);
  if (!answered || answer.value("_items").toArray().size() != STREAMS) {
    std::fprintf(stderr, "the device's listing failed: %s\n",
                 answered ? qPrintable(answer.value("_status").toString()) : "no answer");
    return std::nullopt;
  }
  return elapsed;
}

int delay_from(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--delay-ms") == 0) return std::atoi(argv[i + 1]);
  return 50;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  const int delay_ms = delay_from(argc, argv);
  corvexa::test::TestbedOptions options;
  options.cameras = 1;
  options.camera_answer_delay_ms = delay_ms;
  corvexa::test::DeviceTestbed testbed(1, options);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  const SimulatedCamera& camera = testbed.camera(1);
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  corvexa::reset_settings_caches();
  QJsonObject device = testbed.registered_devices().value(0);
  corvexa::conn::SecuredConnectionManager cman(corvexa::test::testbed_connection_options(34100));
  if (cman._connect(device) != corvexa::conn::AttemptResult::CONNECTED) {
    std::fprintf(stderr, "the tunnel to the simulated device did not open\n");
    return 1;
  }
  corvexa::api::ComunicatorHooks hooks;
  hooks.get_connection = corvexa::api::lookup_in(cman);
  corvexa::api::ApiOperAsyncComunicator oper(hooks);

  struct Way {
    const char* name;
    std::function<std::optional<double>()> run;
    std::vector<double> times;
  };
  std::vector<Way> ways = {
      {"from the PC, 1 call at a time", [&] { return from_the_pc(camera, 1); }, {}},
      {"from the PC, 8 calls at a time", [&] { return from_the_pc(camera, 8); }, {}},
      {"through the device's tunnel", [&] { return through_the_device(oper, device, camera); }, {}},
  };
  for (Way& way : ways) {
    if (!way.run()) return 1;  // warm-up: connections, the first digest
    for (int round = 0; round < ROUNDS; ++round) {
      const auto elapsed = way.run();
      if (!elapsed) return 1;
      way.times.push_back(*elapsed);
    }
  }
  cman.close_all(false);

  std::printf(
      "ONVIF listing of a camera with 4 profiles (%d GetStreamUri calls), the camera "
      "waiting %d ms before each answer; medians of %d rounds:\n",
      STREAMS, delay_ms, ROUNDS);
  for (const Way& way : ways)
    std::printf("  %-32s %8.1f ms  %s\n", way.name, median(way.times),
                median(way.times) < TARGET_MS ? "under the 1 s target" : "OVER the 1 s target");
  return 0;
}
