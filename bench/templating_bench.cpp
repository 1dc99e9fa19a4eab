// The roi_loitering begin template (two chained subscripts and a "%.2f"
// conversion) parsed once and rendered on one event message, as the alert
// tester and a future live preview do. Target: at least 200,000 renders a
// second. Printed beside it, as the floor no renderer can beat, the same text
// built by hand with QString::arg from the same message.

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "templating/message_template.h"

namespace {

const char* const TEMPLATE =
    "Object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@\n"
    "in region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@\n"
    "for @!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n";

QJsonObject message() {
  return QJsonDocument::fromJson(R"({"_data": {"fields": {"val": 12.3456},
      "tags": {"class_name": "person", "roi_name": "Dock A", "source": "cam-2",
      "source_name": "Yard"}}, "_data_ts": 1718000002.5})")
      .object();
}

void BM_RenderDefaultTemplate(benchmark::State& state) {
  const auto parsed = corvexa::templating::MessageTemplate::parse(TEMPLATE);
  const QJsonObject data = message();
  const corvexa::templating::RenderOptions options{.escape_html = true};
  for (auto _ : state) benchmark::DoNotOptimize(parsed.render(data, options));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderDefaultTemplate);

void BM_ParseDefaultTemplate(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(corvexa::templating::MessageTemplate::parse(TEMPLATE));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseDefaultTemplate);

void BM_HandWrittenReference(benchmark::State& state) {
  const QJsonObject data = message();
  for (auto _ : state) {
    const QJsonObject fields = data["_data"].toObject()["fields"].toObject();
    const QJsonObject tags = data["_data"].toObject()["tags"].toObject();
    benchmark::DoNotOptimize(QString("Object(s) of class %1\nin region %2\nfor %3 sec.\n")
                                 .arg(tags["class_name"].toString(), tags["roi_name"].toString(),
                                      QString::number(fields["val"].toDouble(), 'f', 2)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandWrittenReference);

}  // namespace

BENCHMARK_MAIN();
