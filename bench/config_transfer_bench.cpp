// Downloads 200 configuration files from a simulated device into a
// configuration manager's cache and uploads them again, through the one ssh
// tunnel the connection manager opened. Prints the median time of each and
// the share spent in the console: the process's CPU time (all its threads,
// the event-loop thread on its own) against the elapsed time; the rest is
// spent waiting for the tunnel and the device. Needs root and the device
// test bed: run through scripts/bench.
//
//   config_transfer_bench [WIDTH...]
// measures with each batch width in turn (how many requests of a batch run
// at once); without arguments, with the communicator's default.

#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "config/configuration_manager.h"
#include "config/status_messages_view.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "support/device_testbed.h"

namespace {

constexpr int FILES = 200;
constexpr int ROUNDS = 5;
constexpr int WAIT_MS = 120000;
const QString FOLDER = QStringLiteral("etc/ai/bench");

struct Sample {
  double wall_ms = 0;
  double process_cpu_ms = 0;
  double loop_cpu_ms = 0;
};

double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times one operation that ends with a signal of the manager.
template <class Start, class Signal>
std::optional<Sample> timed(corvexa::config::ConfigurationManager& manager, Signal signal,
                            Start start) {
  QSignalSpy done(&manager, signal);
  QElapsedTimer wall;
  const double process_before = process_cpu_ms();
  const double loop_before = thread_cpu_ms();
  wall.start();
  start();
  if (!done.wait(WAIT_MS)) return std::nullopt;
  return Sample{double(wall.nsecsElapsed()) / 1e6, process_cpu_ms() - process_before,
                thread_cpu_ms() - loop_before};
}

struct Journal : corvexa::config::StatusMessagesView {
  void add_status_message(const QString& text) override {
    if (text.startsWith("Error") || text.startsWith("ERROR")) errors << text;
  }
  QStringList errors;
};

Sample median(std::vector<Sample> samples) {
  const auto pick = [&](auto field) {
    std::vector<double> values;
    for (const Sample& s : samples) values.push_back(s.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return {pick(&Sample::wall_ms), pick(&Sample::process_cpu_ms), pick(&Sample::loop_cpu_ms)};
}

// The figures the batches are meant to reach on the test bed.
constexpr double DOWNLOAD_TARGET_MS = 500;
constexpr double UPLOAD_TARGET_MS = 1000;

void print(const char* what, int width, const Sample& s, double target_ms) {
  std::printf(
      "%s %d files through one tunnel, %d at a time: median %.0f ms (%.2f ms a file; target "
      "under %.0f ms: %s); console CPU %.0f ms = %.0f%% of the time (event-loop thread %.0f ms "
      "= %.0f%%), waiting on the tunnel and the device %.0f%%\n",
      what, FILES, width, s.wall_ms, s.wall_ms / FILES, target_ms,
      s.wall_ms < target_ms ? "met" : "missed", s.process_cpu_ms,
      100 * s.process_cpu_ms / s.wall_ms, s.loop_cpu_ms, 100 * s.loop_cpu_ms / s.wall_ms,
      100 * std::max(0.0, 1 - s.process_cpu_ms / s.wall_ms));
}

// INI files of the size the pipelines use (about 1 KB).
bool seed_device(const QString& root) {
  for (int i = 0; i < FILES; ++i) {
    QString text;
    for (int s = 0; s < 4; ++s) {
      text += QStringLiteral("[group-%1]\n").arg(s);
      for (int k = 0; k < 10; ++k) text += QStringLiteral("key-%1 = %2.%3\n").arg(k).arg(i).arg(s);
      text += '\n';
    }
    const QString path =
        QStringLiteral("%1/%2/file%3.ini").arg(root, FOLDER).arg(i, 3, 10, QChar('0'));
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  corvexa::test::DeviceTestbed testbed(1);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  // The simulator keeps the device's files beside its logs.
  const QString root = QDir(testbed.device(1).logs_dir + "/../root").absolutePath();
  if (!seed_device(root)) {
    std::fprintf(stderr, "cannot write the files under %s\n", qPrintable(root));
    return 1;
  }
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  corvexa::reset_settings_caches();
  QJsonObject device;
  for (const QJsonValue& value : corvexa::get_database())
    if (value.toObject().value("type").toString() == "device") device = value.toObject();
  corvexa::conn::SecuredConnectionManager cman(corvexa::conn::SecuredConnectionOptions{});
  if (cman._connect(device) != corvexa::conn::AttemptResult::CONNECTED) {
    std::fprintf(stderr, "the tunnel to the simulated device did not open\n");
    return 1;
  }
  corvexa::api::ComunicatorHooks hooks;
  hooks.get_connection = corvexa::api::lookup_in(cman);
  corvexa::api::ApiOperAsyncComunicator oper(hooks);
  Journal journal;
  corvexa::config::ConfigurationManager manager(device, &oper, "bench_v1", &journal);

  using corvexa::config::ConfigurationManager;
  std::vector<int> widths;
  for (int i = 1; i < argc; ++i) widths.push_back(std::atoi(argv[i]));
  if (widths.empty()) widths.push_back(oper.batch_width());
  int status = 0;
  for (const int width : widths) {
    oper.set_batch_width(width);
    std::vector<Sample> downloads, uploads;
    for (int round = 0; round < ROUNDS && status == 0; ++round) {
      manager.clear_cached_configs();
      const auto down = timed(manager, &ConfigurationManager::local_cache_reloaded,
                              [&] { manager.reload_local_cache_async({FOLDER}); });
      QStringList names;
      for (const QString& file :
           QDir(manager.local_cache().absolute(FOLDER)).entryList(QDir::Files))
        names << FOLDER + "/" + file;
      if (!down || names.size() != FILES) {
        std::fprintf(stderr, "download %d gave %lld files\n", round,
                     static_cast<long long>(names.size()));
        status = 1;
        break;
      }
      downloads.push_back(*down);
      bool succeeded = false;
      QObject::connect(
          &manager, &ConfigurationManager::configuration_uploaded, &app,
          [&](bool ok) { succeeded = ok; }, Qt::SingleShotConnection);
      // Opening the documents belongs to the upload: it is what a save does first.
      const auto up = timed(manager, &ConfigurationManager::configuration_uploaded,
                            [&] { manager.conf_batch_upload(names, {}); });
      if (!up || !succeeded) {
        std::fprintf(stderr, "upload %d failed\n", round);
        status = 1;
        break;
      }
      uploads.push_back(*up);
    }
    if (!journal.errors.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(journal.errors.join('\n')));
      status = 1;
    }
    if (status != 0) break;
    print("download", oper.batch_width(), median(downloads), DOWNLOAD_TARGET_MS);
    print("upload", oper.batch_width(), median(uploads), UPLOAD_TARGET_MS);
    std::fflush(stdout);
  }
  cman.close_all(false);
  return status;
}
