/*
 * Runs asynchronous device operations against a simulated device backed by a metrics store and
 * compares what their callbacks receive with what the device's disk or the store gives directly.
 * The fixture's hooks count the start and stop of jobs and collect the texts meant for the log
 * window. Most fixture tests go through run, which starts an operation, processes events until the
 * stop count rises and returns the value passed to the callback. The device's request log then
 * shows which path and query were sent. Two tests at the end need no fixture and check static
 * helpers for time texts and background names.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <ctime>

#include "api/api_async_comunicator.h"
#include "api/vm_async_data_provider.h"
#include "core/logging.h"
#include "support/devsim_fixture.h"

namespace corvexa::api {
namespace {

using namespace std::chrono_literals;

using test::device_record;

// Each test gets a fresh fixture, so the counters, texts, request log and log folder start empty.
// The hooks capture this and write to members declared after api_, so they may be built during
// construction but must not be called before it has finished.
class GuestOperationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so without a guest port the
    // operations are not tried at all.
    ASSERT_GT(device_.ports().guest, 0);
    LogConfig config;
    // The log goes to the fixture's own temporary folder, which is where app_log looks for it.
    config.folder = logs_.path();
    config.capture_stderr = false;
    setup_log(config);
  }
  void TearDown() override { shutdown_log(); }

  ComunicatorHooks hooks() {
    ComunicatorHooks hooks;
    const ConnectionPorts ports = device_.ports();
    // The ports are captured by value when the hooks are built. Any id but dev1 gives no
    // connection, which is how the failure test gets a device that is not connected.
    hooks.get_connection = [ports](const QString& id) -> std::optional<ConnectionPorts> {
      if (id != "dev1") return std::nullopt;
      return ports;
    };
    hooks.start_inidicator = [this] { ++starts_; };
    // run and the loop over failing operations both wait for this counter, so a job has to report
    // its stop even when it fails and its callback is never called.
    hooks.stop_inidicator = [this] { ++stops_; };
    hooks.log_window = [this](const QString& text) { texts_ << text; };
    return hooks;
  }

  // Starts one operation, waits until its job finished and gives its result
  // (none when the callback was not called).
  template <class T, class Start>
  std::optional<T> run(Start&& start) {
    // The wait compares with the count taken before the start, so one fixture can run many
    // operations in a row. The end is recognised by the stop hook and not by the callback, so a
    // job that fails without calling back still ends the wait and leaves the result empty. The
    // callback writes to a local variable, so it must have run by the time the wait ends.
    const int before = stops_;
    std::optional<T> result;
    start([&result](T value) { result = std::move(value); });
    // qWaitFor keeps processing events, so results queued for this thread can arrive. A timeout is
    // recorded as a failure and the test goes on with whatever result there is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stops_ > before; }, 30000));
    return result;
  }

  QString app_log() const {
    // The log is shut down before its file is read, so call this after the last operation whose
    // messages matter. TearDown then shuts it down a second time.
    shutdown_log();
    QFile file(app_log_path(logs_.path()));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
  }

  // The order of these members matters: the store has to exist before the device, which is given
  // its URL, and the device before api_, whose hooks ask it for its ports.
  test::VictoriaMetrics store_;
  // One simulated device with a day of metrics in the store, its requests logged.
  test::Device device_{{.vm_url = store_.url(), .fill_metrics_days = 1}};
  ApiAsyncComunicator api_{hooks()};
  const QJsonObject dev1_ = device_record("dev1");
  int starts_ = 0;
  int stops_ = 0;
  QStringList texts_;
  QTemporaryDir logs_;
};

// A value that is not an array gives an empty list and an element that is not a string gives an
// empty text, so a missing key shows up as a failed comparison and not as a crash.
QStringList texts_of(const QJsonValue& array) {
  QStringList texts;
  for (const QJsonValue& value : array.toArray()) texts << value.toString();
  return texts;
}

TEST_F(GuestOperationsTest, ListsMediaPipelinesAndSegments) {
  using Items = std::optional<RecordItems>;
  const auto media = run<Items>([&](auto cb) { api_.list_media(cb, dev1_); });
  // There are two layers of optional here: the outer one, from run, tells whether the callback was
  // called, the inner one whether the operation had a result. Both are checked before the value is
  // used.
  ASSERT_TRUE(media && *media);
  EXPECT_EQ((*media)->record, dev1_);
  EXPECT_EQ(texts_of((*media)->items), (QStringList{"stream1", "stream2"}));

  const auto pipelines = run<Items>([&](auto cb) { api_.list_pipelines(cb, dev1_); });
  ASSERT_TRUE(pipelines && *pipelines);
  QStringList names;
  for (const QJsonValue& item : (*pipelines)->items.toArray())
    names << item["pipeline"].toString() + "=" + item["status"].toString();
  EXPECT_EQ(names, (QStringList{"entrance=running", "parking=running"}));

  struct StatusCase {
    const char* pipeline;
    const char* status;
  };
  for (const StatusCase& c : {StatusCase{"entrance", "running"}, StatusCase{"parking", "running"},
                              StatusCase{"nosuch", "status not retrieved"}}) {
    // The optional is compared with a plain text, so a callback that was never called fails here
    // as well.
    EXPECT_EQ(run<QString>([&](auto cb) { api_.pipeline_status(cb, dev1_, c.pipeline); }),
              QString(c.status))
        << c.pipeline;
  }

  // Two hours of the 48 recorded in 10-minute segments, ending half a minute
  // into the segment before the last full one: the device recorded up to the
  // last boundary before it started, which a loaded machine may have crossed
  // since (one segment fewer than the test expects when "now" ends the hours).
  const qint64 boundary = QDateTime::currentSecsSinceEpoch() / 600 * 600;
  // For example, at 1700000000 the boundary is 1699999800, so "to" is 1699999230 and "from", two
  // hours earlier, is 1699992030. Both lie 30 seconds inside a segment.
  const QDateTime to = QDateTime::fromSecsSinceEpoch(boundary - 600 + 30);
  const QDateTime from = to.addSecs(-2 * 3600);
  struct ListCase {
    const char* what;
    // Each case asks for the same span twice, once with ready-made time texts and once with
    // QDateTime values, and the two answers have to hold the same items.
    std::function<void(ApiAsyncComunicator::ItemsCallback)> text_listing;
    std::function<void(ApiAsyncComunicator::SegmentsCallback)> segment_listing;
    const char* path;
  };
  const QString from_text = ApiAsyncComunicator::local_iso_text(from);
  const QString to_text = ApiAsyncComunicator::local_iso_text(to);
  const ListCase listings[] = {
      {"stream", [&](auto cb) { api_.list_streams(cb, dev1_, "stream1", from_text, to_text); },
       [&](auto cb) { api_.list_streams_segments(cb, dev1_, "stream1", from, to); },
       "/api/media/streams/stream1"},
      {"pipeline",
       [&](auto cb) { api_.list_pipeline_media(cb, dev1_, "entrance", from_text, to_text); },
       [&](auto cb) { api_.list_pipeline_segments(cb, dev1_, "entrance", from, to); },
       "/api/media/pipelines/entrance"},
  };
  for (const ListCase& c : listings) {
    const auto by_text = run<Items>(c.text_listing);
    const auto by_time = run<std::optional<SegmentsResult>>(c.segment_listing);
    ASSERT_TRUE(by_text && *by_text) << c.what;
    ASSERT_TRUE(by_time && *by_time) << c.what;
    EXPECT_EQ((*by_time)->from, from);
    EXPECT_EQ((*by_time)->to, to);
    const QJsonArray segments = (*by_time)->items;
    EXPECT_EQ(QJsonValue(segments), (*by_text)->items) << c.what;
    // 10-minute segments overlapping two hours, in time order.
    EXPECT_GE(segments.size(), 12) << c.what;
    // Both ends lie inside a segment, so the window touches the twelve segments' worth of its own
    // length plus one: from 1699992000 to 1699999800 in the example above is 7800 seconds, or 13
    // segments of 600. One fewer is accepted.
    EXPECT_LE(segments.size(), 13) << c.what;
    for (qsizetype i = 0; i < segments.size(); ++i) {
      const QDateTime start = QDateTime::fromString(segments[i]["from"].toString(), Qt::ISODate);
      const QDateTime end = QDateTime::fromString(segments[i]["to"].toString(), Qt::ISODate);
      // The comparisons are strict: a segment that merely touches the window, ending at "from" or
      // starting at "to", does not belong in the answer.
      EXPECT_LT(start, to) << c.what;
      EXPECT_GT(end, from) << c.what;
      if (i > 0) {
        // Neighbours share their boundary text exactly, so the recording has neither gaps nor
        // overlaps.
        EXPECT_EQ(segments[i - 1]["to"], segments[i]["from"]) << c.what;
      }
      EXPECT_TRUE(segments[i]["src"].toString().startsWith("/rec/")) << c.what;
    }
    // The times went out as local ISO 8601 text with the offset.
    const QList<QJsonObject> requests = device_.requests(c.path, 2);
    // One request comes from the text listing and one from the QDateTime listing.
    ASSERT_EQ(requests.size(), 2) << c.what;
    // The offset has to be numeric, so a time ending in Z would not match.
    const QRegularExpression iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)");
    for (const QJsonObject& request : requests) {
      EXPECT_TRUE(iso.match(request["query"]["dt_from"].toString()).hasMatch())
          << request["query"]["dt_from"].toString().toStdString();
      // Both requests must carry the same end text, which shows that the QDateTime variant
      // converts its times just as local_iso_text does.
      EXPECT_EQ(request["query"]["dt_to"].toString(), to_text);
    }
  }
  // Every job that reported a start has also reported its stop.
  EXPECT_EQ(starts_, stops_);
}

TEST_F(GuestOperationsTest, ReadsLogFiles) {
  using Items = std::optional<RecordItems>;
  const auto folders = run<Items>([&](auto cb) { api_.get_ai_logfiles(cb, dev1_); });
  ASSERT_TRUE(folders && *folders);
  const QJsonObject tree = (*folders)->items.toObject();
  EXPECT_EQ(texts_of(tree["deepstream"]), (QStringList{"entrance.log", "parking.log"}));

  QFile file(device_.root() + "/var/log/ai/deepstream/entrance.log");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  // Splitting a text that ends in a newline leaves an empty last element, which is not a line of
  // the log.
  if (lines.last().isEmpty()) lines.removeLast();
  // With three lines or fewer, the case that asks for the last three could not be told from the
  // one that asks for the whole file.
  ASSERT_GT(lines.size(), 3);
  struct Case {
    std::optional<int> last;
    QStringList expected;
  };
  // With 10 lines, for instance, mid(7) keeps the lines with index 7, 8 and 9.
  for (const Case& c : {Case{std::nullopt, lines}, Case{3, lines.mid(lines.size() - 3)}}) {
    const auto got = run<Items>(
        [&](auto cb) { api_.get_ai_logfile(cb, dev1_, "deepstream/entrance.log", c.last); });
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(texts_of((*got)->items), c.expected) << c.last.value_or(-1);
  }
  const QList<QJsonObject> requests =
      device_.requests("/api/system/logs/deepstream/entrance.log", 2);
  ASSERT_EQ(requests.size(), 2);
  // Without a limit the parameter is left out altogether. The requests come in the order of the
  // cases above, so the first is the unlimited one.
  EXPECT_FALSE(requests[0]["query"].toObject().contains("last"));
  EXPECT_EQ(requests[1]["query"]["last"].toString(), "3");
}

TEST_F(GuestOperationsTest, TamperingStatesImagesAndBackgrounds) {
  using Value = std::optional<QJsonValue>;
  const auto exists = run<RecordFlag>([&](auto cb) { api_.check_tampering_exists(cb, dev1_); });
  ASSERT_TRUE(exists);
  EXPECT_TRUE(exists->flag);
  EXPECT_EQ(exists->record, dev1_);

  const auto states = run<Value>([&](auto cb) { api_.get_tampering_states(cb, dev1_); });
  ASSERT_TRUE(states && *states);
  EXPECT_EQ((**states)["cameras"]["storage1"]["stream2"]["state"].toString(), "TAMPERING");

  const auto history = run<Value>(
      [&](auto cb) { api_.get_tampering_state_history(cb, dev1_, "storage1", "stream1"); });
  ASSERT_TRUE(history && *history);
  QStringList images;
  // Each history entry has its own array of image paths, and appending list to list flattens them
  // into one.
  for (const QJsonValue& entry : (*history)->toArray()) images << texts_of(entry["images"]);
  // The first two paths are used below for the single download, the comparison with the disk and
  // the batch.
  ASSERT_GE(images.size(), 2);

  const auto image =
      run<InMemoryFile>([&](auto cb) { api_.get_tampering_img(cb, dev1_, images[0]); });
  ASSERT_TRUE(image && *image);
  QFile on_disk(device_.root() + "/var/lib/ai/tampering/" + images[0]);
  ASSERT_TRUE(on_disk.open(QIODevice::ReadOnly));
  EXPECT_EQ((*image)->pos(), 0);
  EXPECT_EQ((*image)->thread(), QThread::currentThread()) << "handed over to the receiver";
  EXPECT_EQ((*image)->readAll(), on_disk.readAll());
  // A path that gives no picture (404 document) gives none.
  const auto missing =
      run<InMemoryFile>([&](auto cb) { api_.get_tampering_img(cb, dev1_, "cameras/none.jpg"); });
  ASSERT_TRUE(missing);
  // The callback was called, but with an empty file handle.
  EXPECT_FALSE(*missing);

  const QStringList batch = {images[0], "cameras/storage1/stream1/images/missing.jpg", images[1]};
  const auto batched = run<QMap<QString, InMemoryFile>>(
      [&](auto cb) { api_.get_tampering_images(cb, dev1_, batch); });
  ASSERT_TRUE(batched);
  // A path that was refused has no key in the map, not even one with an empty file. QMap returns
  // its keys sorted, so this also expects the first two history paths to be different and in
  // ascending order.
  EXPECT_EQ(batched->keys(), (QStringList{images[0], images[1]}));
  // The texts were not cleared in this test, so the count also shows that the successful requests
  // before this point reported no status.
  EXPECT_EQ(texts_.filter(" Http status ").size(), 2) << "one refusal each: single and batched";

  // Add a background, see it listed, delete it, then delete it again.
  on_disk.seek(0);
  // The comparison with the downloaded image left the file at its end, so without the seek above
  // this would read nothing.
  const QByteArray jpeg = on_disk.readAll();
  // The operation gets a pointer to this local buffer, which has to outlive the upload. It does,
  // because run waits for the job to stop.
  QBuffer given;
  given.setData(jpeg);
  given.open(QIODevice::ReadOnly);
  given.seek(given.size());  // the operation rewinds it
  const auto added = run<int>([&](auto cb) {
    api_.tampering_add_background(cb, dev1_, "storage1", "stream1", &given, "Snap.JPG", 5);
  });
  EXPECT_EQ(added, 200);
  const QList<QJsonObject> uploads =
      device_.requests("/tamp/tampering/storage1/stream1/background_add/", 1);
  ASSERT_EQ(uploads.size(), 1);
  const QJsonObject part = uploads[0]["uploads"][0].toObject();
  EXPECT_EQ(part["field"].toString(), "img");
  EXPECT_EQ(part["content_type"].toString(), "image/jpeg");
  // The buffer was handed over positioned at its end, so the full size arrives only if it was
  // rewound before sending.
  EXPECT_EQ(part["size"].toInteger(), jpeg.size());
  const QString background = part["filename"].toString();
  // The stored name is a random UUID, with 4 as its version digit and 8, 9, a or b as its variant
  // digit, followed by the suffix of the given file name in its original case.
  const QRegularExpression uuid4(
      "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.JPG$");
  EXPECT_TRUE(uuid4.match(background).hasMatch()) << background.toStdString();
  // The generated name and the number passed as the last argument, here 5, both go into the path.
  EXPECT_EQ(uploads[0]["path"].toString(),
            "/tamp/tampering/storage1/stream1/background_add/" + background + "/5");

  const auto listed = run<Value>(
      [&](auto cb) { api_.get_tampering_list_backgrounds(cb, dev1_, "storage1", "stream1"); });
  ASSERT_TRUE(listed && *listed);
  EXPECT_TRUE((*listed)->toObject().contains(background));

  using Status = std::optional<QString>;
  const auto deleted = run<Status>([&](auto cb) {
    api_.tampering_delete_background(cb, dev1_, "storage1", "stream1", background);
  });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, Status("OK"));
  const auto again = run<Status>([&](auto cb) {
    api_.tampering_delete_background(cb, dev1_, "storage1", "stream1", background);
  });
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, std::nullopt) << "unknown background: refused";
}

// The export answer of the store itself, converted here independently:
// series key -> points [end, value, start].
SeriesMap expected_export(const QByteArray& body) {
  // The export has one JSON object per line, each with a metric's labels and two parallel arrays
  // of values and millisecond timestamps. This conversion shares series_key with the code under
  // test but parses the lines on its own.
  SeriesMap map;
  for (const QByteArray& line : body.split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const LabelSet set = object["metric"].toObject();
    const QString name = set["__name__"].toString();
    // A point covers a window that ends at its timestamp. With a timestamp of 1700000010000 the
    // start is 1700000000000 for the 10-second maximum and 1700000005000 for other metrics.
    const qint64 window = name == "detection.objects_on_scene.max10s_val" ? 10000 : 5000;
    Series series{set, {}};
    const QJsonArray values = object["values"].toArray();
    const QJsonArray times = object["timestamps"].toArray();
    for (qsizetype i = 0; i < values.size(); ++i)
      series.v.append(
          {times[i].toInteger(), values[i].toDouble(), times[i].toInteger() - window, {}});
    map.insert(series_key(set), series);
  }
  return map;
}

// Collecting the lines in a set makes the comparison independent of the order in which the store
// writes its series.
QSet<QByteArray> lines_of(const QByteArray& body) {
  QSet<QByteArray> lines;
  for (const QByteArray& line : body.split('\n'))
    if (!line.isEmpty()) lines.insert(line);
  return lines;
}

TEST_F(GuestOperationsTest, MetricsFromTheStoreBecomeSeriesMaps) {
  const auto names =
      run<std::optional<QStringList>>([&](auto cb) { api_.vm_get_all_metrics(cb, dev1_); });
  ASSERT_TRUE(names && *names);
  EXPECT_EQ((*names)->size(), 11);
  EXPECT_TRUE((*names)->contains("detection.objects_on_scene.max10s_val"));

  const auto found = run<QueryFilter>([&](auto cb) {
    api_.vm_get_all_series_names(cb, dev1_, {"pipeline", "entrance"}, **names);
  });
  ASSERT_TRUE(found);
  QueryFilter filter = *found;
  EXPECT_EQ(filter.all_keys().value("pipeline"), QSet<QString>{"entrance"});
  EXPECT_EQ(filter.all_keys().value("source"), (QSet<QString>{"stream1", "stream2"}));
  EXPECT_EQ(filter.preserved_initial_filter(), (QMap<QString, QString>{{"pipeline", "entrance"}}));
  EXPECT_FALSE(filter.select_all());
  EXPECT_EQ(filter.all_metrics().size(), 11);
  // The filter lists all the metrics found but arrives with a preselection: this one is off while
  // the next one is on.
  EXPECT_FALSE(filter.is_metric_selected("pipeline.fps_val"));
  EXPECT_TRUE(filter.is_metric_selected("detection.objects_on_scene.max10s_val"));
  const QJsonObject series_request = device_.requests("/events/api/v1/series", 1).value(0);
  const qint64 year_ago = QDateTime::currentDateTime().addMonths(-12).toSecsSinceEpoch();
  // The search reaches back twelve months. The tolerance of 60 seconds covers the time between
  // sending the request and computing the expected value here.
  EXPECT_NEAR(series_request["query"]["start"].toString().toLongLong(), year_ago, 60);
  // This narrows the selection before the selectors are read, so the direct query to the store and
  // the operations below ask for the same series.
  filter.select_key("class_name", "person");

  const qint64 to = QDateTime::currentSecsSinceEpoch();
  const qint64 from = to - 3600;
  const QVariantMap fields = {{"start", from}, {"end", to}, {"match[]", filter.selectors()}};
  const ApiResponse direct = store_.get("/api/v1/export", fields);
  ASSERT_EQ(direct.status, 200);
  const SeriesMap expected = expected_export(direct.body);
  // Comparing two nearly empty maps would prove little, so a minimum number of series is required
  // first.
  ASSERT_GT(expected.size(), 5);

  const auto exported = run<MetricsResult>(
      [&](auto cb) { api_.vm_export_filtered(cb, dev1_, from, to, 1234567, filter); });
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->from, from);
  EXPECT_EQ(exported->to, to);
  // The selected time is not part of the query. It is handed back unchanged with the result, so a
  // recognisable number is enough.
  EXPECT_EQ(exported->selected, 1234567);
  EXPECT_EQ(exported->filter, filter);
  EXPECT_EQ(exported->series.size(), expected.size());
  EXPECT_TRUE(exported->series == expected);
  for (const Series& series : exported->series) {
    EXPECT_EQ(series.m["pipeline"].toString(), "entrance");
    // Not every metric carries this label. Series without it stay in the result, but those that
    // have it must match the selection.
    if (series.m.contains("class_name")) {
      EXPECT_EQ(series.m["class_name"].toString(), "person");
    }
    // An hour at one point a minute gives about 60 points, and the lower bound leaves room at the
    // edges.
    EXPECT_GE(series.v.size(), 50);  // a point a minute
  }

  const auto raw =
      run<RawExportResult>([&](auto cb) { api_.vm_export_raw(cb, dev1_, from, to, filter); });
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->from, from);
  EXPECT_EQ(raw->filter, filter);
  EXPECT_EQ(lines_of(raw->text), lines_of(direct.body));

  // An hour of aggregates: a 30 s step.
  const auto ranged = run<MetricsResult>(
      [&](auto cb) { api_.vm_query_range_filtered(cb, dev1_, from, to, -1, filter); });
  ASSERT_TRUE(ranged);
  const QJsonObject range_request = device_.requests("/events/api/v1/query_range", 1).value(0);
  EXPECT_EQ(range_request["query"]["step"].toString(), "30s");
  EXPECT_EQ(range_request["query"]["query"].toString(), filter.query_filter());
  const ApiResponse direct_range =
      store_.get("/api/v1/query_range",
                 {{"start", from}, {"end", to}, {"step", "30s"}, {"query", filter.query_filter()}});
  const QJsonArray result = QJsonDocument::fromJson(direct_range.body)["data"]["result"].toArray();
  ASSERT_EQ(ranged->series.size(), result.size());
  for (const QJsonValue& entry : result) {
    // Looking series up by key avoids relying on their order. Together with the equal sizes
    // checked above, this shows that both sides hold the same series.
    const auto series = ranged->series.constFind(series_key(entry["metric"].toObject()));
    ASSERT_NE(series, ranged->series.cend());
    const QJsonArray values = entry["values"].toArray();
    ASSERT_EQ(series->v.size(), values.size());
    // 3600 seconds in steps of 30 give about 120 points, so a nearly empty series would fail here.
    ASSERT_GT(values.size(), 100);
    for (qsizetype i = 0; i < values.size(); ++i) {
      // Range answers give times in seconds and values as text, unlike the export. A value "2.5"
      // at 1700000000 becomes a point that ends at 1700000000000, starts one step earlier at
      // 1699999970000 and keeps the text beside the number.
      const qint64 t = values[i][0].toInteger();
      EXPECT_EQ(series->v[i], (SeriesPoint{t * 1000, values[i][1].toString().toDouble(),
                                           (t - 30) * 1000, values[i][1].toString()}));
    }
  }

  // Without a filter nothing is asked.
  const qsizetype asked = device_.requests("/events/").size();
  const auto none_export = run<MetricsResult>(
      [&](auto cb) { api_.vm_export_filtered(cb, dev1_, from, to, -1, std::nullopt); });
  const auto none_range = run<MetricsResult>(
      [&](auto cb) { api_.vm_query_range_filtered(cb, dev1_, from, to, -1, std::nullopt); });
  const auto none_raw =
      run<RawExportResult>([&](auto cb) { api_.vm_export_raw(cb, dev1_, from, to, std::nullopt); });
  ASSERT_TRUE(none_export && none_range && none_raw);
  EXPECT_TRUE(none_export->series.isEmpty());
  EXPECT_FALSE(none_export->filter);
  EXPECT_TRUE(none_range->series.isEmpty());
  EXPECT_TRUE(none_raw->text.isEmpty());
  EXPECT_EQ(device_.requests("/events/").size(), asked);
}

// Series whose labels and values the export has to carry over exactly, as the
// store itself writes them out again (escapes, raw UTF-8, a huge value as a
// 301-digit integer, a line long enough to be read in place).
TEST_F(GuestOperationsTest, AwkwardSeriesArriveAsTheyWereStored) {
  // The literal is split after the last byte of the umlaut because a hex escape takes in every hex
  // digit that follows, and the "d" of the next piece is one.
  const QString awkward = QString::fromUtf8(
      "quote \" backslash \\ tab \t slash / S\xC3\xBC"
      "d \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80");
  const qint64 now_ms = QDateTime::currentSecsSinceEpoch() * 1000;
  // Builds one import line in the store's export format, with a point each second starting ten
  // minutes ago. The longest series has 500 points and so ends 101 seconds before now, well inside
  // the exported hour.
  auto line = [&](const QString& lbl, const QList<double>& values) {
    QJsonArray times;
    for (qsizetype i = 0; i < values.size(); ++i) times.append(now_ms - 600000 + i * 1000);
    QJsonArray numbers;
    for (const double value : values) numbers.append(value);
    const QJsonObject object{
        {"metric",
         QJsonObject{{"__name__", "test.edge_val"}, {"pipeline", "entrance"}, {"lbl", lbl}}},
        {"values", numbers},
        {"timestamps", times}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
  };
  QList<double> many;
  // Mixes zeros, negative numbers and quarters: index 1 gives -39.75, index 7 gives 0 and index
  // 499 gives 84.75.
  for (int i = 0; i < 500; ++i) many.append(i % 7 == 0 ? 0.0 : i * 0.25 - 40);
  const QByteArray import = line(awkward, {0, 1, 2.5, -7.25, 123456.789, 1e-5}) +
                            line("huge", {1.5e300}) + line("many", many);
  const AuthenticatedConn store("127.0.0.1", QUrl(store_.url()).port(), 1);
  ASSERT_EQ(store.post_request("/api/v1/import", import).status, 204);
  // Freshly imported samples are not searchable at once. The flush makes them visible to the
  // queries below.
  store.get_request("/internal/force_flush");

  const QueryFilter filter({{{"__name__", "test.edge_val"}, {"pipeline", "entrance"}}}, false);
  const qint64 to = now_ms / 1000 + 1;
  const qint64 from = to - 3600;
  const auto exported = run<MetricsResult>(
      [&](auto cb) { api_.vm_export_filtered(cb, dev1_, from, to, -1, filter); });
  ASSERT_TRUE(exported);
  const ApiResponse direct =
      store_.get("/api/v1/export", {{"start", from}, {"end", to}, {"match[]", filter.selectors()}});
  ASSERT_EQ(direct.status, 200);
  EXPECT_TRUE(exported->series == expected_export(direct.body));
  ASSERT_EQ(exported->series.size(), 3) << direct.body.constData();

  // The comparison above uses the store's own output as reference. This one goes back to the
  // numbers that were imported, so a mistake made by both conversions would still be noticed.
  struct Expected {
    QString lbl;
    QList<double> values;
  };
  for (const Expected& e : {Expected{awkward, {0, 1, 2.5, -7.25, 123456.789, 1e-5}},
                            Expected{"huge", {1.5e300}}, Expected{"many", many}}) {
    SCOPED_TRACE(e.lbl.toStdString());
    const LabelSet labels{{"__name__", "test.edge_val"}, {"pipeline", "entrance"}, {"lbl", e.lbl}};
    const auto series = exported->series.constFind(series_key(labels));
    ASSERT_NE(series, exported->series.cend());
    EXPECT_EQ(series->m, labels);
    ASSERT_EQ(series->v.size(), e.values.size());
    for (qsizetype i = 0; i < e.values.size(); ++i) {
      const qint64 time = now_ms - 600000 + i * 1000;
      EXPECT_EQ(series->v[i], (SeriesPoint{time, e.values[i], time - 5000, {}})) << i;
    }
  }
}

TEST_F(GuestOperationsTest, ProviderChoosesTheQueryAndTheListing) {
  struct Case {
    qint64 span;
    bool read_only;
    const char* label;
  };
  // Six hours, 21600 seconds, is the limit: one second less still asks for precise samples, while
  // from the limit on aggregates are queried. A read-only request takes aggregates even for ten
  // minutes.
  const Case cases[] = {
      {21599, false, "Get point data precise filtered"},
      {21600, false, "Get point data filtered"},
      {600, true, "Get point data filtered"},
  };
  // The name of the pipeline is stored under "stream", and "type" tells which of the two kinds the
  // name belongs to.
  QJsonObject source = dev1_;
  source.insert("type", "pipeline");
  source.insert("stream", "entrance");
  VmAsyncDataProvider provider(source, [this] { return &api_; });
  const QueryFilter filter({{{"__name__", "pipeline.fps_val"}, {"pipeline", "entrance"}}}, true);
  const qint64 to = QDateTime::currentSecsSinceEpoch();
  for (const Case& c : cases) {
    // Clearing the texts first makes the count below cover this case alone.
    texts_.clear();
    const auto got = run<MetricsResult>(
        [&](auto cb) { provider.query_range_filtered(cb, to - c.span, to, filter, c.read_only); });
    ASSERT_TRUE(got) << c.span;
    EXPECT_EQ(got->selected, -1);
    EXPECT_FALSE(got->series.isEmpty()) << c.span;
    EXPECT_EQ(texts_.filter(QStringLiteral(" - %1 - request starting").arg(c.label)).size(), 1)
        << c.span << " " << texts_.join("").toStdString();
  }
  // A whole day is far beyond the six-hour limit, yet asking for precise data explicitly is not
  // switched to aggregates.
  const auto precise = run<MetricsResult>(
      [&](auto cb) { provider.query_precise_data_filtered(cb, to - 86400, to, 42, filter); });
  ASSERT_TRUE(precise);
  EXPECT_EQ(precise->selected, 42);
  EXPECT_TRUE(texts_.last().contains(" - Get point data precise filtered - "));

  const QDateTime end = QDateTime::currentDateTime();
  struct ListingCase {
    const char* type;
    const char* stream;
    const char* path;
  };
  // The type of the record decides which listing is asked, and the name under "stream" completes
  // the path.
  for (const ListingCase& c : {ListingCase{"pipeline", "parking", "/api/media/pipelines/parking"},
                               ListingCase{"stream", "stream2", "/api/media/streams/stream2"}}) {
    QJsonObject record = dev1_;
    record.insert("type", c.type);
    record.insert("stream", c.stream);
    VmAsyncDataProvider listing(record, [this] { return &api_; });
    const auto segments = run<std::optional<SegmentsResult>>(
        [&](auto cb) { listing.get_streams_segments(cb, end.addSecs(-1800), end); });
    ASSERT_TRUE(segments && *segments) << c.type;
    EXPECT_FALSE((*segments)->items.isEmpty()) << c.type;
    EXPECT_EQ(device_.requests(c.path, 1).size(), 1) << c.type;
  }

  // Without a main window nothing happens.
  VmAsyncDataProvider orphan(source, [] { return nullptr; });
  // run cannot be used here: no job is started, so no stop would ever be counted and the wait
  // would last until its timeout.
  const int started = starts_;
  orphan.get_all_metrics([](std::optional<QStringList>) { ADD_FAILURE(); });
  orphan.query_range_filtered([](MetricsResult) { ADD_FAILURE(); }, to - 60, to, filter);
  EXPECT_EQ(starts_, started);
}

TEST_F(GuestOperationsTest, FailuresGiveTheDocumentedResults) {
  const QJsonObject absent = device_record("dev9");
  // Not connected, for the operations that need their device: the job fails.
  struct ErrorCase {
    const char* label;
    // The operations have callbacks of different types, so each case wraps its own and passes on
    // just the fact that it was called. The inner lambdas copy "called" because the job is still
    // running after start has returned.
    std::function<void(std::function<void()>)> start;
  };
  const ErrorCase failing[] = {
      {"List media", [&](auto called) { api_.list_media([=](auto) { called(); }, absent); }},
      {"List pipelines",
       [&](auto called) { api_.list_pipelines([=](auto) { called(); }, absent); }},
      {"Get all metrics",
       [&](auto called) { api_.vm_get_all_metrics([=](auto) { called(); }, absent); }},
      {"Get ai logfiles",
       [&](auto called) { api_.get_ai_logfiles([=](auto) { called(); }, absent); }},
      {"Check if tampering exists",
       [&](auto called) { api_.check_tampering_exists([=](auto) { called(); }, absent); }},
      {"Get tampering images batched",
       [&](auto called) { api_.get_tampering_images([=](auto) { called(); }, absent, {"a"}); }},
      {"Tampering add background",
       [&](auto called) {
         api_.tampering_add_background([=](auto) { called(); }, absent, "s", "c", QByteArray("x"),
                                       "a.png", 1);
       }},
  };
  for (const ErrorCase& c : failing) {
    texts_.clear();
    bool called = false;
    const int before = stops_;
    c.start([&called] { called = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stops_ > before; }, 10000)) << c.label;
    EXPECT_FALSE(called) << c.label;
    // The filters are chained, so a single text has to contain both the operation's label and the
    // reason.
    EXPECT_EQ(texts_.filter(QStringLiteral(" - %1 - ").arg(c.label))
                  .filter("Device dev9 is not connected")
                  .size(),
              1)
        << c.label << texts_.join("").toStdString();
  }
  // ... and the displays' operations answer empty.
  const QDateTime now = QDateTime::currentDateTime();
  // These operations do call back when the device is not connected, with an empty result, so the
  // caller can tell that the request has ended.
  const auto segments = run<std::optional<SegmentsResult>>(
      [&](auto cb) { api_.list_streams_segments(cb, absent, "stream1", now.addSecs(-60), now); });
  ASSERT_TRUE(segments);
  EXPECT_FALSE(*segments);
  EXPECT_EQ(run<QString>([&](auto cb) { api_.pipeline_status(cb, absent, "entrance"); }),
            QString("status not retrieved"));
  EXPECT_EQ(run<QueryFilter>([&](auto cb) {
              api_.vm_get_all_series_names(cb, absent, {"pipeline", "entrance"}, {"alert_val"});
            }),
            QueryFilter());
  const QueryFilter filter({{{"__name__", "alert_val"}, {"pipeline", "entrance"}}}, true);
  const auto empty = run<MetricsResult>(
      [&](auto cb) { api_.vm_query_range_filtered(cb, absent, 100, 4000, 7, filter); });
  ASSERT_TRUE(empty);
  // The empty result still carries the range, selection and filter of its request.
  EXPECT_EQ(empty->from, 100);
  EXPECT_EQ(empty->selected, 7);
  EXPECT_EQ(empty->filter, filter);
  EXPECT_TRUE(empty->series.isEmpty());

  // Refusals: the device answers 500 with an error document.
  device_.set_faults(R"({"guest": {"status": 500}})");
  const qint64 to = QDateTime::currentSecsSinceEpoch();
  texts_.clear();
  const auto refused =
      run<std::optional<RecordItems>>([&](auto cb) { api_.list_media(cb, dev1_); });
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  // A refusal by the device gives a different text from a device that is not connected, which gave
  // "status not retrieved" above.
  EXPECT_EQ(run<QString>([&](auto cb) { api_.pipeline_status(cb, dev1_, "entrance"); }),
            QString("api error"));
  EXPECT_EQ(run<RecordFlag>([&](auto cb) { api_.check_tampering_exists(cb, dev1_); })->flag, false);
  EXPECT_TRUE(run<MetricsResult>([&](auto cb) {
                api_.vm_export_filtered(cb, dev1_, to - 600, to, -1, filter);
              })->series.isEmpty());
  EXPECT_EQ(run<int>([&](auto cb) {
              api_.tampering_add_background(cb, dev1_, "storage1", "stream1", QByteArray("x"),
                                            "a.png", 1);
            }),
            500);
  // The four are the media list, the pipeline status, the tampering check and the export. The
  // upload was refused too, but its 500 goes to the callback and not to the log window.
  EXPECT_EQ(texts_.filter(" Http status ").size(), 4) << "the upload's status is the caller's";
  EXPECT_EQ(run<QueryFilter>([&](auto cb) {
              api_.vm_get_all_series_names(cb, dev1_, {"pipeline", "entrance"}, {"alert_val"});
            }),
            QueryFilter());
  const auto refused_segments = run<std::optional<SegmentsResult>>(
      [&](auto cb) { api_.list_pipeline_segments(cb, dev1_, "entrance", now.addSecs(-600), now); });
  ASSERT_TRUE(refused_segments);
  EXPECT_FALSE(*refused_segments);

  // A page that is not JSON: tampering is absent, the export fails quietly.
  device_.set_faults(R"({"guest": {"garbage": true}})");
  // Here it is the content that fails: the body cannot be parsed, which counts as no tampering.
  EXPECT_EQ(run<RecordFlag>([&](auto cb) { api_.check_tampering_exists(cb, dev1_); })->flag, false);
  EXPECT_TRUE(run<MetricsResult>([&](auto cb) {
                api_.vm_export_filtered(cb, dev1_, to - 600, to, -1, filter);
              })->series.isEmpty());
  EXPECT_EQ(run<RecordFlag>([&](auto cb) { api_.check_tampering_exists(cb, dev1_); })->flag, false);
  device_.set_faults("{}");
  // Reading the log shuts it down, so this comes after the last operation. One match is expected:
  // the export that received garbage fails on its first line, while the export refused with 500
  // does not log this message.
  const QString log = app_log();
  EXPECT_EQ(log.count(QRegularExpression(
                "Device dev1: exporting the samples of \\d+\\.\\.\\d+ failed: Export line 1")),
            1)
      << log.toStdString();
}

TEST(LocalIsoText, GivesTheLocalTimeWithItsOffset) {
  struct Case {
    const char* zone;
    const char* text;
  };
  // In POSIX zone texts the sign is the opposite of the ISO offset: IST-5:30 lies east of UTC, so
  // 12:00 UTC becomes 17:30+05:30, and EST5 lies west, giving 07:00-05:00. The zones with half and
  // quarter hours check the minutes of the offset.
  const Case cases[] = {{"UTC0", "2024-05-01T12:00:00+00:00"},
                        {"IST-5:30", "2024-05-01T17:30:00+05:30"},
                        {"EST5", "2024-05-01T07:00:00-05:00"},
                        {"NPT-5:45", "2024-05-01T17:45:00+05:45"}};
  const QByteArray saved = qgetenv("TZ");
  const QDateTime instant = QDateTime::fromString("2024-05-01T12:00:00Z", Qt::ISODate);
  for (const Case& c : cases) {
    qputenv("TZ", c.zone);
    // The C library has to be told to read TZ again after a change.
    tzset();
    EXPECT_EQ(ApiAsyncComunicator::local_iso_text(instant), QString(c.text)) << c.zone;
    // Parsing the text must give back the same instant, whichever zone it was written in.
    EXPECT_EQ(QDateTime::fromString(ApiAsyncComunicator::local_iso_text(instant), Qt::ISODate),
              instant)
        << c.zone;
  }
  // qgetenv returns a null array for a variable that was not set, and then the variable is removed
  // again. The zone belongs to the whole process, so later tests would otherwise run in the last
  // zone of the table.
  if (saved.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", saved);
  tzset();
}

TEST(BackgroundNames, ContentTypeAndNameFollowTheGivenFileName) {
  struct Case {
    const char* file;
    const char* type;
    const char* suffix;
  };
  // The type ignores the case of the suffix, while the name keeps it as given. Only the part after
  // the last dot counts, so x.png.gz is not a picture, and a name without a dot gets no suffix.
  const Case cases[] = {{"Snap.JPG", "image/jpeg", ".JPG"}, {"a.jpeg", "image/jpeg", ".jpeg"},
                        {"b.PNG", "image/png", ".PNG"},     {"notes.txt", "text/plain", ".txt"},
                        {"noext", "text/plain", ""},        {"x.png.gz", "text/plain", ".gz"}};
  QSet<QString> names;
  for (const Case& c : cases) {
    EXPECT_EQ(ApiAsyncComunicator::background_content_type(c.file), QByteArray(c.type)) << c.file;
    const QString name = ApiAsyncComunicator::new_background_name(c.file);
    // A UUID without braces has 36 characters, so Snap.JPG gives a name of 40.
    EXPECT_EQ(name.size(), 36 + qsizetype(strlen(c.suffix))) << c.file;
    EXPECT_TRUE(name.endsWith(c.suffix)) << c.file;
    EXPECT_EQ(QUuid(name.left(36)).version(), QUuid::Random) << c.file;
    names << name.left(36);
  }
  // A repeated UUID would collapse in the set and make it smaller than the table of cases.
  EXPECT_EQ(names.size(), qsizetype(std::size(cases))) << "a fresh name every time";
}

}  // namespace
}  // namespace corvexa::api
