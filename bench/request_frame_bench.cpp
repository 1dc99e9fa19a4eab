// 2,000 sequential small GETs (/api) to the device simulator on loopback:
// through an AuthenticatedConn's pool (kept-alive connections) against a fresh
// connection for every request. Prints requests per second of both and the
// pooled/fresh ratio. Run inside scripts/netns-run; the simulator is started
// from the build folder (or the path in DEVSIM).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "api/authenticated_conn.h"
#include "http/http_request.h"

namespace {

constexpr int REQUESTS = 2000;
int g_port = 0;
double g_rate[2] = {0, 0};  // pooled, fresh

void check(const corvexa::http::Response& response, benchmark::State& state) {
  if (!response.transferred() || response.status != 200) {
    state.SkipWithError(response.error.isEmpty() ? "status not 200" : qPrintable(response.error));
  }
}

void record(benchmark::State& state, int slot, std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  g_rate[slot] = seconds > 0 ? double(state.iterations()) / seconds : 0;
  state.counters["requests_per_second"] = g_rate[slot];
}

void BM_PooledConnection(benchmark::State& state) {
  corvexa::api::AuthenticatedConn conn(QStringLiteral("localhost"), g_port, 1);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(conn.get_request(QStringLiteral("/api")).body.size());
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  record(state, 0, std::chrono::steady_clock::now() - start);
}

void BM_FreshConnection(benchmark::State& state) {
  const QString url = QStringLiteral("http://localhost:%1/api").arg(g_port);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const corvexa::http::Response response = corvexa::http::get(url);
    check(response, state);
    benchmark::DoNotOptimize(response.body.size());
  }
  record(state, 1, std::chrono::steady_clock::now() - start);
}

BENCHMARK(BM_PooledConnection)->Iterations(REQUESTS)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreshConnection)->Iterations(REQUESTS)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false"));
  benchmark::Initialize(&argc, argv);
  QString devsim = qEnvironmentVariable("DEVSIM");
  if (devsim.isEmpty()) devsim = QCoreApplication::applicationDirPath() + "/../tools/devsim/devsim";
  QTemporaryDir root;
  QProcess device;
  device.setProcessChannelMode(QProcess::MergedChannels);
  device.start(devsim, {"--root", root.filePath("device"), "--guest-port", "0", "--oper-port", "0",
                        "--admin-port", "0"});
  const QRegularExpression ready(R"(ready: guest (\d+))");
  QString output;
  for (int i = 0; i < 100 && !g_port && device.state() != QProcess::NotRunning; ++i) {
    device.waitForReadyRead(100);
    output += QString::fromUtf8(device.readAll());
    if (const auto match = ready.match(output); match.hasMatch())
      g_port = match.captured(1).toInt();
  }
  if (!g_port) {
    std::fprintf(stderr, "devsim (%s) did not start: %s\n", qPrintable(devsim), qPrintable(output));
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  device.terminate();
  device.waitForFinished(5000);
  std::printf(
      "pooled: %.0f requests/s, fresh connection each: %.0f requests/s, pooled/fresh: %.2f\n",
      g_rate[0], g_rate[1], g_rate[1] > 0 ? g_rate[0] / g_rate[1] : 0.0);
  return 0;
}
