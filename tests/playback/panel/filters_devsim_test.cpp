// The search filters against a simulated device whose time-series store is a
// real VictoriaMetrics filled with a day of metrics: what the device is asked
// for, the tiles and groups built from its answers, the filters the user's
// clicks produce and what an export with such a filter asks the store.
// Junk in the device's listings comes from a proxy in front of the device.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "api/api_async_comunicator.h"
#include "api/export_line_reader.h"
#include "playback/panel/filter_item.h"
#include "playback/panel/filters_widget.h"
#include "shell/app_services.h"
#include "support/devsim_fixture.h"
#include "support/log_capture.h"

namespace corvexa::playback {
namespace {

using api::QueryFilter;
using api::test::StandIn;

// Upper bound for one wait. The waits return as soon as their condition holds, so only a failing
// test takes this long.
constexpr int WAIT_MS = 30000;
// Paths as the proxy sees them, with the device's /events prefix. Requests that go straight to the
// store use the same paths without it.
const QString SERIES_PATH = "/events/api/v1/series";
const QString EXPORT_PATH = "/events/api/v1/export";

// Gathers the distinct values of each label over all label sets. The metric name is left out
// because it has tiles of its own and forms no group. QMap keeps its keys ascending, which is the
// order the groups are compared in.
QMap<QString, QSet<QString>> values_by_label(const QJsonArray& label_sets) {
  QMap<QString, QSet<QString>> values;
  for (const QJsonValue& set : label_sets) {
    const QJsonObject labels = set.toObject();
    for (auto it = labels.begin(); it != labels.end(); ++it)
      if (it.key() != "__name__") values[it.key()].insert(it.value().toString());
  }
  return values;
}

// QSet has no defined order, so the values are sorted before they are compared with the tiles of a
// group.
QStringList sorted(const QSet<QString>& set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  return list;
}

// Keeps the order of the items, so comparisons with the result check the order of the tiles as
// well.
QStringList datas(const QList<FilterItem*>& items) {
  QStringList list;
  for (const FilterItem* item : items) list << item->data();
  return list;
}

QStringList selected_datas(const QList<FilterItem*>& items) {
  QStringList list;
  for (const FilterItem* item : items)
    if (item->is_selected()) list << item->data();
  return list;
}

// Returns null after recording a failure, since a function with a return value cannot use the
// ASSERT macros. Callers must assert on the pointer before they click the tile or read from it.
FilterItem* tile(const QList<FilterItem*>& items, const QString& data) {
  for (FilterItem* item : items)
    if (item->data() == data) return item;
  ADD_FAILURE() << "no tile " << data.toStdString();
  return nullptr;
}

// With no signal recorded this gives a default filter instead of reading past the end of the spy,
// so a test whose wait has failed can still run on to its other checks.
QueryFilter last_filter(const QSignalSpy& spy) {
  return spy.isEmpty() ? QueryFilter() : spy.last().at(0).value<QueryFilter>();
}

// The widget talks to the device through the proxy, which records its requests, while the expected
// values are read straight from the store. The two sides are therefore independent: an error on
// the way through the device or the client shows up as a difference.
class FiltersOnDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test starts without a guest
    // port for the proxy to forward to.
    ASSERT_GT(device_.ports().guest, 0);
    services_.api = &api_;
  }

  QJsonObject record(const QString& type, const QString& stream) const {
    // Starting from the proxy's own record is what routes the widget's requests through the proxy.
    // A test that builds its record by hand bypasses it.
    QJsonObject record = proxy_.record();
    record["name"] = "Gate";
    record["type"] = type;
    record["stream"] = stream;
    return record;
  }

  // What the store itself holds, asked directly.
  QStringList store_metric_names() const {
    // Goes past the proxy, so it adds nothing to the recorded requests that the tests count.
    const api::ApiResponse answer = store_.get("/api/v1/label/__name__/values", {});
    QStringList names;
    for (const QJsonValue& name : QJsonDocument::fromJson(answer.body)["data"].toArray())
      names << name.toString();
    return names;
  }
  QJsonArray store_series(const QString& selector) const {
    // Three days back, 259200 seconds, comfortably covers the single day of metrics the device is
    // filled with.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const api::ApiResponse answer = store_.get(
        "/api/v1/series", {{"match[]", selector}, {"start", now - 86400 * 3}, {"end", now}});
    return QJsonDocument::fromJson(answer.body)["data"].toArray();
  }

  // Runs the export a timeline would run with this filter, through the proxy.
  api::MetricsResult export_with(const QueryFilter& filter, qint64 from, qint64 to) {
    // Stays empty if the callback never comes, which tells a missing answer from an answer without
    // series.
    std::optional<api::MetricsResult> result;
    // Must be read before the export starts. Taken afterwards, an export that had already ended
    // would be counted in it and the wait would be for a further stop that never comes. With 2
    // stops so far, the wait is for the third.
    const int before = seen_.stops;
    api_.vm_export_filtered([&](const api::MetricsResult& r) { result = r; }, record("", ""), from,
                            to, -1, filter);
    api::test::wait_for_stops(seen_, before + 1);
    EXPECT_TRUE(result);
    return result.value_or(api::MetricsResult{});
  }

  // Waits for at least this many signals since the spy was made, not for this many more. A surplus
  // passes unnoticed, so a test that needs the exact number checks the size itself. The ASSERT
  // leaves only this helper; the calling test goes on.
  static void wait_for_signals(const QSignalSpy& spy, int count) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= count; }, WAIT_MS))
        << "filter_changed " << spy.size() << " of " << count;
  }

  // The order of these members matters: the device needs the store's address, the proxy the
  // device's port, and the client the ports and the counters. Destruction runs the other way, so
  // the client goes before the counters and the device it was built on.
  api::test::VictoriaMetrics store_;
  api::test::Device device_{{.vm_url = store_.url(), .fill_metrics_days = 1}};
  StandIn proxy_{device_.ports().guest};
  api::test::Seen seen_;
  api::ApiAsyncComunicator api_{api::test::hooks_for(device_.ports(), seen_)};
  shell::AppServices services_;
};

TEST_F(FiltersOnDeviceTest, PipelineFiltersFollowTheDevicesSeriesAndDriveTheExport) {
  FiltersWidget filters(services_, record("pipeline", "entrance"), {"pipeline", "entrance"});
  filters.resize(400, 900);
  filters.show();
  // The spy is connected after the widget is built, so the test relies on the first filter being
  // sent later, once the device's listings have come back through the event loop.
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  wait_for_signals(changed, 1);

  // One tile per metric, in the device's order, with display names; the two
  // performance metrics start unselected.
  const QStringList names = store_metric_names();
  // Fixes the size of the simulated listing, on which the count of 9 selected metrics further down
  // depends.
  ASSERT_EQ(names.size(), 11);
  EXPECT_EQ(datas(filters.metric_items()), names);
  FilterItem* on_scene = tile(filters.metric_items(), "detection.objects_on_scene.max5s_val");
  FilterItem* alerts = tile(filters.metric_items(), "alert_val");
  FilterItem* fps = tile(filters.metric_items(), "pipeline.fps_val");
  ASSERT_TRUE(on_scene && alerts && fps);
  EXPECT_EQ(on_scene->text(), "Objects on Scene (5s)");
  EXPECT_EQ(alerts->text(), "Alerts");
  EXPECT_EQ(fps->text(), "Pipeline performance");
  EXPECT_EQ(on_scene->metric_type(), "detection.objects_on_scene.max5s_val");
  // The background shows the selection: a selected tile has its group's colour, an unselected one
  // is transparent.
  EXPECT_EQ(on_scene->background(), "rgb(54,128,45)");
  EXPECT_EQ(alerts->background(), "rgb(168,54,45)");
  EXPECT_EQ(fps->background(), "transparent");
  QStringList default_selected = names;
  default_selected.removeAll("pipeline.fps_val");
  default_selected.removeAll("pipeline.tampering_checks_val");
  EXPECT_EQ(selected_datas(filters.metric_items()), default_selected);
  EXPECT_TRUE(filters.metrics_box()->isChecked());
  EXPECT_EQ(filters.metrics_box()->text(), "METRICS");

  // The series were asked for exactly those metrics, in tile order, under
  // the window's pipeline.
  const QList<StandIn::Request> listings = proxy_.requests(SERIES_PATH);
  // A single request carries the selectors of all metrics, rather than one request per metric.
  ASSERT_EQ(listings.size(), 1);
  QStringList asked;
  // For example alert_val{pipeline="entrance"}. The listing uses the exact matcher =, whereas the
  // selectors of an export use =~.
  for (const QString& name : names) asked << name + "{pipeline=\"entrance\"}";
  EXPECT_EQ(listings[0].values("match[]"), asked);

  // One group per label in ascending order, streams included in pipeline
  // mode, each with the values the store holds, nothing selected.
  const QMap<QString, QSet<QString>> expected =
      values_by_label(store_series("{pipeline=\"entrance\"}"));
  // Guards the loop below, which would pass without checking anything if the store had returned no
  // labels.
  ASSERT_TRUE(expected.contains("class_name") && expected.contains("source"));
  EXPECT_EQ(filters.group_labels(), expected.keys());
  for (const QString& label : expected.keys()) {
    SCOPED_TRACE(label.toStdString());
    EXPECT_FALSE(filters.group_box(label)->isChecked());
    EXPECT_EQ(datas(filters.group_items(label)), sorted(expected[label]));
    EXPECT_TRUE(selected_datas(filters.group_items(label)).isEmpty());
  }
  EXPECT_EQ(filters.group_box("class_name")->text(), "OBJECT TYPES");
  EXPECT_EQ(filters.group_box("source")->text(), "STREAMS");
  EXPECT_EQ(filters.group_box("pipeline")->text(), "ANALYTICAL PIPELINES");

  QueryFilter first = last_filter(changed);
  // The 11 listed metrics less the two performance metrics.
  EXPECT_EQ(QStringList(first.selected_metrics().begin(), first.selected_metrics().end()).size(),
            9);
  // The window's own pipeline is kept apart from the user's choices, which is why its group can
  // start with nothing selected while the data is still restricted to it.
  EXPECT_EQ(first.preserved_initial_filter(), (QMap<QString, QString>{{"pipeline", "entrance"}}));
  EXPECT_EQ(filters.filter(), first);

  // Deselecting METRICS: a filter without metrics, every tile unselected.
  filters.metrics_box()->setChecked(false);
  wait_for_signals(changed, 2);
  EXPECT_TRUE(last_filter(changed).selected_metrics().isEmpty());
  // The preserved pipeline alone must not turn into a selector, as that would fetch every metric
  // of the pipeline.
  EXPECT_TRUE(last_filter(changed).match_filter().isEmpty());
  EXPECT_TRUE(selected_datas(filters.metric_items()).isEmpty());
  const qint64 to = QDateTime::currentSecsSinceEpoch();
  // The last hour lies within the day of metrics the store was filled with.
  const qint64 from = to - 3600;
  EXPECT_TRUE(export_with(last_filter(changed), from, to).series.isEmpty())
      << "a filter without metrics brings no series";
  // The export request is still sent, only without any selector in it.
  ASSERT_EQ(proxy_.requests(EXPORT_PATH).size(), 1);
  EXPECT_TRUE(proxy_.requests(EXPORT_PATH)[0].values("match[]").isEmpty()) << "nor any selector";

  // Two metrics picked, then the class "person"; a right click toggles nothing.
  QTest::mouseClick(on_scene, Qt::LeftButton);
  QTest::mouseClick(alerts, Qt::LeftButton);
  // The right click comes before the last left click, so a signal from it would already be counted
  // when the total is checked: 2 so far plus on_scene, alerts and person makes 5.
  QTest::mouseClick(fps, Qt::RightButton);
  FilterItem* person = tile(filters.group_items("class_name"), "person");
  ASSERT_TRUE(person);
  QTest::mouseClick(person, Qt::LeftButton);
  wait_for_signals(changed, 5);
  EXPECT_EQ(changed.size(), 5);
  EXPECT_EQ(person->background(), "rgb(54,128,45)");
  const QueryFilter chosen = last_filter(changed);
  // The selectors come in order of metric name, although on_scene was clicked before alerts, and
  // the labels inside the braces are ascending too. The chosen class restricts the detection
  // metric only; alert_val keeps just its pipeline.
  const QStringList expected_selectors{
      R"(alert_val{pipeline=~"entrance"})",
      R"(detection.objects_on_scene.max5s_val{class_name=~"person",pipeline=~"entrance"})"};
  EXPECT_EQ(chosen.selectors(), expected_selectors);

  // What the timeline's export asks the store, and what it brings.
  const api::MetricsResult exported = export_with(chosen, from, to);
  const QList<StandIn::Request> exports = proxy_.requests(EXPORT_PATH);
  ASSERT_EQ(exports.size(), 2);
  EXPECT_EQ(exports.last().values("match[]"), expected_selectors);
  // The same window and selectors sent straight to the store give the reference that the client's
  // result must equal.
  const api::ApiResponse direct =
      store_.get("/api/v1/export", {{"start", from}, {"end", to}, {"match[]", expected_selectors}});
  ASSERT_EQ(direct.status, 200);
  const api::SeriesMap reference = api::ExportLineReader::read_all_with_qt(direct.body);
  // Without this, two empty results would count as equal and the comparison would prove nothing.
  ASSERT_FALSE(reference.isEmpty());
  EXPECT_TRUE(exported.series == reference);
  QSet<QString> metrics;
  for (const api::Series& series : exported.series) {
    metrics.insert(series.m["__name__"].toString());
    EXPECT_EQ(series.m["pipeline"].toString(), "entrance");
    // Series without a class, which the alert_val selector allows, are not held to "person".
    if (series.m.contains("class_name")) {
      EXPECT_EQ(series.m["class_name"].toString(), "person");
    }
  }
  // Both metrics must have brought series, so neither selector may have matched nothing.
  EXPECT_EQ(metrics, (QSet<QString>{"alert_val", "detection.objects_on_scene.max5s_val"}));
}

TEST_F(FiltersOnDeviceTest, TheWindowsOwnPipelineCannotBeDeselectedOrWidened) {
  FiltersWidget filters(services_, record("pipeline", "entrance"), {"pipeline", "entrance"});
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  wait_for_signals(changed, 1);
  // The selectors before any click are the baseline for the rest of the test.
  const QStringList before = last_filter(changed).selectors();
  ASSERT_FALSE(before.isEmpty());

  FilterItem* own = tile(filters.group_items("pipeline"), "entrance");
  ASSERT_TRUE(own);
  // The tile starts unselected, so this click selects it. The pipeline already restricts every
  // selector, so choosing it again adds nothing.
  QTest::mouseClick(own, Qt::LeftButton);
  wait_for_signals(changed, 2);
  EXPECT_TRUE(own->is_selected()) << "the tile changes";
  EXPECT_EQ(last_filter(changed).selectors(), before) << "the loaded data does not";
  // Deselecting the tile (signal 3) must not lift the restriction to the window's pipeline, and
  // checking the whole group (signal 4) must not extend it to others.
  QTest::mouseClick(own, Qt::LeftButton);
  filters.group_box("pipeline")->setChecked(true);
  wait_for_signals(changed, 4);
  EXPECT_EQ(last_filter(changed).selectors(), before);

  // Checking a group selects all its values: a restriction to every stream.
  filters.group_box("source")->setChecked(true);
  wait_for_signals(changed, 5);
  const QStringList streams = datas(filters.group_items("source"));
  ASSERT_FALSE(streams.isEmpty());
  EXPECT_EQ(selected_datas(filters.group_items("source")), streams);
  EXPECT_EQ(last_filter(changed).selected_keys().value("source"),
            QSet<QString>(streams.begin(), streams.end()));
  // Unchecking the group removes the restriction altogether: no stream selected means any stream,
  // not none, and the selectors return to the baseline.
  filters.group_box("source")->setChecked(false);
  wait_for_signals(changed, 6);
  EXPECT_TRUE(last_filter(changed).selected_keys().value("source").isEmpty());
  EXPECT_EQ(last_filter(changed).selectors(), before);
}

TEST_F(FiltersOnDeviceTest, StreamWindowsListUnderTheirStreamWithoutAStreamGroup) {
  FiltersWidget filters(services_, record("stream", "stream1"), {"source", "stream1"});
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  wait_for_signals(changed, 1);
  EXPECT_FALSE(filters.pipeline_mode());
  const QList<StandIn::Request> listings = proxy_.requests(SERIES_PATH);
  ASSERT_EQ(listings.size(), 1);
  // The label is the window's own, source here, where a pipeline window would use pipeline.
  for (const QString& selector : listings[0].values("match[]"))
    EXPECT_TRUE(selector.endsWith("{source=\"stream1\"}")) << selector.toStdString();
  QStringList expected = values_by_label(store_series("{source=\"stream1\"}")).keys();
  // The store's series do carry the source label, so it has to be taken out of the expected
  // groups: a stream window offers no choice of stream.
  expected.removeAll("source");
  EXPECT_EQ(filters.group_labels(), expected);
  // The lookup of a group that does not exist gives null.
  EXPECT_FALSE(filters.group_box("source"));
  EXPECT_EQ(last_filter(changed).preserved_initial_filter(),
            (QMap<QString, QString>{{"source", "stream1"}}));
}

TEST_F(FiltersOnDeviceTest, JunkInTheMetricListingIsNeitherShownNorAskedFor) {
  // Set before the widget is built, since building it starts the listing. Only this path gets a
  // prepared answer; the series still come from the device.
  proxy_.answer_json(
      "/events/api/v1/label/__name__/values",
      R"({"status":"success","data":["alert_val","",null,42,"alert_val",)"
      R"("rate{x=\"1\"}","two words","detection.objects_on_scene.max5s_val","9lives"]})");
  corvexa::test::LogCapture log;
  FiltersWidget filters(services_, record("pipeline", "entrance"), {"pipeline", "entrance"});
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  wait_for_signals(changed, 1);
  EXPECT_EQ(datas(filters.metric_items()),
            (QStringList{"alert_val", "detection.objects_on_scene.max5s_val"}));
  const QList<StandIn::Request> listings = proxy_.requests(SERIES_PATH);
  ASSERT_EQ(listings.size(), 1);
  // The repeated alert_val leads to one selector, not two.
  EXPECT_EQ(listings[0].values("match[]"),
            (QStringList{R"(alert_val{pipeline="entrance"})",
                         R"(detection.objects_on_scene.max5s_val{pipeline="entrance"})"}));
  EXPECT_EQ(last_filter(changed).selectors(),
            (QStringList{R"(alert_val{pipeline=~"entrance"})",
                         R"(detection.objects_on_scene.max5s_val{pipeline=~"entrance"})"}));
  // The four unusable strings are the empty one, rate{x="1"}, "two words" and "9lives". The count
  // leaves no warning in this category for null, 42 or the repeated alert_val.
  EXPECT_EQ(log.messages("app.playback.panel", QtWarningMsg).size(), 4)
      << log.messages("app.playback.panel").join("\n").toStdString();
}

TEST_F(FiltersOnDeviceTest, JunkInTheSeriesListingLeavesOnlyWhatCanBeChosen) {
  // Only the series are replaced here. The metric names still come from the device, so other_val,
  // which appears in this answer alone, has no tile.
  proxy_.answer_json(SERIES_PATH, R"({"status":"success","data":[
      {"__name__":"alert_val","pipeline":"entrance","source":"stream1","_type_spec":"zone_person"},
      7, "text", null,
      {"pipeline":"entrance","class_name":"ghost"},
      {"__name__":"detection.objects_on_scene.max5s_val","pipeline":"entrance","class_name":5},
      {"__name__":"detection.objects_on_scene.max5s_val","pipeline":"entrance","class_name":"person"},
      {"__name__":"detection.objects_on_scene.max5s_val","pipeline":"entrance","class_name":"person"},
      {"__name__":"other_val","pipeline":"entrance","zone":"z1"}]})");
  corvexa::test::LogCapture log;
  FiltersWidget filters(services_, record("pipeline", "entrance"), {"pipeline", "entrance"});
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  wait_for_signals(changed, 1);

  // The zone label occurs only on other_val, yet it still makes a group: groups are built from the
  // label sets, whether or not their metric has a tile.
  EXPECT_EQ(filters.group_labels(),
            (QStringList{"_type_spec", "class_name", "pipeline", "source", "zone"}));
  // The two identical person sets make one tile, the number 5 makes none, and "ghost" is dropped
  // along with its set.
  EXPECT_EQ(datas(filters.group_items("class_name")), QStringList{"person"})
      << "neither the value of a set without a metric nor a number";
  EXPECT_EQ(datas(filters.group_items("zone")), QStringList{"z1"});
  // Only metrics with series stay selected, and only tiled ones are asked for.
  EXPECT_EQ(selected_datas(filters.metric_items()),
            (QStringList{"alert_val", "detection.objects_on_scene.max5s_val"}));
  EXPECT_EQ(last_filter(changed).selectors(),
            (QStringList{R"(alert_val{pipeline=~"entrance"})",
                         R"(detection.objects_on_scene.max5s_val{pipeline=~"entrance"})"}));
  // At least one for each of 7, "text", null and the set that has labels but no metric name.
  EXPECT_GE(log.messages("app.api", QtWarningMsg).size(), 4) << "label sets without __name__";
}

TEST_F(FiltersOnDeviceTest, NoSeriesForTheStreamLeavesGroupsEmptyAndSendsNothing) {
  FiltersWidget filters(services_, record("pipeline", "nosuch"), {"pipeline", "nosuch"});
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !proxy_.requests(SERIES_PATH).isEmpty(); }, WAIT_MS));
  // Two requests have to end: the listing of the names and that of the series.
  api::test::wait_for_stops(seen_, 2);
  // Runs the event loop a little longer, so that a filter sent late would still reach the spy
  // before its absence is checked.
  QTest::qWait(100);
  EXPECT_EQ(filters.metric_items().size(), 11);
  EXPECT_TRUE(filters.group_labels().isEmpty());
  // No filter exists at all, which differs from a filter without metrics.
  EXPECT_FALSE(filters.filter());
  // The metric tiles are there and can be clicked, but with no series behind them neither a click
  // nor the METRICS box may send a filter.
  QTest::mouseClick(filters.metric_items()[0], Qt::LeftButton);
  filters.metrics_box()->setChecked(false);
  EXPECT_TRUE(changed.isEmpty());
}

TEST_F(FiltersOnDeviceTest, AnUnreachableDeviceLeavesTheFiltersEmpty) {
  // Built by hand with an id that is not the proxy's, so the client has no device to reach.
  QJsonObject record{{"id", "nosuch"}, {"type", "pipeline"}, {"stream", "entrance"}};
  FiltersWidget filters(services_, record, {"pipeline", "entrance"});
  QSignalSpy changed(&filters, &FiltersWidget::filter_changed);
  // Only the names request has to end. It brings no metrics, so no series request follows it.
  api::test::wait_for_stops(seen_, 1);
  QTest::qWait(100);
  EXPECT_TRUE(filters.metric_items().isEmpty());
  EXPECT_TRUE(filters.group_labels().isEmpty());
  EXPECT_TRUE(changed.isEmpty());
  // Confirms that nothing reached the device by way of the proxy, so the filters are empty for
  // want of a connection and not because of an empty answer.
  EXPECT_TRUE(proxy_.requests().isEmpty());
}

TEST_F(FiltersOnDeviceTest, AnswersAfterTheWidgetIsGoneAreDropped) {
  { FiltersWidget filters(services_, record("pipeline", "entrance"), {"pipeline", "entrance"}); }
  // The widget is destroyed at the end of its block, before the event loop has run, while its
  // names request is still open. The request must end first; only then does the missing series
  // request show that the late answer was ignored.
  api::test::wait_for_stops(seen_, 1);
  QTest::qWait(100);
  EXPECT_TRUE(proxy_.requests(SERIES_PATH).isEmpty()) << "no series asked for a closed panel";
}

}  // namespace
}  // namespace corvexa::playback
