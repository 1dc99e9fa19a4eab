// A fleet of 20 simulated devices with auto_reconnect, connected by the
// connection manager's own maintenance passes with the real timing (a pass
// every 3 s, one automatic attempt per pass, each attempt at least 2 s + 1 s).
// Prints the time until every device is CONNECTED and the lower bound that
// the one-attempt-per-pass rule sets. Then one device's sshd stops for 20 s
// (its tunnel cut): prints how long the device stayed offline, against what
// the former schedule (three attempts, then 300 s without any) would have
// cost. Needs root (network namespaces); run through scripts/bench.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>

#include "conn/secured_connection_manager.h"
#include "core/device_record.h"
#include "core/settings.h"
#include "support/device_testbed.h"

namespace {

constexpr int DEVICES = 20;
constexpr int GIVE_UP_MS = 10 * 60 * 1000;
constexpr qint64 OUTAGE_MS = 20000;
constexpr int FORMER_REST_S = 300;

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
  const QString outage_id = [&] {
    for (const QJsonValue& value : corvexa::get_database()) {
      const QJsonObject record = value.toObject();
      if (record.value("type").toString() == "device" &&
          corvexa::ssh_address(record).host == testbed.device(1).ip)
        return record.value("id").toString();
    }
    return QString();
  }();
  enum class Phase { FLEET, OUTAGE, RECOVERY } phase = Phase::FLEET;
  qint64 outage_start = 0;
  qint64 third_failure = -1;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const qint64 now = elapsed.elapsed();
    if (now > GIVE_UP_MS) {
      std::fprintf(stderr, "fleet: gave up after %d s (%d of %d connected)\n", GIVE_UP_MS / 1000,
                   connected_count(manager), DEVICES);
      QCoreApplication::quit();
      return;
    }
    const auto device = manager.get_connection(outage_id);
    switch (phase) {
      case Phase::FLEET: {
        if (connected_count(manager) != DEVICES) return;
        const double seconds = double(now) / 1000.0;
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
        std::fflush(stdout);
        if (!testbed.fault(1, {"sshd-stop"}) || !testbed.fault(1, {"tunnel-kill"})) {
          std::fprintf(stderr, "fleet: the outage could not be started\n");
          QCoreApplication::quit();
          return;
        }
        outage_start = elapsed.elapsed();
        phase = Phase::OUTAGE;
        return;
      }
      case Phase::OUTAGE:
        if (third_failure < 0 && device &&
            device->err_retry_count >= corvexa::conn::CONNECTION_MAX_RETRY)
          third_failure = now;
        if (now - outage_start < OUTAGE_MS) return;
        if (!testbed.fault(1, {"sshd-start"})) {
          std::fprintf(stderr, "fleet: sshd did not come back\n");
          QCoreApplication::quit();
          return;
        }
        phase = Phase::RECOVERY;
        return;
      case Phase::RECOVERY: {
        if (!device || device->connection_status != corvexa::conn::ConnectionStatus::CONNECTED)
          return;
        const double offline = double(now - outage_start) / 1000.0;
        // The former schedule tried three times and then rested 300 s after
        // the third attempt; the device could not be back before that.
        const double former = third_failure < 0
                                  ? double(OUTAGE_MS) / 1000.0
                                  : double(third_failure - outage_start) / 1000.0 + FORMER_REST_S;
        std::printf(
            "outage: a %lld s sshd outage kept the device offline %.1f s; the former schedule "
            "(three attempts, then %d s without any) would have kept it offline at least %.0f s\n",
            OUTAGE_MS / 1000, offline, FORMER_REST_S, former);
        result = 0;
        QCoreApplication::quit();
        return;
      }
    }
  });
  poll.start(100);
  QCoreApplication::exec();
  manager.close_all(false);
  return result;
}
