// Live alerts: 1,000 alerts a second from 10 devices for 60 s, all stored,
// the dashboard responsive (event-loop stall under 50 ms).
//
// Ten simulated devices of the test bed, each connected through its own ssh
// tunnel by the connection manager; one publisher per device sends 100 alert
// records a second (paced by a steady clock) to the device's own broker
// through that tunnel, on the alert topics. So what is measured is the
// console's whole live path: the device's broker, the tunnel, the
// synchroniser's listener per serial, its job per message on its pool,
// synchronize_received_alert into alerts.db, and an alerts model of one
// dashboard reloading on the event loop as rows arrive. A 5 ms timer on the
// event loop measures its stalls (the lateness of each tick).
// Options: --duration SECONDS (default 60), --rate PER_DEVICE (default 100).
// Needs root (network namespaces): HOME=$(mktemp -d) scripts/netns-run ...

#include <mqtt/async_client.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "api/api_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "dashboards/store/alert_row_builder.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/store/alerts_model.h"
#include "dashboards/sync/shared_data_sync.h"
#include "eventbus/rules/alert_categories.h"
#include "support/device_testbed.h"

namespace {

using namespace corvexa;
using namespace std::chrono_literals;

constexpr int DEVICES = 10;
constexpr auto TICK = 5ms;
const char* const BENCH_TITLE = "bench live alert";

struct Settings {
  int duration_s = 60;
  int rate = 100;
};

Settings parse(const QStringList& arguments) {
  Settings settings;
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--duration") settings.duration_s = arguments[i + 1].toInt();
    if (arguments[i] == "--rate") settings.rate = arguments[i + 1].toInt();
  }
  settings.duration_s = std::max(1, settings.duration_s);
  settings.rate = std::max(1, settings.rate);
  return settings;
}

// One device's publisher: `rate` alerts a second to its broker through the
// tunnel, each with a timestamp of its own (the store's key is timestamp and
// serial), for `duration`.
class Publisher {
public:
  Publisher(int index, int port, int rate)
      : client_("tcp://127.0.0.1:" + std::to_string(port),
                "alerts_live_bench_" + std::to_string(index),
                mqtt::create_options(MQTTVERSION_3_1_1, 100000)),
        index_(index),
        rate_(rate) {}

  bool connect() {
    try {
      client_.connect(mqtt::connect_options_builder().clean_session(true).finalize())->wait();
      return true;
    } catch (const mqtt::exception& error) {
      std::fprintf(stderr, "alerts_live_bench: publisher %d: %s\n", index_, error.what());
      return false;
    }
  }
  void start(std::chrono::seconds duration, qint64 first_ts) {
    thread_ = std::thread([this, duration, first_ts] { run(duration, first_ts); });
  }
  void join() {
    if (thread_.joinable()) thread_.join();
    try {
      client_.disconnect()->wait();
    } catch (const mqtt::exception&) {
    }
  }
  long sent() const { return sent_; }
  long failed() const { return failed_; }

private:
  std::string payload(long seq, qint64 first_ts) const {
    return R"({"_data_ts": )" + std::to_string(first_ts + seq) + R"(, "title": ")" + BENCH_TITLE +
           R"(", "message": "live alert )" + std::to_string(seq) +
           // A category the dashboard shows, so its table is what the alerts fill.
           R"( of the benchmark", ")" + dashboards::ALERT_CATEGORY_MEMBER +
           R"(": "zone_person", "_data": {"tags": )"
           R"({"pipeline": "entrance", "source": "cam1"}}})";
  }
  void run(std::chrono::seconds duration, qint64 first_ts) {
    const auto begin = std::chrono::steady_clock::now();
    const long total = static_cast<long>(duration.count()) * rate_;
    while (sent_ < total) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      const long due = std::min(total, static_cast<long>(elapsed * rate_));
      for (; sent_ < due; ++sent_) {
        const std::string body = payload(sent_, first_ts);
        try {
          client_.publish("pipelines/entrance/alert/object_in_zone", body.data(), body.size(), 1,
                          false);
        } catch (const mqtt::exception&) {
          ++failed_;
        }
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  mqtt::async_client client_;
  const int index_;
  const int rate_;
  std::atomic<long> sent_{0};
  std::atomic<long> failed_{0};
  std::thread thread_;
};

long stored_count(const QString& path, bool bench_only,
                  const QString& connection = QStringLiteral("bench_count")) {
  long count = -1;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", connection);
    database.setDatabaseName(path);
    if (database.open()) {
      QSqlQuery query(database);
      if (query.exec(
              bench_only
                  ? QString("SELECT count(*) FROM alerts WHERE title = '%1'").arg(BENCH_TITLE)
                  : QString("SELECT count(*) FROM alerts")) &&
          query.next())
        count = query.value(0).toLongLong();
    }
  }
  QSqlDatabase::removeDatabase(connection);
  return count;
}

// Alerts of the device's own (pulled or live) whose key took one of the
// benchmark's timestamps, so that the benchmark's alert was rightly refused.
long taken_keys(const QString& path, qint64 first_ts, long per_device) {
  long count = -1;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "bench_taken");
    database.setDatabaseName(path);
    if (database.open()) {
      QSqlQuery query(database);
      query.prepare(
          "SELECT count(*) FROM alerts WHERE title != ? AND created_timestamp >= ? "
          "AND created_timestamp < ?");
      query.addBindValue(BENCH_TITLE);
      query.addBindValue(static_cast<double>(first_ts));
      query.addBindValue(static_cast<double>(first_ts + per_device));
      if (query.exec() && query.next()) count = query.value(0).toLongLong();
    }
  }
  QSqlDatabase::removeDatabase("bench_taken");
  return count;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
  return values[at];
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peak_memory_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QLoggingCategory::setFilterRules("app.*.debug=false\napp.dashboards.info=false");
  const Settings settings = parse(application.arguments());

  test::DeviceTestbed testbed(DEVICES, get_settings_dir());
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  conn::SecuredConnectionManager cman;
  std::vector<std::thread> connecting;
  for (const QJsonObject& record : testbed.registered_devices())
    connecting.emplace_back([&cman, record] { cman._connect(record); });
  for (auto& thread : connecting) thread.join();

  api::ComunicatorHooks hooks;
  hooks.get_connection = api::lookup_in(cman);
  api::ApiAsyncComunicator api(hooks);
  QTemporaryDir folder;
  dashboards::SharedDataSyncOptions options;
  options.cman = &cman;
  options.api = &api;
  options.dashboards_folder = folder.path();
  dashboards::SharedDataSync sync(options);

  QSet<QString> serials;
  QStringList serial_list;
  std::vector<std::unique_ptr<Publisher>> publishers;
  for (const test::SimulatedDevice& device : testbed.devices()) {
    serials.insert(device.serial);
    serial_list << device.serial;
  }
  sync.add_sync_devices(dashboards::SharedDataType::ALERTS, "bench", serials);
  // Every listener connected and every device's stored alerts pulled first,
  // so the measurement holds the live path only.
  const bool ready = QTest::qWaitFor(
      [&] {
        const auto states =
            sync.get_sync_devices_status(dashboards::SharedDataType::ALERTS, "bench");
        return states.size() == DEVICES &&
               std::all_of(states.begin(), states.end(), [](const auto& state) {
                 return state.sync_pull_status == dashboards::SyncStatus::OK &&
                        state.sync_push_status == dashboards::SyncStatus::OK;
               });
      },
      120000);
  if (!ready) {
    for (const auto& state :
         sync.get_sync_devices_status(dashboards::SharedDataType::ALERTS, "bench"))
      std::fprintf(stderr, "%s: pull %s push %s\n", qPrintable(state.device_serial),
                   qPrintable(dashboards::sync_status_text(state.sync_pull_status)),
                   qPrintable(dashboards::sync_status_text(state.sync_push_status)));
    std::fprintf(stderr, "alerts_live_bench: devices not followed in time\n");
    return 1;
  }
  const long stored_before = stored_count(sync.alerts()->database_path(), false);

  for (int index = 1; index <= DEVICES; ++index) {
    const auto connection = cman.get_connection_by_serial(testbed.device(index).serial);
    if (!connection || !connection->local_mqtt_port) return 1;
    publishers.push_back(
        std::make_unique<Publisher>(index, *connection->local_mqtt_port, settings.rate));
    if (!publishers.back()->connect()) return 1;
  }

  dashboards::AlertsModel* model = sync.get_model(dashboards::SharedDataType::ALERTS, "bench");
  model->set_filter(serial_list.join(","), eventbus::all_alert_types_text(), true);
  // How long each reload of the model holds the event loop: from its reset
  // to the re-announcement that follows the reload.
  long model_reloads = 0;
  std::vector<double> reload_ms;
  QElapsedTimer reload_clock;
  QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] {
    ++model_reloads;
    reload_clock.start();
  });
  QObject::connect(model, &dashboards::AlertsModel::rows_added, [&](const QString&, int) {
    if (reload_clock.isValid()) {
      reload_ms.push_back(static_cast<double>(reload_clock.nsecsElapsed()) / 1e6);
      reload_clock.invalidate();
    }
  });

  std::vector<double> stalls;
  QElapsedTimer since_tick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(TICK);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double late =
        static_cast<double>(since_tick.nsecsElapsed()) / 1e6 - static_cast<double>(TICK.count());
    stalls.push_back(std::max(0.0, late));
    since_tick.start();
  });

  const double cpu_before = cpu_seconds();
  QElapsedTimer wall;
  wall.start();
  since_tick.start();
  ticker.start();
  // A day ahead: no alert of the devices' own (seeded, or live at "now") can
  // take one of these keys while the benchmark runs.
  const qint64 first_ts = QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000;
  for (auto& publisher : publishers)
    publisher->start(std::chrono::seconds(settings.duration_s), first_ts);
  // A plain event loop, as the console's: QTest::qWait would sleep between
  // its rounds and show as stalls of its own.
  QEventLoop loop;
  const QString database_path = sync.alerts()->database_path();
  std::atomic<long> published{0};
  std::atomic<long> failed{0};
  std::atomic<double> publish_s{0};
  std::atomic<bool> drained{false};
  std::thread watcher([&] {
    for (auto& publisher : publishers) publisher->join();
    for (const auto& publisher : publishers) {
      published += publisher->sent();
      failed += publisher->failed();
    }
    publish_s = static_cast<double>(wall.elapsed()) / 1000;
    // What is still on its way is given up to 30 s to land.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!drained && std::chrono::steady_clock::now() < give_up) {
      drained = stored_count(database_path, true, "bench_watch") >= published - failed;
      if (!drained) std::this_thread::sleep_for(100ms);
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  watcher.join();
  ticker.stop();
  const double drained_s = static_cast<double>(wall.elapsed()) / 1000;
  const double cpu = cpu_seconds() - cpu_before;
  const long bench_stored = stored_count(sync.alerts()->database_path(), true);
  const long all_stored = stored_count(sync.alerts()->database_path(), false);
  const long taken = taken_keys(sync.alerts()->database_path(), first_ts,
                                static_cast<long>(settings.duration_s) * settings.rate);
  const double longest = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
  const int shown = model->rowCount();
  model->close_model();
  sync.close();

  std::printf("Live alerts: %d devices x %d alerts/s for %d s, through the devices' tunnels\n",
              DEVICES, settings.rate, settings.duration_s);
  std::printf("  alerts published: %ld (%ld publish failures) in %.1f s\n", published.load(),
              failed.load(), publish_s.load());
  std::printf(
      "  alerts stored:    %ld of the benchmark's (count(*) in alerts.db: %ld, of which "
      "%ld before the run: pulled seeds and the devices' own)\n",
      bench_stored, all_stored, stored_before);
  std::printf("  keys already taken by the devices' own alerts: %ld\n", taken);
  std::printf("  %s after %.1f s (target: every published alert stored)\n",
              drained.load() ? "all stored" : "gave up waiting", drained_s);
  std::printf(
      "  event-loop stall: longest %.1f ms, median %.2f ms, 99th percentile %.1f ms "
      "over %zu ticks of %lld ms (target: under 50 ms)\n",
      longest, percentile(stalls, 0.5), percentile(stalls, 0.99), stalls.size(),
      static_cast<long long>(TICK.count()));
  std::printf(
      "  dashboard model: %ld reloads, %d rows loaded at the end; a reload holds the "
      "event loop: longest %.1f ms, median %.2f ms, 99th percentile %.1f ms\n",
      model_reloads, shown,
      reload_ms.empty() ? 0 : *std::max_element(reload_ms.begin(), reload_ms.end()),
      percentile(reload_ms, 0.5), percentile(reload_ms, 0.99));
  std::printf("  CPU: %.1f s over %.1f s (%.0f%% of one core); peak memory %ld MB\n", cpu,
              drained_s, 100 * cpu / drained_s, peak_memory_kb() / 1024);
  const bool all = bench_stored == published && failed == 0;
  std::printf("  result: %s, %s\n", all ? "all stored" : "NOT all stored",
              longest < 50 ? "stall under 50 ms" : "stall NOT under 50 ms");
  return 0;
}
