/*
 * Exercises the request layer of the comunicators against a simulated device that listens on local
 * ports. The fixture supplies hooks that answer connection lookups from a small table and record
 * busy-bar calls, log-window texts and results. Some tests call getCon directly and send requests
 * on the test thread; others hand fetch_document to communicate() and wait until the stop hook has
 * counted the job's end. Tests that check the application log set it up first and read it last,
 * because reading it shuts it down.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_admin_async_comunicator.h"
#include "api/api_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "core/logging.h"
#include "support/devsim_fixture.h"
#include "support/temp_home.h"

namespace corvexa::api {
namespace {

using namespace std::chrono_literals;

using test::device_record;
using test::free_port;
using test::Seen;

// A blocking operation as the operations will be: GET a path through getCon
// and read the document, or report a status other than 200 and give none.
QJsonObject fetch_document(GenericAsyncComunicator* comunicator, const QJsonObject& device,
                           int api_port, const QString& path) {
  // The default third argument makes getCon throw when the device can't be reached, so the job
  // ends with that error before any request is sent.
  const auto conn = comunicator->getCon(device, api_port);
  const ApiResponse response = conn->get_request(path);
  if (response.status != 200) {
    // The returned text is dropped here, since the call itself also sends the report to the log
    // window, where the status test looks for it.
    comunicator->format_err_response(response);
    // The empty object still counts as a result: the callback runs and records "{}", so a 404 is a
    // finished job and not a failed one.
    return {};
  }
  // A body that isn't JSON leaves parse_json as an exception and becomes the job's error, as the
  // "garbage" and "html page" cases expect.
  return parse_json(response,
                    QStringLiteral("Device %1: GET %2").arg(device["id"].toString(), path))
      .object();
}

class RequestFrameTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so no test starts with a device that
  // has no guest port.
  void SetUp() override {
    ASSERT_GT(device_.ports().guest, 0);
    connected_ = {{"dev1", device_.ports()}};
  }
  // Runs before the members are destroyed, so the log is closed before its temporary folder goes.
  // It also runs after app_log() has already shut the log down, and in tests that never set one
  // up.
  void TearDown() override { shutdown_log(); }

  // The lambdas keep a bare pointer to the fixture. Each test declares its comunicator inside its
  // own body, so the comunicator is gone before the members the hooks write to.
  ComunicatorHooks hooks() {
    ComunicatorHooks hooks;
    hooks.get_connection = [this](const QString& id) -> std::optional<ConnectionPorts> {
      // getCon calls this on whichever thread it runs on, a job's or the test's, while
      // set_connection may change the table.
      std::lock_guard lock(mutex_);
      // Counted before the check for a known id, so a lookup that finds nothing counts too. The
      // developer mode test depends on this when it expects 0.
      ++lookups_;
      if (!connected_.contains(id)) return std::nullopt;
      return connected_.value(id);
    };
    hooks.start_inidicator = [this] { ++seen_.starts; };
    hooks.stop_inidicator = [this] { ++seen_.stops; };
    hooks.log_window = [this](const QString& text) { seen_.texts << text; };
    return hooks;
  }

  // Replaces the entry when the id is already there, which is how a test moves "dev1" to other
  // ports.
  void set_connection(const QString& id, const ConnectionPorts& ports) {
    std::lock_guard lock(mutex_);
    connected_.insert(id, ports);
  }

  // Runs one fetch as a job and waits until it finished.
  void run_fetch(GenericAsyncComunicator& comunicator, const QString& name,
                 const QJsonObject& device, int api_port, const QString& path) {
    // The counter keeps growing over a test, so the wait compares with its value before this job.
    // Only one job may run meanwhile, or the stop of another would end the wait early.
    const int before = seen_.stops;
    // The arguments after the result callback are handed on to fetch_document in its parameter
    // order.
    comunicator.communicate(
        name, fetch_document,
        [this, name](const QJsonObject& document) {
          seen_.events << "result " + name + " " +
                              QString::fromUtf8(
                                  QJsonDocument(document).toJson(QJsonDocument::Compact));
        },
        &comunicator, device, api_port, path);
    // Waiting this way keeps the event loop turning. A time-out is recorded as a failure, but the
    // test goes on with its next case.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen_.stops > before; }, 20000)) << name.toStdString();
  }

  // Level DEBUG is needed because the masking test searches for the request lines of the debug
  // log.
  LogConfig log_config() const {
    LogConfig config;
    config.folder = logs_.path();
    config.app_level = "DEBUG";
    config.capture_stderr = false;
    return config;
  }
  // Shutting the log down first means the file is complete when it is read. Anything logged
  // afterwards is missing from it, so call this once, after the last request.
  QString app_log() const {
    shutdown_log();
    return QString::fromUtf8(corvexa::test::read_file(app_log_path(logs_.path())));
  }

  test::Device device_;
  // Guards connected_ and lookups_, which the lookup hook touches from job threads.
  std::mutex mutex_;
  QHash<QString, ConnectionPorts> connected_;
  int lookups_ = 0;
  Seen seen_;
  QTemporaryDir logs_;
};

TEST_F(RequestFrameTest, GetConReachesEachApiOfAConnectedDevice) {
  ApiAsyncComunicator guest(hooks());
  ApiOperAsyncComunicator oper(hooks());
  ApiAdminAsyncComunicator admin(hooks());
  struct Case {
    const char* what;
    std::shared_ptr<AuthenticatedConn> conn;
    int local_port;
    int max_size;
    const char* api;
  };
  const QJsonObject device = device_record("dev1");
  const Case cases[] = {
      {"guest", guest.getCon(device), device_.ports().guest, 10, "guest"},
      {"oper", oper.getOperCon(device), device_.ports().oper, 0, "oper"},
      {"admin", admin.getAdminCon(device), device_.ports().admin, 0, "admin"},
  };
  for (const Case& c : cases) {
    // Fatal on purpose, as the next lines dereference the pointer.
    ASSERT_TRUE(c.conn) << c.what;
    EXPECT_EQ(c.conn->domain(), "localhost") << c.what;
    EXPECT_EQ(c.conn->port(), c.local_port) << c.what;
    EXPECT_EQ(c.conn->max_size(), c.max_size) << c.what;
    EXPECT_EQ(c.conn->pool(), nullptr) << c.what << ": the pool is made at the first request";
    const ApiResponse response = c.conn->get_request("/api");
    EXPECT_EQ(response.status, 200) << c.what;
    // The device names the API that answered, which proves that the request reached the right
    // service and not just that the port number looks right.
    EXPECT_EQ(parse_json(response, "api").object()["_items"].toObject()["api"].toString(), c.api)
        << c.what;
    EXPECT_NE(c.conn->pool(), nullptr) << c.what;
  }
  // One cached object per device, API and local port.
  EXPECT_EQ(oper.getOperCon(device), cases[1].conn);
  // Asking by API port must lead to the same cache entry as the named getter, so the count below
  // stays at one after three calls.
  EXPECT_EQ(oper.getCon(device, OPER_API_PORT), cases[1].conn);
  EXPECT_EQ(oper.cached_connections(), 1);
}

TEST_F(RequestFrameTest, ReconnectionOnNewPortsGetsANewConnection) {
  ApiOperAsyncComunicator oper(hooks());
  const QJsonObject device = device_record("dev1");
  const auto first = oper.getOperCon(device);
  // Only the oper port of this copy changes, so the local port alone must be enough to tell the
  // two connections apart.
  ConnectionPorts moved = device_.ports();
  moved.oper = free_port();
  set_connection("dev1", moved);
  const auto second = oper.getOperCon(device);
  // Holding the first connection keeps its address in use, so a new object can't compare equal by
  // chance.
  EXPECT_NE(first, second);
  EXPECT_EQ(second->port(), moved.oper);
  // The entry for the old port stays in the cache beside the new one.
  EXPECT_EQ(oper.cached_connections(), 2);
  // Nothing listens on the port from free_port(), so the request fails in transport and gives no
  // status at all.
  EXPECT_THROW(second->get_request("/api"), TransportError);
}

TEST_F(RequestFrameTest, GetConRefusesWhatItCannotReach) {
  // The ports are not zero, so it must be the status text that makes getCon refuse this device.
  set_connection("dev2", {QStringLiteral("DISCONNECTED"), 1, 2, 3});
  ApiAsyncComunicator guest(hooks());
  struct Case {
    const char* what;
    QJsonObject device;
    int api_port;
    const char* error;  // nullptr: none without an error even with exceptions
  };
  const Case cases[] = {
      {"no record", QJsonObject(), GUEST_API_PORT, nullptr},
      {"unknown device", device_record("nobody"), GUEST_API_PORT, "Device nobody is not connected"},
      {"disconnected device", device_record("dev2"), GUEST_API_PORT,
       "Device dev2 is not connected"},
      {"unknown api port", device_record("dev1"), 8080, "Unknown api_port 8080 requested"},
  };
  for (const Case& c : cases) {
    if (c.error) {
      try {
        guest.getCon(c.device, c.api_port);
        // Reached only when getCon returned instead of throwing.
        ADD_FAILURE() << c.what << ": no error";
      } catch (const ApiError& error) {
        EXPECT_STREQ(error.what(), c.error) << c.what;
      }
    } else {
      EXPECT_EQ(guest.getCon(c.device, c.api_port), nullptr) << c.what;
    }
    // With false as the third argument, every case gives a null pointer, including those that
    // throw by default.
    EXPECT_EQ(guest.getCon(c.device, c.api_port, false), nullptr) << c.what;
  }
  // Without a connection manager every device counts as not connected.
  ApiAsyncComunicator lonely(ComunicatorHooks{});
  // Default hooks hold an empty get_connection function, which getCon has to check for before
  // calling it.
  EXPECT_EQ(lonely.getCon(device_record("dev1"), GUEST_API_PORT, false), nullptr);
}

TEST_F(RequestFrameTest, DeveloperModeSendsEveryApiToTheRecordsPort) {
  ApiOperAsyncComunicator oper(hooks());
  // All three values must give the same outcome, so it is the presence of the key that counts and
  // not its value. The last one is a JSON null, which insert() stores like any other value.
  for (const QJsonValue& mode : {QJsonValue(true), QJsonValue(false), QJsonValue()}) {
    QJsonObject device = device_record("nowhere");  // not known to the connection manager
    device.insert("developer_mode", mode);
    device.insert("api_port", device_.ports().oper);
    // Whichever API is asked for, the record's port wins, so even the guest and admin requests are
    // answered by "oper".
    for (int api_port : {GUEST_API_PORT, OPER_API_PORT, ADMIN_API_PORT}) {
      const auto conn = oper.getCon(device, api_port);
      ASSERT_TRUE(conn) << api_port;
      EXPECT_EQ(conn->port(), device_.ports().oper) << api_port;
      EXPECT_EQ(parse_json(conn->get_request("/api"), "api")
                    .object()["_items"]
                    .toObject()["api"]
                    .toString(),
                "oper");
    }
  }
  EXPECT_EQ(lookups_, 0) << "developer mode never asks the connection manager";
}

TEST_F(RequestFrameTest, BadAnswersEndAsTheJobsErrorWithAClearLogLine) {
  // Writes below the device's root, where "/etc/ai/page.html" is served as
  // "/api/conf/etc/ai/page.html". The file is closed when the lambda returns, before any request
  // reads it.
  const auto put = [this](const QString& path, const QByteArray& content) {
    QFile file(device_.root() + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  };
  // 6 MiB is 6291456 bytes, well over the 2097152 allowed by set_conn_options below.
  put("/etc/ai/big.bin", QByteArray(6 * 1024 * 1024, 'z'));
  put("/etc/ai/page.html", "<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>\n");
  struct Case {
    const char* name;
    QByteArray faults;
    int api_port;  // -1: the admin API of a role without its forward
    const char* path;
    const char* error;  // in the job's error and the error log
  };
  const Case cases[] = {
      {"garbage", R"({"oper": {"garbage": true}})", OPER_API_PORT, "/api",
       "the answer is not JSON"},
      {"html page", "{}", OPER_API_PORT, "/api/conf/etc/ai/page.html",
       "the answer is not JSON (illegal value at byte 1"},
      {"many megabytes", "{}", OPER_API_PORT, "/api/conf/etc/ai/big.bin",
       "larger than the limit of 2097152 bytes"},
      {"hang", R"({"admin": {"delay_ms": 4000}})", ADMIN_API_PORT, "/api",
       "no data received for 300 ms (read time-out)"},
      {"no forward for the role", "{}", -1, "/api", "failed: connection refused"},
  };
  setup_log(log_config());
  ApiOperAsyncComunicator comunicator(hooks());
  // 2 * 1024 * 1024 is the 2097152 in the expected text, and 300 ms is the read time-out that the
  // "hang" case runs into with its answer delayed by 4000 ms.
  comunicator.set_conn_options({{8000ms, 300ms}, 2 * 1024 * 1024});
  ConnectionPorts without_admin = device_.ports();
  // A free port has no listener, so the connection is refused at once; the device's other ports
  // stay usable.
  without_admin.admin = free_port();
  set_connection("viewer-role", without_admin);
  for (const Case& c : cases) {
    // Set anew for each case, so that the fault of one job doesn't reach the next.
    device_.set_faults(c.faults);
    // The -1 is only a marker. It selects the device without an admin forward and is replaced by
    // ADMIN_API_PORT before the call.
    const bool refused = c.api_port < 0;
    run_fetch(comunicator, c.name, device_record(refused ? "viewer-role" : "dev1"),
              refused ? ADMIN_API_PORT : c.api_port, c.path);
  }
  device_.set_faults("{}");
  const QString log = app_log();
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    // A failed job must not call its result callback, not even with an empty document.
    EXPECT_TRUE(seen_.events.filter("result " + name + " ").isEmpty()) << c.name;
    const QStringList lines = seen_.texts.filter(" - " + name + " - ");
    EXPECT_EQ(lines.filter(QString::fromLatin1(c.error)).size(), 1)
        << c.name << "\n"
        << seen_.texts.join("").toStdString();
    // The trace: "Job <name> failed", then the error's type and text.
    const QRegularExpression logged(" - ERROR - error_info - - Job " +
                                    QRegularExpression::escape(name) +
                                    " failed\n  corvexa::api::\\w+Error: [^\n]*" +
                                    QRegularExpression::escape(QString::fromLatin1(c.error)));
    // Exactly one match: the error is logged once per job, and the [^\n]* in the pattern keeps the
    // type and the text on the same line.
    EXPECT_EQ(log.count(logged), 1) << c.name << "\n" << log.toStdString();
  }
  EXPECT_TRUE(log.contains("Device dev1: GET http://localhost:"))
      << "errors name the device and the request";
  EXPECT_TRUE(log.contains("Device viewer-role: GET http://localhost:"));
  // Failed jobs start and stop the busy bar once each, just like successful ones.
  EXPECT_EQ(seen_.starts, int(std::size(cases)));
  EXPECT_EQ(seen_.stops, int(std::size(cases)));
}

TEST_F(RequestFrameTest, StatusesOtherThan200AreReportedAndGiveNoResultValue) {
  struct Case {
    const char* name;
    int api_port;
    const char* path;
    const char* text;  // the report after the time stamp
  };
  const Case cases[] = {
      {"document", OPER_API_PORT, "/api/no/such/thing", R"( Http status \S.* error .+\n$)"},
      {"refused key", GUEST_API_PORT, "/grafana/d/home",
       R"( Http status Unauthorized error Invalid API key\n$)"},
  };
  setup_log(log_config());
  ApiOperAsyncComunicator comunicator(hooks());
  for (const Case& c : cases) {
    run_fetch(comunicator, c.name, device_record("dev1"), c.api_port, c.path);
    const QString name = QString::fromLatin1(c.name);
    // Comparing the whole list also proves that the callback ran exactly once.
    EXPECT_EQ(seen_.events.filter("result " + name + " "), QStringList{"result " + name + " {}"})
        << c.name;
    // Each pattern is appended to the time stamp, which is anchored at the start of the text and
    // has six digits after the seconds.
    EXPECT_EQ(seen_.texts
                  .filter(QRegularExpression(
                      QString::fromLatin1(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6})") + c.text))
                  .size(),
              1)
        << c.name << "\n"
        << seen_.texts.join("").toStdString();
  }
  // A body that is no document: the reason phrase.
  ApiResponse html;
  html.status = 502;
  html.reason = "Bad Gateway";
  html.body = "<html>upstream down</html>";
  EXPECT_TRUE(QRegularExpression(R"(^\S+ \S+ - Bad Gateway\n$)")
                  .match(comunicator.format_err_response(html))
                  .hasMatch());
  // Read only after the direct format_err_response call, so that "Bad Gateway" is in the file as
  // well.
  const QString log = app_log();
  EXPECT_TRUE(log.contains(R"({"_error":"Invalid API key","_status":"Unauthorized"})"))
      << log.toStdString();
  EXPECT_TRUE(log.contains("Bad Gateway"));
}

TEST_F(RequestFrameTest, PasswdIsMaskedInTheDebugLog) {
  setup_log(log_config());
  ApiOperAsyncComunicator oper(hooks());
  const auto conn = oper.getOperCon(device_record("dev1"));
  // The password can travel in the query part of the path or as a separate field, and each way
  // needs its own masking.
  const ApiResponse in_path = conn->get_request("/api/cams/10.0.0.5?passwd=s3cretA&user=admin");
  const ApiResponse in_fields =
      conn->get_request("/api/cams/10.0.0.5", {{"passwd", "s3cretB"}, {"user", "admin"}});
  // Both reach the device in the clear, which then finds no camera there.
  EXPECT_EQ(in_path.status, 502);
  EXPECT_EQ(in_fields.status, 502);
  const QString log = app_log();
  // Both passwords begin with "s3cret", so this one search covers them both.
  EXPECT_FALSE(log.contains("s3cret")) << log.toStdString();
  EXPECT_TRUE(log.contains("path:/api/cams/10.0.0.5?passwd=********&user=admin fields:{}"));
  EXPECT_TRUE(
      log.contains(R"(path:/api/cams/10.0.0.5 fields:{"passwd":"********","user":"admin"})"));
}

TEST_F(RequestFrameTest, EveryJobBalancesTheBusyBarOnceAndErrorsComeBeforeTheEnd) {
  ApiAsyncComunicator guest(hooks());
  struct Case {
    const char* name;
    const char* id;
    const char* path;
    // True when a result is expected. The 404 case belongs here because fetch_document reports the
    // status and returns normally.
    bool ok;
  };
  const Case cases[] = {
      {"ok", "dev1", "/api", true},
      {"not connected", "nobody", "/api", false},
      {"404 doc", "dev1", "/api/no/such/thing", true},
      {"ok again", "dev1", "/api/system/info/", true},
  };
  for (const Case& c : cases) {
    // Only the events are cleared. The texts pile up over the cases, so the names must differ for
    // the filters below to separate them.
    seen_.events.clear();
    const QString name = QString::fromLatin1(c.name);
    guest.communicate(
        name, fetch_document,
        [this, name](const QJsonObject&) { seen_.events << "result " + name; }, &guest,
        device_record(c.id), GUEST_API_PORT, QString::fromLatin1(c.path));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return seen_.texts.filter(name + " - request finished").size() == 1; }, 20000));
    const QStringList mine = seen_.texts.filter(" - " + name + " - ");
    // Guards first() and last(), which must not be called on an empty list.
    ASSERT_GE(mine.size(), 2) << c.name;
    EXPECT_TRUE(mine.first().endsWith(" - " + name + " - request starting\n")) << c.name;
    EXPECT_TRUE(mine.last().endsWith(" - " + name + " - request finished\n")) << c.name;
    EXPECT_EQ(mine.size(), c.ok ? 2 : 3) << c.name;  // an error line between
    EXPECT_EQ(seen_.events, c.ok ? QStringList{"result " + name} : QStringList{}) << c.name;
  }
  // Many jobs at once, failing and succeeding: the counter returns to zero.
  for (int i = 0; i < 30; ++i) {
    // i % 3 is 0 for 0, 3, ... 27, so 10 of the 30 jobs fail on the unknown device and 20 succeed.
    // They pass no result callback, so their ends show only in the counters.
    guest.communicate("burst", fetch_document, nullptr, &guest,
                      device_record(i % 3 ? "dev1" : "nobody"), GUEST_API_PORT,
                      QStringLiteral("/api"));
  }
  const int total = int(std::size(cases)) + 30;
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen_.stops == total; }, 30000));
  // Leaves time for a surplus stop to arrive, which the equality checks below would then catch.
  QTest::qWait(50);
  EXPECT_EQ(seen_.starts, total);
  EXPECT_EQ(seen_.stops, total);
  const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} - )");
  for (const QString& text : seen_.texts.filter("request "))
    EXPECT_TRUE(stamp.match(text).hasMatch()) << text.toStdString();
}

TEST_F(RequestFrameTest, UploadsAMultipartFileOrRefusesOtherMethods) {
  ApiOperAsyncComunicator oper(hooks());
  const auto conn = oper.getOperCon(device_record("dev1"));
  const QByteArray content = "[source0]\nuri=rtsp://camera/1\n" + QByteArray(200000, 'p');
  // The lower-case "post" is refused too, so the method is compared with its case.
  for (const QByteArray& method : {QByteArray("GET"), QByteArray("DELETE"), QByteArray("post")}) {
    try {
      conn->upload_file_request(method, "/api/conf/etc/ai/streams/stream9", "config_file", content,
                                "stream9", "text/plain");
      ADD_FAILURE() << method.data();
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Method must be POST or PUT");
    }
  }
  EXPECT_EQ(conn->pool(), nullptr) << "refused before any traffic";
  const ApiResponse created = conn->upload_file_request(
      "POST", "/api/conf/etc/ai/streams/stream9", "config_file", content, "stream9", "text/plain");
  EXPECT_EQ(created.status, 200) << created.body.toStdString();
  // The stored file must equal the content byte for byte, without any multipart framing left in
  // it.
  EXPECT_EQ(corvexa::test::read_file(device_.root() + "/etc/ai/streams/stream9"), content);
  const QByteArray changed = content + "more\n";
  EXPECT_EQ(conn->upload_file_request("PUT", "/api/conf/etc/ai/streams/stream9", "config_file",
                                      changed, "stream9", "text/plain")
                .status,
            200);
  EXPECT_EQ(corvexa::test::read_file(device_.root() + "/etc/ai/streams/stream9"), changed);
  EXPECT_EQ(conn->delete_request("/api/conf/etc/ai/streams/stream9").status, 200);
  EXPECT_FALSE(QFile::exists(device_.root() + "/etc/ai/streams/stream9"));
}

// Batches take their helpers from a pool of their own: with the job pool down to one thread and
// more batch jobs queued than it has, every batch still runs several requests at once and ends.
TEST_F(RequestFrameTest, BatchesRunTheirRequestsBesideABusyJobPool) {
  ApiOperAsyncComunicator oper(hooks());
  oper.pool().setMaxThreadCount(1);
  oper.set_batch_width(4);
  // The delay keeps requests open long enough to overlap. With instant answers, one connection
  // could serve them all in turn.
  device_.set_faults(R"({"oper": {"delay_ms": 20}})");
  const QStringList files{"etc/ai/limits.ini",          "etc/ai/streams/stream1",
                          "etc/ai/streams/stream2",     "etc/ai/streams/stream3",
                          "etc/ai/backend/network.ini", "etc/ai/grafana.key"};
  constexpr int JOBS = 3;
  int results = 0;
  for (int i = 0; i < JOBS; ++i) {
    // The callback refers to locals of this test, so the wait below must see every job end before
    // they go out of scope.
    oper.conf_files_get(
        [&](const FetchedFiles& fetched) {
          // The fetched keys are expected in sorted order while the request list is unsorted, so a
          // sorted copy is compared.
          EXPECT_EQ(fetched.files.keys(), [&] {
            QStringList sorted = files;
            sorted.sort();
            return sorted;
          }());
          ++results;
        },
        device_record("dev1"), files);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen_.stops == JOBS; }, 20000));
  EXPECT_EQ(results, JOBS);
  // The cache returns the connection the jobs used, so its pool has counted what all three batches
  // opened together.
  const http::ConnectionPool* pool = oper.getOperCon(device_record("dev1"))->pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_GT(pool->connections_opened(), 1) << "each job's requests overlapped";
  // With one job thread the batches follow each other and can reuse connections. Batches running
  // side by side could open more than the 4 that one batch may use.
  EXPECT_LE(pool->connections_opened(), 4) << "one job at a time, its width at most";
}

}  // namespace
}  // namespace corvexa::api
