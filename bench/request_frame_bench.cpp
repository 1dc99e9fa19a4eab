// 2,000 sequential small GETs (/api) to a simulated device through one ssh
// tunnel opened by the connection manager: through an AuthenticatedConn's
// pool (kept-alive connections) against a fresh connection for every request,
// and the same 2,000 as one batch of the parallel runner, 8 at a time over the
// pool. Prints requests per second of each and the ratios. Needs root and the
// device test bed (network namespaces); run through scripts/bench.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThreadPool>
#include <cstdio>
#include <exception>

#include "api/authenticated_conn.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "http/http_request.h"
#include "http/parallel_runner.h"
#include "support/device_testbed.h"

namespace {

constexpr int REQUESTS = 2000;
int g_port = 0;
constexpr int BATCH_WIDTH = 8;
double g_rate[3] = {0, 0, 0};  // pooled, fresh, pooled batch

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

// One iteration is the whole batch of REQUESTS.
void BM_PooledBatch(benchmark::State& state) {
  corvexa::api::AuthenticatedConn conn(QStringLiteral("localhost"), g_port, BATCH_WIDTH);
  QThreadPool helpers;
  const corvexa::http::ParallelRunner runner(&helpers, BATCH_WIDTH);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto outcomes = runner.run(
        REQUESTS, [&](qsizetype) { return conn.get_request(QStringLiteral("/api")).status; });
    if (const std::exception_ptr error = corvexa::http::first_error(outcomes)) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
      }
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_rate[2] = seconds > 0 ? double(state.iterations()) * REQUESTS / seconds : 0;
  state.counters["requests_per_second"] = g_rate[2];
}

BENCHMARK(BM_PooledConnection)->Iterations(REQUESTS)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreshConnection)->Iterations(REQUESTS)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PooledBatch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Connects the test bed's only device as operator and returns the local end
// of its guest API forward, or 0.
int open_tunnel(corvexa::conn::SecuredConnectionManager& manager) {
  QJsonObject record;
  for (const QJsonValue& value : corvexa::get_database())
    if (value.toObject().value("type").toString() == "device") record = value.toObject();
  if (manager._connect(record) != corvexa::conn::AttemptResult::CONNECTED) return 0;
  const auto connection = manager.get_connection(record.value("id").toString());
  return connection ? connection->local_guest_api_port.value_or(0) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false"));
  benchmark::Initialize(&argc, argv);
  corvexa::test::DeviceTestbed testbed(1);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  // The manager reads the registry and keys that the test bed wrote.
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  corvexa::reset_settings_caches();
  corvexa::conn::SecuredConnectionManager manager(corvexa::conn::SecuredConnectionOptions{});
  g_port = open_tunnel(manager);
  if (!g_port) {
    std::fprintf(stderr, "the tunnel to the simulated device did not open\n");
    return 1;
  }
  std::printf("through the ssh tunnel on local port %d\n", g_port);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  manager.close_all(false);
  std::printf(
      "through one ssh tunnel: pooled: %.0f requests/s, fresh connection each: %.0f requests/s, "
      "pooled/fresh: %.2f; pooled, %d at a time: %.0f requests/s (%.1f times pooled)\n",
      g_rate[0], g_rate[1], g_rate[1] > 0 ? g_rate[0] / g_rate[1] : 0.0, BATCH_WIDTH, g_rate[2],
      g_rate[0] > 0 ? g_rate[2] / g_rate[0] : 0.0);
  return 0;
}
