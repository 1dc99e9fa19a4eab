// Reads a 20,000-key INI file (200 sections of 100 keys, with comments and
// continuation lines) into a document and writes it back as an upload would.
// Target: under 20 ms for the round trip. Python's configparser reading and
// writing the same file in the same run is printed beside it for scale.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "config/raw_config_parser_notifable.h"

namespace {

constexpr int SECTIONS = 200;
constexpr int KEYS_PER_SECTION = 100;
constexpr double TARGET_MS = 20.0;

QString g_path;
std::vector<double> g_round_trip_ms;

// Values of the kinds the device files hold: numbers, fractions, paths,
// polygons, truth values, and now and then a value that continues below.
QByteArray make_ini() {
  QByteArray text = "# generated\n[DEFAULT]\nenable = 1\n\n";
  for (int s = 0; s < SECTIONS; ++s) {
    text += "[section-" + QByteArray::number(s) + "]\n";
    for (int k = 0; k < KEYS_PER_SECTION; ++k) {
      const QByteArray key = "Key-" + QByteArray::number(k);
      switch (k % 5) {
        case 0: text += key + " = " + QByteArray::number(s * 1000 + k) + "\n"; break;
        case 1: text += key + " = " + QByteArray::number(0.001 * k, 'g', 6) + "\n"; break;
        case 2:
          text += key + "=/opt/ai/models/detector_" + QByteArray::number(k) + ".engine\n";
          break;
        case 3: text += key + " : 10;10;200;10;200;150;10;150\n"; break;
        default: text += (k % 20 == 4) ? key + " = first line\n\tsecond line\n" : key + " = True\n";
      }
    }
    text += "; end of section\n\n";
  }
  return text;
}

void BM_IniReadAndWriteBack(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    corvexa::config::RawConfigParserNotifable doc("etc/ai/bench.ini");
    doc.read(g_path, "utf8");
    const QByteArray written = doc.to_string(false).toUtf8();
    benchmark::DoNotOptimize(written.size());
    g_round_trip_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
}
BENCHMARK(BM_IniReadAndWriteBack)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median milliseconds of configparser's read and write of the file, or -1.
double reference_ms() {
  const QString script = QStringLiteral(R"(
import configparser, io, sys, time
runs = []
for _ in range(20):
    start = time.perf_counter()
    parser = configparser.RawConfigParser()
    parser.read(sys.argv[1], encoding="utf8")
    out = io.StringIO()
    parser.write(out, space_around_delimiters=False)
    runs.append((time.perf_counter() - start) * 1000)
runs.sort()
print(runs[len(runs) // 2])
)");
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, g_path});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) return -1;
  bool ok = false;
  const double value = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toDouble(&ok);
  return ok ? value : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  g_path = dir.filePath("bench.ini");
  QFile file(g_path);
  if (!file.open(QIODevice::WriteOnly) || file.write(make_ini()) < 0) return 1;
  file.close();
  {
    // The input must be what it claims to be before anything is timed.
    corvexa::config::RawConfigParserNotifable doc("check");
    doc.read(g_path, "utf8");
    qsizetype keys = 0;
    for (const QString& section : doc.sections()) keys += doc.items(section).size() - 1;
    if (doc.sections().size() != SECTIONS || keys != SECTIONS * KEYS_PER_SECTION) {
      std::fprintf(stderr, "generated %lld sections, %lld keys\n",
                   static_cast<long long>(doc.sections().size()), static_cast<long long>(keys));
      return 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ours = median(g_round_trip_ms);
  const double reference = reference_ms();
  std::printf(
      "INI round trip, %d keys in %d sections (%lld bytes): median %.2f ms, target %.0f ms "
      "(%s)",
      SECTIONS * KEYS_PER_SECTION, SECTIONS, static_cast<long long>(QFile(g_path).size()), ours,
      TARGET_MS, ours < TARGET_MS ? "met" : "NOT met");
  if (reference > 0)
    std::printf("; python3 configparser on the same file: %.2f ms\n", reference);
  else
    std::printf("; python3 configparser not available\n");
  return 0;
}
