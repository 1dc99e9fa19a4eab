// A typical alert rule (an "and" of a source match, an "or" of class matches
// and a quantity threshold, ten operations, paths three deep) compiled once
// and applied to an event-bus message. Target: 1,000,000 evaluations a second
// or more. The reference is json-logic-js on the same two files under
// bench/jsonlogic_reference/ (scripts/bench-jsonlogic runs both).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

#include "jsonlogic/json_logic_rule.h"

namespace {

using corvexa::jsonlogic::JsonLogicRule;

QJsonValue read_json(const char* name) {
  QFile file(QStringLiteral(JSONLOGIC_REFERENCE_DIR "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
    std::exit(1);
  }
  return QJsonDocument::fromJson(file.readAll()).toVariant().toJsonValue();
}

const QJsonValue& alert_rule() {
  static const QJsonValue rule = read_json("alert_rule.json");
  return rule;
}

const QJsonValue& message() {
  static const QJsonValue data = read_json("message.json");
  return data;
}

void BM_CompiledRuleApplied(benchmark::State& state) {
  const JsonLogicRule rule = JsonLogicRule::compile(alert_rule());
  for (auto _ : state) benchmark::DoNotOptimize(rule.apply(message()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompiledRuleApplied);

// What a caller pays that compiles the rule for every message.
void BM_CompiledAndAppliedEachTime(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvexa::jsonlogic::jsonlogic_apply(alert_rule(), message()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompiledAndAppliedEachTime);

}  // namespace

int main(int argc, char** argv) {
  const QJsonValue result = JsonLogicRule::compile(alert_rule()).apply(message());
  benchmark::AddCustomContext(
      "result", QJsonDocument(QJsonArray{result}).toJson(QJsonDocument::Compact).toStdString());
  benchmark::AddCustomContext("target", "1000000 evaluations/s for BM_CompiledRuleApplied");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
