// Reading and writing a 2,000-device registry, against Qt's own compact JSON
// round trip of the same records as the reference. Target: under 10 ms for
// get_database + save_database together.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/settings.h"
#include "core/utilities.h"

namespace {

// The 20 groups come on top of the device count, so 2,000 devices make 2,020 records. No device
// refers to a group, as each group_id is empty.
QJsonArray make_registry(int devices) {
  QJsonArray records;
  for (int g = 0; g < 20; ++g)
    records.append(QJsonObject{{"type", "group"},
                               {"id", corvexa::track_uuid()},
                               {"name", QString("Site %1").arg(g)},
                               {"group_id", ""},
                               {"group_name", ""},
                               {"expanded", true}});
  for (int i = 0; i < devices; ++i)
    records.append(QJsonObject{{"type", "device"},
                               {"id", corvexa::track_uuid()},
                               {"name", QString("edge-%1").arg(i)},
                               {"ip", QString("10.20.%1.%2:22").arg(i / 250).arg(i % 250)},
                               {"user_role", "operator"},
                               {"key", QString("/home/op/keys/edge-%1.id").arg(i)},
                               {"pageant", false},
                               {"auto_reconnect", true},
                               {"trace", false},
                               {"grafana_api_key", ""},
                               {"serial-number", QString("SN-%1").arg(100000 + i)},
                               {"group_id", ""},
                               {"group_name", ""}});
  return records;
}

// Members are built in declaration order, then the body runs: HOME must point to the temporary
// folder before save_database() writes the registry there.
struct Fixture {
  QTemporaryDir home;
  QJsonArray registry = make_registry(2000);
  Fixture() {
    qputenv("HOME", home.path().toLocal8Bit());
    corvexa::save_database(registry);
  }
};

// Built on the first call and shared by both benchmarks and their repetitions. The calls sit
// before the timed loops, so making the records is not measured.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// Called for its side effect: the registry file must exist before the first read. Each iteration
// saves what it has just read, so the amount of work stays the same.
void BM_RegistryReadAndWrite(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    QJsonArray records = corvexa::get_database();
    corvexa::save_database(records);
    benchmark::DoNotOptimize(records);
  }
}

// Reference: Qt's compact serialiser and parser on the same records, plus the
// same file write, without our lock, format or atomic rename.
void BM_QtJsonRoundTripReference(benchmark::State& state) {
  Fixture& f = fixture();
  const QString path = QDir(f.home.path()).filePath("reference.json");
  // Leaves an empty file at the start of every run of this function, which the loop below
  // recognises.
  QFile(path).open(QIODevice::WriteOnly);
  for (auto _ : state) {
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray text = in.readAll();
    in.close();
    // The first iteration finds no text and takes the records from memory; later ones parse what
    // the previous iteration wrote.
    QJsonArray records = text.isEmpty() ? f.registry : QJsonDocument::fromJson(text).array();
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(QJsonDocument(records).toJson(QJsonDocument::Compact));
    benchmark::DoNotOptimize(records);
  }
}

// Reports only the aggregates of the ten repetitions; the median among them is the figure to hold
// against the target.
BENCHMARK(BM_RegistryReadAndWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QtJsonRoundTripReference)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

// Initialize() takes the benchmark library's own flags out of argv. The target is only printed for
// the reader: nothing compares it with the result, and the exit code is 0 either way.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("target: BM_RegistryReadAndWrite median under 10 ms for 2,000 devices\n");
  return 0;
}
