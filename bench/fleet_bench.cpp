// A fleet of 20 simulated devices with auto_reconnect, connected by the
// connection manager's own maintenance passes with the real timing (a pass
// every 3 s, one automatic attempt per pass, each attempt at least 2 s + 1 s).
// Prints the time until every device is CONNECTED and the lower bound that
// the one-attempt-per-pass rule sets. Needs root (network namespaces); run
// through scripts/bench.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>

#include "conn/secured_connection_manager.h"
#include "support/device_testbed.h"

namespace {

constexpr int DEVICES = 20;
constexpr int GIVE_UP_MS = 10 * 60 * 1000;

int connected_count(corvexa::conn::SecuredConnectionManager& manager) {
  int connected = 0;
  const auto statuses = manager.get_all_connection_statuses();
  for (const auto status : statuses)
    if (status == corvexa::conn::ConnectionStatus::CONNECTED) ++connected;
  return connected;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QLoggingCategory::setFilterRules("app.*.debug=false");
  corvexa::test::DeviceTestbed testbed(DEVICES);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  // The manager reads the registry that the test bed wrote.
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());

  corvexa::conn::SecuredConnectionManager manager(corvexa::conn::SecuredConnectionOptions{});
  QElapsedTimer elapsed;
  elapsed.start();
  manager.defered_start();
  QTimer poll;
  int result = 1;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (connected_count(manager) == DEVICES) {
      const double seconds = double(elapsed.elapsed()) / 1000.0;
      const corvexa::conn::SecuredConnectionTiming timing;
      const auto period_ms = timing.maintenance_period.count();
      // An attempt outlasts the 2 s + 1 s open window, so the pass after the
      // one that started it finds it still running and does nothing: each
      // device takes at least two passes.
      const double bound = DEVICES * 2.0 * double(period_ms) / 1000.0;
      std::printf(
          "fleet: %d devices CONNECTED by the maintenance after %.1f s; "
          "one attempt per %d ms pass, two passes per attempt, bound it from below at %.0f s\n",
          DEVICES, seconds, int(period_ms), bound);
      result = 0;
      QCoreApplication::quit();
    } else if (elapsed.elapsed() > GIVE_UP_MS) {
      std::fprintf(stderr, "fleet: only %d of %d connected after %d s\n", connected_count(manager),
                   DEVICES, GIVE_UP_MS / 1000);
      QCoreApplication::quit();
    }
  });
  poll.start(100);
  QCoreApplication::exec();
  manager.close_all(false);
  return result;
}
