/*
 * Drives a seeded simulated device over HTTP and checks both its answers and the files it leaves
 * behind. A table of GET requests covers plain answers and refusals on the guest, oper and admin
 * APIs, and the tests after it each follow one behaviour, such as uploads, injected faults,
 * services, recordings or users. The device is shared within a suite, so an uploaded file or a
 * stopped service stays that way for later tests unless the test undoes it, while the fixture
 * clears the faults.
 */
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <thread>

#include "devsim_fixture.h"

namespace {

// One GET request with the status and a piece of the body it must bring. The piece is searched for
// in the raw text, so in JSON rows it also fixes the spacing: "_status":"OK" has no space after
// the colon.
struct GetCase {
  const char* name;
  const char* api;
  const char* path;
  int status;
  const char* body_contains;
};

// In the traversal rows %2e%2e is an encoded "..", so the device has to check the path after
// decoding it. In the glob rows ** reaches files through several folders, while network.* stays
// within one. A path that exists on one API has to be a 404 on an API that does not serve it.
const GetCase kGetCases[] = {
    {"health", "guest", "/api", 200, "\"_status\":\"OK\""},
    {"oper_health", "oper", "/api", 200, "\"api\":\"oper\""},
    {"system_info", "guest", "/api/system/info/", 200, "\"serial-number\":\"SN-TEST-42\""},
    {"conf_get", "oper", "/api/conf/etc/ai/limits.ini", 200, "max_streams = 8"},
    {"conf_list_folder", "oper", "/api/conf/etc/ai/streams/list", 200, "etc/ai/streams/stream3"},
    {"conf_list_file", "oper", "/api/conf/etc/ai/limits.ini/list", 200, "\"etc/ai/limits.ini\""},
    {"glob_labels", "oper", "/api/conf/opt/ai/models/**/*.txt/list", 200,
     "opt/ai/models/detectors/people_vehicles/labels.txt"},
    {"glob_pipeline_ini", "admin", "/api/conf/etc/ai/deepstream_multi/**/*.ini/list", 200,
     "etc/ai/deepstream_multi/entrance/detectors/entrance_people.ini"},
    {"glob_one_star", "oper", "/api/conf/etc/ai/backend/network.*/list", 200,
     "etc/ai/backend/network.ini"},
    {"conf_missing", "oper", "/api/conf/etc/ai/missing.ini", 404, "\"_error\""},
    {"traversal_encoded", "oper", "/api/conf/%2e%2e/%2e%2e/etc/passwd", 403, "outside"},
    {"traversal_list", "oper", "/api/conf/etc/%2e%2e/%2e%2e/etc/list", 403, "outside"},
    {"conf_not_on_guest", "guest", "/api/conf/etc/ai/limits.ini", 404, "\"_error\""},
    {"media_not_on_oper", "oper", "/api/media/", 404, "\"_error\""},
    {"unknown_path", "guest", "/no/such/thing", 404, "No such path /no/such/thing"},
    {"users_per_role", "admin", "/api/users/admin", 200, "\"alias\":\"aiops\""},
    {"unknown_role", "admin", "/api/users/root", 404, "\"_error\""},
    {"media_list", "guest", "/api/media/", 200, "\"stream1\""},
    {"pipelines", "guest", "/api/pipelines/", 200, "\"pipeline\":\"entrance\""},
    {"service_active", "oper", "/api/services/ai-deepstream@parking/is-active", 200, "active"},
    {"service_unknown", "oper", "/api/services/nosuch/is-enabled", 404, "could not be found"},
    {"services_list", "admin", "/api/services/list", 200, "\"ai-deepstream@parking\""},
    {"tampering_exists", "guest", "/tamp/tampering/exists", 200, "\"_status\":\"OK\""},
    {"tampering_states", "guest", "/tamp/tampering/states", 200, "\"TAMPERING\""},
    {"grafana_without_key", "guest", "/grafana/", 401, "\"_error\""},
    {"log_folders", "guest", "/api/system/logs/", 200, "\"entrance.log\""},
    {"ufw", "admin", "/api/network/ufw", 200, "Status:"},
    // No camera anywhere here: the listing says so instead of making streams up.
    {"camera_unreachable", "oper", "/api/cams/10.0.0.5?passwd=wrong&user=op", 502,
     "cannot be reached"},
};

// Runs as a suite apart from the plain DevsimTest tests and so with a freshly seeded device. That
// is why limits.ini still holds its seeded value here although another test overwrites it.
class GetCaseTest : public DevsimTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetCaseTest, AnswersWithStatusAndDocument) {
  const GetCase& c = GetParam();
  auto result = client(c.api).Get(c.path);
  ASSERT_TRUE(result) << "no answer";
  EXPECT_EQ(result->status, c.status);
  EXPECT_NE(result->body.find(c.body_contains), std::string::npos) << result->body;
  // Refusals come in two forms, with "_error" or with "message", and either will do. A missing
  // _status reads as an empty string, which also counts as not OK.
  if (c.status != 200) {
    const QJsonObject doc = json(result).object();
    EXPECT_TRUE(doc.contains("_error") || doc.contains("message")) << result->body;
    EXPECT_NE(doc.value("_status").toString(), "OK");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GetCaseTest, ::testing::ValuesIn(kGetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevsimTest, PutReplacesAnExistingFileOnly) {
  auto oper = client("oper");
  auto replaced =
      oper.Put("/api/conf/etc/ai/limits.ini", config_part("[streams]\nmax_streams=2\n"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->status, 200);
  EXPECT_EQ(root_file("etc/ai/limits.ini"), "[streams]\nmax_streams=2\n");
  auto missing = oper.Put("/api/conf/etc/ai/absent.ini", config_part("x"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // root_file() returns an empty string for a file it cannot open, and the refused upload was not
  // empty, so this shows that nothing was created.
  EXPECT_TRUE(root_file("etc/ai/absent.ini").isEmpty());
}

TEST_F(DevsimTest, PostCreatesANewFileAndRefusesAnExistingOne) {
  auto oper = client("oper");
  auto created =
      oper.Post("/api/conf/etc/ai/streams/stream9", config_part("[DEFAULT]\nenable=0\n"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 200);
  EXPECT_EQ(root_file("etc/ai/streams/stream9"), "[DEFAULT]\nenable=0\n");
  auto again = oper.Post("/api/conf/etc/ai/streams/stream9", config_part("other"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 409);
  // The second upload had other content, so the unchanged text shows that the refusal came before
  // any write.
  EXPECT_EQ(root_file("etc/ai/streams/stream9"), "[DEFAULT]\nenable=0\n");
}

// The calls depend on their order: the file has to exist for the first DELETE to answer 200, and
// the GET and the second DELETE then both find it gone.
TEST_F(DevsimTest, DeleteRemovesAFileOnce) {
  auto oper = client("oper");
  ASSERT_EQ(oper.Post("/api/conf/etc/ai/tmp/gone.txt", config_part("bye"))->status, 200);
  EXPECT_EQ(oper.Delete("/api/conf/etc/ai/tmp/gone.txt")->status, 200);
  EXPECT_EQ(oper.Get("/api/conf/etc/ai/tmp/gone.txt")->status, 404);
  EXPECT_EQ(oper.Delete("/api/conf/etc/ai/tmp/gone.txt")->status, 404);
}

TEST_F(DevsimTest, UploadWithoutThePartIsRefused) {
  // A well-formed upload whose part is named "file", where config_part() would name it
  // "config_file".
  httplib::MultipartFormDataItems wrong{{"file", "abc", "a.txt", "text/plain"}};
  auto result = client("oper").Post("/api/conf/etc/ai/wrong.txt", wrong);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 400);
}

TEST_F(DevsimTest, MalformedMultipartIsABadRequest) {
  // The body breaks off without the closing --xyz-- delimiter. The target file exists, so a 400
  // cannot be mistaken for the answer to a missing path.
  const std::string body =
      "--xyz\r\nContent-Disposition: form-data; name=\"config_file\"\r\n\r\nab";
  auto result =
      client("oper").Put("/api/conf/etc/ai/limits.ini", body, "multipart/form-data; boundary=xyz");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 400);
  EXPECT_TRUE(json(result).object().contains("_error")) << result->body;
}

TEST_F(DevsimTest, UploadIsRecordedInTheRequestLog) {
  const std::string content(1234, 'k');
  ASSERT_EQ(client("oper").Post("/api/conf/etc/ai/logged.bin", config_part(content))->status, 200);
  // The server writes the line right after sending the answer.
  QList<QJsonObject> lines;
  // rend() stands for "not found yet". Each pass replaces the list and then sets the iterator
  // anew, so it is only ever compared with the end of the list it belongs to.
  auto line = lines.rend();
  // Up to 50 tries 20 ms apart, so about one second for the line to appear.
  for (int tries = 0; tries < 50 && line == lines.rend(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = request_log();
    // Searches from the end, so the newest matching request is found first.
    line = std::find_if(lines.rbegin(), lines.rend(), [](const QJsonObject& l) {
      return l.value("path").toString() == "/api/conf/etc/ai/logged.bin";
    });
  }
  ASSERT_NE(line, lines.rend());
  EXPECT_EQ(line->value("api").toString(), "oper");
  EXPECT_EQ(line->value("method").toString(), "POST");
  EXPECT_EQ(line->value("status").toInt(), 200);
  EXPECT_TRUE(line->value("content_type").toString().startsWith("multipart/form-data"));
  const QJsonObject upload = line->value("uploads").toArray().at(0).toObject();
  EXPECT_EQ(upload.value("field").toString(), "config_file");
  EXPECT_EQ(upload.value("filename").toString(), "upload.ini");
  EXPECT_EQ(upload.value("size").toInt(), 1234);
}

TEST_F(DevsimTest, StatusFaultHitsOnlyItsApi) {
  // Faults are keyed by the API's name, so the oper API has to go on answering 200 meanwhile. The
  // device picks up a changed file while running: after the reset below, the next guest request
  // succeeds.
  set_faults(R"({"guest": {"status": 500}})");
  auto guest = client("guest").Get("/api");
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->status, 500);
  EXPECT_TRUE(json(guest).object().contains("_error"));
  EXPECT_EQ(client("oper").Get("/api")->status, 200);
  set_faults("{}");
  EXPECT_EQ(client("guest").Get("/api")->status, 200);
}

TEST_F(DevsimTest, DelayFaultSlowsTheAnswer) {
  set_faults(R"({"admin": {"delay_ms": 700}})");
  QElapsedTimer timer;
  timer.start();
  auto result = client("admin").Get("/api");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // Only a lower limit, because a busy machine may add any amount to the delay. The client's 10
  // second read timeout leaves ample room for it.
  EXPECT_GE(timer.elapsed(), 700);
}

TEST_F(DevsimTest, GarbageFaultSendsABodyThatIsNotJson) {
  set_faults(R"({"oper": {"garbage": true}})");
  auto result = client("oper").Get("/api/conf/etc/ai/limits.ini");
  ASSERT_TRUE(result);
  QJsonParseError error;
  QJsonDocument::fromJson(QByteArray::fromStdString(result->body), &error);
  EXPECT_NE(error.error, QJsonParseError::NoError);
}

// Only the second upload fails: a.ini gets 200, b.ini 500 and c.ini 200 again. In a full run
// earlier tests have uploaded files already, so for this to pass the count must not include
// uploads made before the fault was set.
TEST_F(DevsimTest, UploadFailAtRefusesTheCountedUpload) {
  set_faults(R"({"upload_fail_at": 2})");
  auto oper = client("oper");
  EXPECT_EQ(oper.Post("/api/conf/etc/ai/batch/a.ini", config_part("a"))->status, 200);
  EXPECT_EQ(oper.Post("/api/conf/etc/ai/batch/b.ini", config_part("b"))->status, 500);
  EXPECT_EQ(oper.Post("/api/conf/etc/ai/batch/c.ini", config_part("c"))->status, 200);
  EXPECT_TRUE(root_file("etc/ai/batch/b.ini").isEmpty());
}

TEST_F(DevsimTest, ActionOutputBecomesReadyLater) {
  auto oper = client("oper");
  auto action = oper.Post("/api/services/ai-deepstream@entrance/restart", "", "text/plain");
  ASSERT_TRUE(action);
  ASSERT_EQ(action->status, 200);
  // The answer carries no output yet, only an ID under which it can be fetched later.
  const QString id = json(action).object().value("_items").toString();
  ASSERT_FALSE(id.isEmpty());
  const std::string path = "/api/services/output/" + id.toStdString();
  EXPECT_NE(json(oper.Get(path)).object().value("_status").toString(), "OK");
  // The first request came too early and must not be OK. The output has to be ready once these 1.1
  // seconds have passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const QJsonObject ready = json(oper.Get(path)).object();
  EXPECT_EQ(ready.value("_status").toString(), "OK");
  EXPECT_EQ(ready.value("_items").toObject().value("cmd").toString(),
            "systemctl restart ai-deepstream@entrance");
}

TEST_F(DevsimTest, StoppingAPipelineServiceShowsInItsStatus) {
  auto oper = client("oper");
  ASSERT_EQ(oper.Post("/api/services/ai-deepstream@parking/stop", "", "text/plain")->status, 200);
  const QJsonArray items =
      json(client("guest").Get("/api/pipelines/")).object()["_items"].toArray();
  // Stays empty when the list has no parking pipeline, so the comparison below fails in that case
  // as well.
  QString status;
  for (const auto& item : items) {
    const QJsonObject pipeline = item.toObject();
    if (pipeline.value("pipeline") == "parking") status = pipeline.value("status").toString();
  }
  EXPECT_EQ(status, "stopped");
  // Looks for the longer word because "active" is also found inside "inactive".
  EXPECT_NE(oper.Get("/api/services/ai-deepstream@parking/is-active")->body.find("inactive"),
            std::string::npos);
  // Puts the service back for the tests that share this device.
  oper.Post("/api/services/ai-deepstream@parking/start", "", "text/plain");
}

TEST_F(DevsimTest, MediaListingCoversTheRangeInOrder) {
  const QDateTime now = QDateTime::currentDateTime();
  // ISO text made from local time carries no UTC offset, so the device has to read it in the same
  // time zone. It does here, since it runs inside the test's own process.
  const httplib::Params range{{"dt_from", now.addSecs(-3600).toString(Qt::ISODate).toStdString()},
                              {"dt_to", now.toString(Qt::ISODate).toStdString()}};
  auto guest = client("guest");
  auto result = guest.Get("/api/media/streams/stream1", range, {});
  ASSERT_TRUE(result);
  const QJsonArray items = json(result).object()["_items"].toArray();
  // One hour of ten-minute segments is 6; one more or less is allowed for segments that straddle
  // the ends of the range.
  ASSERT_GE(items.size(), 5);
  ASSERT_LE(items.size(), 7);
  for (qsizetype i = 1; i < items.size(); ++i) {
    const auto prev = QDateTime::fromString(items[i - 1]["from"].toString(), Qt::ISODate);
    const auto next = QDateTime::fromString(items[i]["from"].toString(), Qt::ISODate);
    EXPECT_LT(prev, next);
  }
  auto segment = guest.Get(items[0]["src"].toString().toStdString());
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->status, 200);
  EXPECT_EQ(segment->get_header_value("Content-Type"), "video/mp4");
  // An MP4 file opens with a box: four bytes of size, then its type, which is "ftyp" for the first
  // one.
  EXPECT_EQ(segment->body.substr(4, 4), "ftyp");
}

namespace {

// Seconds of video in an MP4, by ffprobe; negative when it cannot tell.
double duration_of(const std::string& mp4) {
  // ffprobe is given a file name, so the bytes go into a temporary file that is removed on return.
  QTemporaryFile file;
  if (!file.open()) return -1;
  file.write(mp4.data(), static_cast<qint64>(mp4.size()));
  // Writes are buffered in this process, and ffprobe would otherwise see a short or empty file.
  file.flush();
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                          file.fileName()});
  // Also false when ffprobe could not be started, so a machine without it gives -1 as well.
  if (!probe.waitForFinished(10'000)) return -1;
  bool ok = false;
  // The options make ffprobe print the bare number. Text that is not a number clears ok.
  const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
  return ok ? seconds : -1;
}

}  // namespace

TEST_F(DevsimTest, RecentSegmentsAreTheirOwnRecordingsAndOlderOnesTheSample) {
  const QDateTime now = QDateTime::currentDateTime();
  const httplib::Params range{
      {"dt_from", now.addSecs(-8 * 3600).toString(Qt::ISODate).toStdString()},
      {"dt_to", now.toString(Qt::ISODate).toStdString()}};
  auto guest = client("guest");
  const QJsonArray items =
      json(guest.Get("/api/media/pipelines/parking", range, {})).object()["_items"].toArray();
  // Eight hours hold 48 ten-minute segments, so 40 leaves a margin.
  ASSERT_GE(items.size(), 40);
  const qint64 sample = QFileInfo(dir_->filePath("root/data/rec/.sample.mp4")).size();
  ASSERT_GT(sample, 0);

  const auto old = guest.Get(items.first()["src"].toString().toStdString());
  ASSERT_TRUE(old);
  // The listing starts with the oldest segment, which is answered with the shared sample. Equal
  // size is taken as the sign of it, and a different size below as the sign of a recording of its
  // own.
  EXPECT_EQ(static_cast<qint64>(old->body.size()), sample) << "a segment of 8 hours ago";

  const std::string recent_path = items.last()["src"].toString().toStdString();
  const auto recent = guest.Get(recent_path);
  ASSERT_TRUE(recent);
  ASSERT_EQ(recent->status, 200);
  EXPECT_NE(static_cast<qint64>(recent->body.size()), sample);
  EXPECT_NEAR(duration_of(recent->body), 600, 0.5) << "as long as its listing says";
  // Rendered once and kept: the same file again, and the listing knows its size.
  const auto again = guest.Get(recent_path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, recent->body);
  const QJsonArray relisted =
      json(guest.Get("/api/media/pipelines/parking", range, {})).object()["_items"].toArray();
  EXPECT_EQ(relisted.last()["size"].toInteger(), static_cast<qint64>(recent->body.size()));
}

TEST_F(DevsimTest, LogFileAnswersItsLastLines) {
  // This answer is a bare JSON array, without the _items wrapper other listings have.
  const QJsonArray lines =
      json(client("guest").Get("/api/system/logs/deepstream/entrance.log?last=3")).array();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[2].toString().contains("entrance: perf fps="));
}

TEST_F(DevsimTest, AlertsPullAnswersOnlyNewerRecordsWithDownloadableAttachments) {
  auto guest = client("guest");
  const QJsonArray all = json(guest.Get("/api/shared_data/list/alerts?read=1&timestamp=0"))
                             .object()["_items"]
                             .toArray();
  ASSERT_GE(all.size(), 24);
  // The eleventh record, at index 10; the size check above makes sure it exists.
  const double pivot = all[10]["_data_ts"].toDouble();
  // Fixed notation with one decimal keeps a large timestamp from being written with an exponent.
  const std::string query = QString("/api/shared_data/list/alerts?read=1&timestamp=%1")
                                .arg(pivot, 0, 'f', 1)
                                .toStdString();
  const QJsonArray newer = json(guest.Get(query)).object()["_items"].toArray();
  // Only records later than the pivot count, so indexes 0 to 10 drop out, the pivot among them: 24
  // records would leave 13. This also needs the list to be in order of time.
  EXPECT_EQ(newer.size(), all.size() - 11);
  const QString attachment = all[0]["_data"]["attachments"][0].toString();
  ASSERT_TRUE(attachment.startsWith("/data/rec/"));
  // The attachment is named by its path on the device, and the URL lacks the leading /data: mid(5)
  // turns "/data/rec/x" into "/rec/x".
  auto file = guest.Get(attachment.mid(5).toStdString());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
}

TEST_F(DevsimTest, GrafanaAcceptsTheDeviceKey) {
  // The key is taken from the device's own files. Trimming matters because a line break must not
  // end up in the header.
  const std::string key = root_file("etc/ai/grafana.key").trimmed().toStdString();
  auto result = client("guest").Get("/grafana/", {{"Authorization", "Bearer " + key}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  auto wrong = client("guest").Get("/grafana/", {{"Authorization", "Bearer nope"}});
  EXPECT_EQ(wrong->status, 401);
}

TEST_F(DevsimTest, UsersCanBeAddedDisabledAndDeleted) {
  auto admin = client("admin");
  const std::string key = "ssh-rsa " + std::string(80, 'A') + " new@pc";
  // For a new user the part has to be named key_file, not config_file as for configuration
  // uploads.
  httplib::MultipartFormDataItems part{{"key_file", key, "key_file", "text/plain"}};
  ASSERT_EQ(admin.Post("/api/users/viewer/newbie", part)->status, 200);
  EXPECT_EQ(admin.Put("/api/users/enable/viewer/newbie", "{}", "application/json")->status, 200);
  // Searched for as raw text, so the order of the two fields and the lack of spaces count too.
  EXPECT_NE(admin.Get("/api/users/viewer")->body.find("\"alias\":\"newbie\",\"enabled\":true"),
            std::string::npos);
  EXPECT_EQ(admin.Delete("/api/users/viewer/newbie")->status, 200);
  EXPECT_EQ(admin.Get("/api/users/viewer")->body.find("newbie"), std::string::npos);
}

}  // namespace
