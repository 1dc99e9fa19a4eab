/*
 * Checks the path from the metrics store's answers to series, and the path from selections to
 * query text, without any network. parse_export and parse_query_range both build a SeriesMap keyed
 * by series_key, and the tests look entries up through find_series with the label set they expect.
 * The recorded answers are decoded a second time with Qt's JSON classes, so the parsers are
 * compared with an independent reading; short handwritten bodies cover the edge cases. QueryFilter
 * works the other way, turning known label sets and the current selections into selectors.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "api/authenticated_conn.h"
#include "api/query_filter.h"
#include "api/series_map.h"

namespace corvexa::api {
namespace {

// Answers recorded from VictoriaMetrics behind the device simulator's
// /events/ proxy: an export of three series over ten minutes and a range
// query of two series with a 60 s step.
const QByteArray RECORDED_EXPORT =
    R"({"metric":{"__name__":"detection.objects_on_scene.max10s_val","class_name":"person","pipeline":"entrance","source":"stream1"},"values":[0,0,0,0,0,0,0,0,0,0],"timestamps":[1797806580000,1797806640000,1797806700000,1797806760000,1797806820000,1797806880000,1797806940000,1797807000000,1797807060000,1797807120000]}
{"metric":{"__name__":"detection.objects_on_scene.max10s_val","class_name":"person","pipeline":"entrance","source":"stream2"},"values":[0,0,0,0,0,0,0,0,0,0],"timestamps":[1797806580000,1797806640000,1797806700000,1797806760000,1797806820000,1797806880000,1797806940000,1797807000000,1797807060000,1797807120000]}
{"metric":{"__name__":"pipeline.fps_val","pipeline":"parking","source":"stream3"},"values":[24.935342196751,25.444519824256,25.3172983015,25.055383370327,24.9229724139,24.507625848,25.3915305803,25.334589847372,24.9125359124,24.7600622227],"timestamps":[1797806580000,1797806640000,1797806700000,1797806760000,1797806820000,1797806880000,1797806940000,1797807000000,1797807060000,1797807120000]}
)";
// The two formats differ: here times are in seconds and values are strings, paired up sample by
// sample, while the export has milliseconds and numbers in two parallel arrays.
const QByteArray RECORDED_RANGE =
    R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{"__name__":"detection.objects_on_scene.max10s_val","class_name":"person","pipeline":"entrance","source":"stream1"},"values":[[1797806889,"0"],[1797806949,"0"],[1797807009,"0"],[1797807069,"0"],[1797807129,"0"]]},{"metric":{"__name__":"pipeline.fps_val","pipeline":"parking","source":"stream3"},"values":[[1797806889,"24.507625848"],[1797806949,"25.3915305803"],[1797807009,"25.334589847372"],[1797807069,"24.9125359124"],[1797807129,"24.7600622227"]]}]}})";

LabelSet labels(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  LabelSet set;
  for (const auto& [name, value] : pairs) set.insert(name, value);
  return set;
}

// Returns a pointer into the map, or nullptr if the series is absent. It stays valid only while
// the map lives unchanged, so callers pass a named map and not a temporary.
const Series* find_series(const SeriesMap& map, const LabelSet& set) {
  const auto it = map.constFind(series_key(set));
  return it == map.cend() ? nullptr : &*it;
}

TEST(RangeQueryStep, RoundsTheRangeOver128ToMultiplesOfFiveHalvesToEven) {
  struct Case {
    qint64 span;
    qint64 step;
  };
  // The step is span / 128 / 5, rounded half to even, times 5, and at least 5. For 2700: 21.09 / 5
  // = 4.22, rounded to 4, gives 20. For 1600: 12.5 / 5 = 2.5 goes to the even 2 and gives 10,
  // while 2240 gives 3.5, which goes to 4 and gives 20. For 320 the quotient 0.5 rounds to 0, and
  // the lower bound raises the step to 5.
  const Case cases[] = {
      {2700, 20},
      {3600, 30},
      {7200, 55},
      {21600, 170},
      {86400, 675},
      {960, 10},
      // exactly halfway: 2.5 multiples stays at 2, 3.5 goes to 4
      {1600, 10},
      {2240, 20},
      // just either side of a halfway point
      {1599, 10},
      {2241, 20},
      {2239, 15},
      // the store refuses a zero step
      {0, 5},
      {100, 5},
      {320, 5},
      {321, 5},
      {959, 5},
      {7 * 86400, 4725},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(range_query_step(1700000000, 1700000000 + c.span), c.step) << "span " << c.span;
    // only the length of the range matters
    EXPECT_EQ(range_query_step(0, c.span), c.step) << "span " << c.span;
  }
}

TEST(StartTimeCorrections, GiveEachMetricsAggregationWindow) {
  // Corrections are negative seconds, added to a sample's time to get the start of its window.
  // Only the 10 s maximum differs from -5.
  const std::pair<const char*, int> cases[] = {
      {"detection.line_crossing.sum5s_val", -5},      {"detection.objects_in_roi.max5s_val", -5},
      {"detection.objects_on_scene.max10s_val", -10}, {"pipeline.fps_val", -5},
      {"detection.objects_on_scene.max5s_val", -5},   {"", -5},
  };
  for (const auto& [metric, correction] : cases)
    EXPECT_EQ(start_time_correction(metric), correction) << metric;
  // Six names were asked about but the table has three entries, so the remaining names, the empty
  // one among them, get their -5 from a fallback.
  EXPECT_EQ(METRICS_START_TIMES_CORRECTIONS().size(), 3);
}

TEST(SeriesKey, DependsOnThePairsNotOnTheirOrder) {
  const LabelSet a = labels({{"__name__", "m"}, {"pipeline", "p1"}, {"source", "cam1"}});
  QJsonObject reordered;
  reordered.insert("source", "cam1");
  reordered.insert("__name__", "m");
  reordered.insert("pipeline", "p1");
  EXPECT_EQ(series_key(a), series_key(reordered));
  // Each set differs in one way: a changed value, a missing pair, two values swapped between
  // labels, another metric name. The swapped one matters because a key made from the values
  // without their labels could confuse it with the first set.
  const LabelSet others[] = {
      labels({{"__name__", "m"}, {"pipeline", "p1"}, {"source", "cam2"}}),
      labels({{"__name__", "m"}, {"pipeline", "p1"}}),
      labels({{"__name__", "m"}, {"pipeline", "cam1"}, {"source", "p1"}}),
      labels({{"__name__", "n"}, {"pipeline", "p1"}, {"source", "cam1"}}),
  };
  for (const LabelSet& other : others)
    EXPECT_NE(series_key(a), series_key(other))
        << QJsonDocument(other).toJson(QJsonDocument::Compact).constData();
}

TEST(ParseExport, TurnsARecordedAnswerIntoSeriesWithStartTimes) {
  const SeriesMap map = parse_export(RECORDED_EXPORT);
  ASSERT_EQ(map.size(), 3);
  // Every line of the answer, read independently, is one entry with its points.
  for (const QByteArray& line : RECORDED_EXPORT.split('\n')) {
    // The recorded answer ends with a line break, so the split leaves an empty last piece that is
    // no series.
    if (line.isEmpty()) continue;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const LabelSet set = object["metric"].toObject();
    const Series* series = find_series(map, set);
    ASSERT_NE(series, nullptr) << line.constData();
    EXPECT_EQ(series->m, set);
    const QJsonArray values = object["values"].toArray();
    const QJsonArray timestamps = object["timestamps"].toArray();
    // The sizes have to agree before the loop indexes both lists.
    ASSERT_EQ(series->v.size(), values.size());
    ASSERT_FALSE(values.isEmpty());
    // The expected window is written out by hand and not taken from start_time_correction, so an
    // error in that table cannot hide itself here.
    const qint64 window_ms =
        set["__name__"] == "detection.objects_on_scene.max10s_val" ? 10000 : 5000;
    for (qsizetype i = 0; i < values.size(); ++i) {
      EXPECT_EQ(series->v[i].end_ms, timestamps[i].toInteger());
      EXPECT_DOUBLE_EQ(series->v[i].value, values[i].toDouble());
      EXPECT_EQ(series->v[i].start_ms, timestamps[i].toInteger() - window_ms);
      // An export carries numbers, so there is no original text to keep; only range answers fill
      // this field.
      EXPECT_TRUE(series->v[i].text.isEmpty());
    }
  }
  const Series* fps = find_series(
      map,
      labels({{"__name__", "pipeline.fps_val"}, {"pipeline", "parking"}, {"source", "stream3"}}));
  ASSERT_NE(fps, nullptr);
  EXPECT_GT(fps->v.front().value, 20.0) << "fractional values are kept as numbers";
}

TEST(ParseExport, EdgeCasesOfLinesAndSeries) {
  // The scene maximum over 10 s ends at its sample time.
  {
    // The window is 10 s, so the start is 1700000000000 - 10000 = 1699999990000. The point's
    // fields are end, value, start and text, in that order.
    const SeriesMap map = parse_export(
        R"({"metric":{"__name__":"detection.objects_on_scene.max10s_val","pipeline":"p1"},)"
        R"("values":[3],"timestamps":[1700000000000]})");
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.begin()->v, (QList<SeriesPoint>{{1700000000000, 3, 1699999990000, {}}}));
  }
  // A later line of the same series (labels in another order) replaces it.
  {
    // The second line has the same labels as the first, so its single point takes the place of the
    // earlier two and is not added to them; its start is 9000 - 5000 = 4000. The third line lacks
    // "b" and is a series of its own, hence two entries.
    const SeriesMap map = parse_export(
        R"({"metric":{"__name__":"m","a":"1","b":"2"},"values":[1,2],"timestamps":[1000,2000]})"
        "\n"
        R"({"metric":{"b":"2","__name__":"m","a":"1"},"values":[7],"timestamps":[9000]})"
        "\n"
        R"({"metric":{"__name__":"m","a":"1"},"values":[5],"timestamps":[3000]})"
        "\n\n");
    ASSERT_EQ(map.size(), 2);
    const Series* replaced = find_series(map, labels({{"__name__", "m"}, {"a", "1"}, {"b", "2"}}));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->v, (QList<SeriesPoint>{{9000, 7, 4000, {}}}));
  }
  // An empty export means that nothing matched and is no error. The range parser differs: it
  // rejects an empty body.
  EXPECT_TRUE(parse_export("").isEmpty());
  EXPECT_TRUE(parse_export("\n").isEmpty());
  // Answers that cannot be read fail as a whole.
  const QByteArray bad[] = {
      "<html>not found</html>",
      R"({"metric":{"__name__":"m"},"values":[1],"timestamps":[1]})"
      "\n{\"metric\":",
      R"({"metric":{"__name__":"m"},"values":[1,2],"timestamps":[1]})",
      "[1,2,3]",
  };
  // The second body has a good first line and a cut-off second one, and still throws, so callers
  // do not get half an answer. The third has two values for one timestamp, and the last is valid
  // JSON but not an object.
  for (const QByteArray& body : bad)
    EXPECT_THROW(parse_export(body), BadAnswerError) << body.constData();
}

TEST(ParseQueryRange, EachSampleCoversTheStepEndingAtItsTime) {
  // The second argument is the step in seconds and has to be the one used in the query, because
  // the answer itself does not carry it.
  const SeriesMap map = parse_query_range(RECORDED_RANGE, 60);
  const QJsonArray result = QJsonDocument::fromJson(RECORDED_RANGE)["data"]["result"].toArray();
  ASSERT_EQ(map.size(), result.size());
  ASSERT_EQ(map.size(), 2);
  for (const QJsonValue& entry : result) {
    const Series* series = find_series(map, entry["metric"].toObject());
    ASSERT_NE(series, nullptr);
    const QJsonArray values = entry["values"].toArray();
    ASSERT_EQ(series->v.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
      const qint64 t = values[i][0].toInteger();
      EXPECT_EQ(series->v[i].end_ms, t * 1000);
      EXPECT_EQ(series->v[i].start_ms, (t - 60) * 1000);
      // The text is kept beside the number because converting back could change it: "2.50" below
      // becomes 2.5.
      EXPECT_EQ(series->v[i].text, values[i][1].toString()) << "the store's own text is kept";
      EXPECT_DOUBLE_EQ(series->v[i].value, values[i][1].toString().toDouble());
    }
  }
  const SeriesMap one =
      parse_query_range(R"({"status":"success","data":{"resultType":"matrix","result":[)"
                        R"({"metric":{"__name__":"m"},"values":[[1700000000,"2.50"]]}]}})",
                        30);
  ASSERT_EQ(one.size(), 1);
  // With a step of 30 the start is 1700000000 - 30 = 1699999970 s, given in milliseconds.
  EXPECT_EQ(one.begin()->v, (QList<SeriesPoint>{{1700000000000, 2.5, 1699999970000, "2.50"}}));
  // The third body reports an error in its status, and the fourth has a sample with a time but no
  // value.
  const QByteArray bad[] = {"", "not json", R"({"status":"error","error":"bad"})",
                            R"({"data":{"result":[{"metric":{},"values":[[1]]}]}})"};
  for (const QByteArray& body : bad)
    EXPECT_THROW(parse_query_range(body, 30), BadAnswerError) << body.constData();
}

// Both metrics carry "pipeline", while "lc_name" and "source" belong to one metric each. The tests
// use this to show that a selection affects only metrics that have the label.
const QList<LabelSet> TWO_METRICS = {
    labels({{"__name__", "detection.line_crossing.sum5s_val"},
            {"pipeline", "p1"},
            {"lc_name", "door"}}),
    labels({{"__name__", "pipeline.fps_val"}, {"pipeline", "p1"}, {"source", "cam1"}}),
};

TEST(QueryFilter, StartsWithTheDefaultSelectionAndThePreservedStream) {
  const QueryFilter filter(TWO_METRICS, false, {{"pipeline", "p1"}});
  // The metric name itself is left out of the label lists, but appears under "__name__" among the
  // keys below.
  EXPECT_EQ(
      filter.all_metrics(),
      (QueryFilter::LabelValues{{"detection.line_crossing.sum5s_val", {"pipeline", "lc_name"}},
                                {"pipeline.fps_val", {"pipeline", "source"}}}));
  EXPECT_EQ(filter.all_keys(),
            (QueryFilter::LabelValues{
                {"__name__", {"detection.line_crossing.sum5s_val", "pipeline.fps_val"}},
                {"pipeline", {"p1"}},
                {"lc_name", {"door"}},
                {"source", {"cam1"}}}));
  EXPECT_EQ(filter.selected_metrics(), QSet<QString>{"detection.line_crossing.sum5s_val"});
  EXPECT_FALSE(filter.is_metric_selected("pipeline.fps_val"));
  // match_filter gives the same selectors as query_filter, each as a separate match[] parameter
  // and not joined into one expression.
  EXPECT_EQ(filter.match_filter(),
            QStringList{R"(match[]=detection.line_crossing.sum5s_val{pipeline=~"p1"})"});
  EXPECT_EQ(filter.query_filter(), R"(detection.line_crossing.sum5s_val{pipeline=~"p1"})");
}

TEST(QueryFilter, SelectAllSelectsEveryMetricAndValue) {
  const QueryFilter filter(TWO_METRICS, true);
  EXPECT_TRUE(filter.select_all());
  EXPECT_EQ(filter.selected_metrics(),
            (QSet<QString>{"detection.line_crossing.sum5s_val", "pipeline.fps_val"}));
  EXPECT_EQ(filter.selected_keys().value("source"), QSet<QString>{"cam1"});
  // Each selector names only the labels of its own metric, so "source" is missing from the first
  // and "lc_name" from the second.
  EXPECT_EQ(filter.query_filter(),
            R"(detection.line_crossing.sum5s_val{lc_name=~"door",pipeline=~"p1"} or )"
            R"(pipeline.fps_val{pipeline=~"p1",source=~"cam1"})");
}

TEST(QueryFilter, KeySelectionsRestrictEveryMetricCarryingTheLabel) {
  QueryFilter filter(TWO_METRICS, false, {{"pipeline", "p1"}});
  // "gate" does not occur in any label set, yet it is accepted, because only the label has to be
  // known and not the value.
  filter.select_key("lc_name", "door");
  filter.select_key("lc_name", "gate");
  filter.select_metric("pipeline.fps_val");
  filter.select_metric("alert_val");  // never seen: no label terms at all
  const QStringList selectors = filter.selectors();
  ASSERT_EQ(selectors.size(), 3);
  // Selectors come sorted by metric name, not in the order of selection: alert_val was selected
  // last and stands first.
  EXPECT_EQ(selectors[0], "alert_val");
  // terms and values in any order; check each piece
  EXPECT_TRUE(selectors[1].startsWith("detection.line_crossing.sum5s_val{"));
  EXPECT_TRUE(selectors[1].contains(R"(pipeline=~"p1")"));
  EXPECT_TRUE(selectors[1].contains(R"(lc_name=~"door|gate")") ||
              selectors[1].contains(R"(lc_name=~"gate|door")"))
      << selectors[1].toStdString();
  // One comma means two terms. Several values of one label are joined with '|' inside a single
  // term, so they add no comma.
  EXPECT_EQ(selectors[1].count(','), 1);
  EXPECT_EQ(selectors[2], R"(pipeline.fps_val{pipeline=~"p1"})") << "lc_name is not its label";
  EXPECT_EQ(filter.query_filter(), selectors.join(" or "));

  // Preserved and unknown labels cannot be changed.
  const QueryFilter before = filter;
  filter.select_key("pipeline", "p2");
  filter.clear_key("pipeline");
  filter.select_key("roi_name", "lot");
  // All three calls above have to leave the filter as it was, without an error: "pipeline" was
  // fixed at construction and "roi_name" belongs to no known metric.
  EXPECT_EQ(filter, before);

  filter.clear_key("lc_name");
  // Clearing the label removes its whole term. A term with an empty pattern would restrict the
  // metric and not free it.
  EXPECT_EQ(filter.selectors()[1], R"(detection.line_crossing.sum5s_val{pipeline=~"p1"})");
  filter.clear_metrics();
  // With no metric selected both forms are empty, so a caller has to check for that before sending
  // a query.
  EXPECT_TRUE(filter.match_filter().isEmpty());
  EXPECT_TRUE(filter.query_filter().isEmpty());
}

TEST(QueryFilter, EdgesOfConstruction) {
  // No restriction at all: empty braces select every series of the metric.
  const QueryFilter open(TWO_METRICS, false);
  EXPECT_EQ(open.selectors(), QStringList{"detection.line_crossing.sum5s_val{}"});
  // A label set without a name is skipped.
  const QueryFilter skipped({labels({{"pipeline", "p9"}}), TWO_METRICS[0]}, false);
  EXPECT_EQ(skipped.all_metrics().keys(), QStringList{"detection.line_crossing.sum5s_val"});
  // Nothing of the nameless set is taken over, not even its value for a label that the other set
  // also has.
  EXPECT_FALSE(skipped.all_keys().value("pipeline").contains("p9"));
  // Quotes and backslashes in values stay inside the selector's string.
  QueryFilter quoted({labels({{"__name__", "m"}, {"roi_name", R"(a"b\c)"}})}, true);
  // The value a"b\c gets one backslash before the quote and one before its own backslash. The raw
  // strings here show the characters exactly as they appear in the selector.
  EXPECT_EQ(quoted.selectors(), QStringList{R"(m{roi_name=~"a\"b\\c"})"});
  const QueryFilter empty;
  EXPECT_TRUE(empty.all_metrics().isEmpty());
  EXPECT_TRUE(empty.selectors().isEmpty());
}

}  // namespace
}  // namespace corvexa::api
