/*
 * Runs the HTTP client against real loopback sockets, with no mocks. TestServer answers from its
 * own threads and reports back what it received, so a test sends a request with get(), perform()
 * or a ConnectionPool and compares the echoed JSON, sizes and digests with what it sent. The
 * client's port number, sent back by some routes, tells whether a connection was reused.
 * SilentServer covers the cases without an answer, a refused connection and a read time-out. The
 * remaining tests cover body limits, streaming to a sink and the masking of URLs.
 */
#include "http/http_request.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <condition_variable>
#include <thread>

#include "http/http_connection_pool.h"

namespace corvexa::http {
namespace {

using namespace std::chrono_literals;

// The two overloads give the same hex form for the server's std::string and the client's
// QByteArray, so a large body can be compared by its digest instead of travelling back inside
// JSON.
QByteArray sha1(const std::string& data) {
  return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Sha1)
      .toHex();
}
QByteArray sha1(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

// A small HTTP server on a free loopback port, serving from its own threads.
class TestServer {
public:
  TestServer() {
    // The pool test sends 20 requests over one connection; a lower limit would make the server
    // close it midway and the reuse count would be wrong.
    server_.set_keep_alive_max_count(1000);
    // Without it a reused connection waits for the client's delayed ACK
    // between the answer's header and body writes.
    server_.set_tcp_nodelay(true);
    server_.Get(R"(/status/(\d+))",
                [](const httplib::Request& request, httplib::Response& response) {
                  // The route matches digits only, so there is always a number to convert. The
                  // body is set for every status, also for 204, where the client must still report
                  // none.
                  response.status = std::stoi(request.matches[1]);
                  response.set_content("status body", "text/plain");
                });
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
      QJsonObject files;
      // Binary parts are reported by size and digest, because converting their bytes to a QString
      // would change them.
      for (const auto& [name, file] : request.files) {
        files.insert(QString::fromStdString(name),
                     QJsonObject{{"filename", QString::fromStdString(file.filename)},
                                 {"content_type", QString::fromStdString(file.content_type)},
                                 {"size", qint64(file.content.size())},
                                 {"sha1", QString::fromLatin1(sha1(file.content))}});
      }
      // The query is what is left of the target after the path: "/echo?x=1" without the five
      // characters of "/echo" gives "?x=1". This holds because the path has no percent-encoded
      // characters that would change its length.
      const QJsonObject answer{
          {"method", QString::fromStdString(request.method)},
          {"query", QString::fromStdString(request.target.substr(request.path.size()))},
          {"has_content_type", request.has_header("Content-Type")},
          {"content_type", QString::fromStdString(request.get_header_value("Content-Type"))},
          {"content_length", QString::fromStdString(request.get_header_value("Content-Length"))},
          {"x_probe", QString::fromStdString(request.get_header_value("X-Probe"))},
          {"body", QString::fromStdString(request.body)},
          {"remote_port", request.remote_port},
          {"files", files}};
      response.set_content(QJsonDocument(answer).toJson().toStdString(), "application/json");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Put("/echo", echo);
    server_.Delete("/echo", echo);
    server_.Get(R"(/bytes/(\d+))",
                [](const httplib::Request& request, httplib::Response& response) {
                  // The whole body is set at once, so its length is announced in the header before
                  // any of it arrives.
                  response.set_content(std::string(std::stoul(request.matches[1]), 'x'),
                                       "application/octet-stream");
                });
    // No Content-Length: the limit must hold while the body streams in.
    server_.Get(R"(/chunked/(\d+))",
                [](const httplib::Request& request, httplib::Response& response) {
                  const size_t total = std::stoul(request.matches[1]);
                  // The lambda is mutable and owns its own count of bytes sent, so parallel
                  // downloads do not disturb each other. It is called again until done().
                  response.set_chunked_content_provider(
                      "application/octet-stream",
                      [total, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
                        // At most 64 KiB at a time: for 300000 bytes that is four chunks of 65536
                        // and a last one of 37856.
                        const size_t n = std::min<size_t>(64 * 1024, total - sent);
                        if (n > 0) {
                          const std::string chunk(n, 'y');
                          sink.write(chunk.data(), chunk.size());
                          sent += n;
                        }
                        // Only done() ends a chunked body; returning true merely means that the
                        // transfer may go on.
                        if (sent == total) sink.done();
                        return true;
                      });
                });
    server_.Get("/headers", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Single", "one");
      // The second call adds another header line and does not replace the first, which is what the
      // joined "a, b" needs.
      response.set_header("X-Twice", "a");
      response.set_header("X-Twice", "b");
      response.set_content("{}", "application/json");
    });
    // Holds every caller until `expected_` requests are inside at once.
    server_.Get("/gather", [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      // Each arrival wakes the callers already waiting, so the last one expected releases them
      // all.
      ++inside_;
      changed_.notify_all();
      // The wait gives up the mutex, so other handlers can enter meanwhile. After five seconds it
      // gives up, and a client that queues its requests gets "timed out" instead of hanging the
      // test.
      const bool all = changed_.wait_for(lock, 5s, [this] { return inside_ >= expected_; });
      // The client's port stands for the connection: equal ports mean the same connection was
      // used.
      response.set_content(all ? std::to_string(request.remote_port) : "timed out", "text/plain");
    });
    // The system picks a free port, so tests can run side by side without a fixed number.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the thread listens would be lost and join() would wait
    // for ever, so the server is running before this returns.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The socket listens from bind on; connections wait in its backlog.
  }
  // The order matters: stop() makes the listening call return, and only then can join() finish.
  // The thread must be joined before it is destroyed, or the program would be terminated.
  ~TestServer() {
    server_.stop();
    thread_.join();
  }

  // The path is filled in last, so a percent sign followed by a digit inside it is not taken for a
  // marker.
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
  }
  // Call this before the requests of each round. It also sets the arrival count back to zero, as
  // callers from an earlier round would otherwise be counted again.
  void expect_together(int count) {
    std::lock_guard lock(mutex_);
    expected_ = count;
    inside_ = 0;
  }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  int expected_ = 0;
};

// A loopback listener that accepts connections and never answers.
class SilentServer {
public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port asked for is 0 and the system chooses one; getsockname() then
    // writes the real number back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    // The port comes back in network byte order and has to be converted before it goes into a URL.
    port_ = ntohs(address.sin_port);
  }
  // Closing the listener is what turns the number into a refused port for closed_port().
  ~SilentServer() { ::close(fd_); }
  int port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

// A port nobody listens on: bound once for its number, then closed.
int closed_port() {
  // The number is read into the return value before probe is destroyed, so the listener is already
  // gone when the caller uses it.
  SilentServer probe;
  return probe.port();
}

// A body that is not a JSON object gives an empty object. Missing keys then read as empty values,
// and the comparisons fail instead of crashing.
QJsonObject json(const Response& response) {
  return QJsonDocument::fromJson(response.body).object();
}

// Each test gets a fresh server on its own port, so no connection or arrival count carries over.
class HttpRequestTest : public ::testing::Test {
protected:
  TestServer server_;
};

TEST_F(HttpRequestTest, GivesStatusReasonAndBodyForEveryStatus) {
  struct Case {
    long status;
    const char* reason;
    bool has_body;
  };
  // The 204 row differs from the others: the server's handler sets a body for it too, but none may
  // reach the caller.
  const Case cases[] = {{200, "OK", true},
                        {204, "No Content", false},
                        {401, "Unauthorized", true},
                        {404, "Not Found", true},
                        {500, "Internal Server Error", true}};
  for (const Case& c : cases) {
    const Response response = get(server_.url(QStringLiteral("/status/%1").arg(c.status)));
    // transferred() says that an answer arrived, not that it was a success, so it must be true for
    // 404 and 500 as well.
    EXPECT_TRUE(response.transferred()) << c.status << ": " << response.error.toStdString();
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.reason, c.reason) << c.status;
    EXPECT_EQ(response.body, c.has_body ? QByteArray("status body") : QByteArray()) << c.status;
    if (c.has_body) {
      EXPECT_EQ(response.headers.value("content-type"), "text/plain") << c.status;
    }
  }
}

TEST_F(HttpRequestTest, SendsMethodBodyAndOnlyTheContentTypeAskedFor) {
  struct Case {
    const char* what;
    QByteArray method;
    QByteArray body;
    QByteArray content_type;  // empty: none given
    bool server_sees_type;
    // What the server saw, as text. Empty means the header was missing, which is not the same as
    // "0".
    const char* content_length;
  };
  // The lengths are those of the bodies: {"a": 1} is 8 bytes, "raw" 3, and "line" with its break
  // 5. An empty POST must still announce 0, while GET and DELETE send no length at all.
  const Case cases[] = {
      {"plain GET", "GET", "", "", false, ""},
      {"POST with JSON", "POST", R"({"a": 1})", "application/json", true, "8"},
      {"empty POST", "POST", "", "", false, "0"},
      {"POST without type", "POST", "raw", "", false, "3"},
      {"PUT with text", "PUT", "line\n", "text/plain", true, "5"},
      {"DELETE", "DELETE", "", "", false, ""},
  };
  for (const Case& c : cases) {
    Request request;
    request.method = c.method;
    request.url = server_.url("/echo?x=1");
    request.body = c.body;
    // A header of our own on every request shows that the caller's headers survive for each
    // method.
    request.headers.append(qMakePair(QByteArray("X-Probe"), QByteArray("probe value")));
    // The header is left out, not sent empty, so the test can see whether the client adds a type
    // by itself.
    if (!c.content_type.isEmpty())
      request.headers.append(qMakePair(QByteArray("Content-Type"), c.content_type));
    const Response response = perform(request);
    ASSERT_TRUE(response.transferred()) << c.what << ": " << response.error.toStdString();
    const QJsonObject echo = json(response);
    EXPECT_EQ(echo["method"].toString(), QString::fromLatin1(c.method)) << c.what;
    EXPECT_EQ(echo["query"].toString(), "?x=1") << c.what;
    EXPECT_EQ(echo["body"].toString(), QString::fromUtf8(c.body)) << c.what;
    EXPECT_EQ(echo["has_content_type"].toBool(), c.server_sees_type) << c.what;
    EXPECT_EQ(echo["content_type"].toString(), QString::fromLatin1(c.content_type)) << c.what;
    EXPECT_EQ(echo["content_length"].toString(), c.content_length) << c.what;
    EXPECT_EQ(echo["x_probe"].toString(), "probe value") << c.what;
  }
}

TEST_F(HttpRequestTest, ResponseHeadersHaveLowerCaseNamesAndJoinedRepeats) {
  const Response response = get(server_.url("/headers"));
  ASSERT_TRUE(response.transferred()) << response.error.toStdString();
  EXPECT_EQ(response.headers.value("x-single"), "one");
  EXPECT_EQ(response.headers.value("x-twice"), "a, b");
  // Lookups are case-sensitive and names are stored in lower case only, so callers must ask in
  // lower case.
  EXPECT_FALSE(response.headers.contains("X-Single"));
}

TEST_F(HttpRequestTest, MultipartBodyArrivesWhole) {
  // 3 MiB plus 17 bytes, so the last block is a partial one whatever power of two the transfer
  // uses as its block size. The bytes are uninitialised until the loop below fills them.
  QByteArray file(3 * 1024 * 1024 + 17, Qt::Uninitialized);
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  QRandomGenerator generator(7);
  for (char& byte : file) byte = char(generator.bounded(256));
  file[100] = '\0';  // binary data must not stop at a zero byte
  // PUT is tested beside POST because the parts must not change the method that was asked for.
  for (const QByteArray& method : {QByteArray("POST"), QByteArray("PUT")}) {
    Request request;
    request.method = method;
    request.url = server_.url("/echo");
    // A part is name, content, file name and content type; the second part has neither of the last
    // two and so is a plain form field.
    request.parts.append(
        {"config_file", file, QStringLiteral("stream4.bin"), "application/octet-stream"});
    request.parts.append({"note", "plain field", {}, {}});
    const Response response = perform(request);
    ASSERT_TRUE(response.transferred()) << response.error.toStdString();
    const QJsonObject echo = json(response);
    // The client has to make up the boundary itself, so only the start of the header can be
    // compared.
    EXPECT_TRUE(echo["content_type"].toString().startsWith("multipart/form-data; boundary="))
        << method.data();
    const QJsonObject part = echo["files"]["config_file"].toObject();
    EXPECT_EQ(part["filename"].toString(), "stream4.bin");
    EXPECT_EQ(part["content_type"].toString(), "application/octet-stream");
    EXPECT_EQ(part["size"].toInteger(), file.size());
    EXPECT_EQ(part["sha1"].toString().toLatin1(), sha1(file));
    const QJsonObject field = echo["files"]["note"].toObject();
    // "plain field" is 11 bytes long; nothing of the boundary or the line breaks around it may be
    // counted in.
    EXPECT_EQ(field["size"].toInteger(), 11);
    EXPECT_EQ(field["filename"].toString(), "");
  }
}

TEST_F(HttpRequestTest, AnswerAboveTheBodyLimitEndsWithAClearError) {
  struct Case {
    const char* path;
    bool ok;
  };
  constexpr qint64 LIMIT = 1024 * 1024;
  // The limit itself is still allowed: 1048576 bytes pass and one more fails. The chunked rows
  // have no length in the header, so there the client has to count while it receives.
  const Case cases[] = {{"/bytes/1048576", true},
                        {"/bytes/1048577", false},
                        {"/chunked/1048576", true},
                        {"/chunked/5000000", false}};
  for (const Case& c : cases) {
    Request request;
    request.url = server_.url(QString::fromLatin1(c.path));
    request.max_body_bytes = LIMIT;
    const Response response = perform(request);
    EXPECT_EQ(response.transferred(), c.ok) << c.path;
    EXPECT_EQ(response.body_limit_exceeded, !c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(response.body.size(), LIMIT) << c.path;
    } else {
      // The server did answer, but an answer cut off at the limit counts as none: no status and no
      // partial body that a caller might take for the whole.
      EXPECT_EQ(response.status, 0) << c.path;
      EXPECT_TRUE(response.body.isEmpty()) << c.path;
      EXPECT_TRUE(response.error.contains("larger than the limit of 1048576 bytes"))
          << response.error.toStdString();
      EXPECT_TRUE(response.error.contains(QString::fromLatin1(c.path)))
          << response.error.toStdString();
    }
  }
}

// The bounds are the time-outs themselves: a refusal must not wait for the
// connect time-out, a silent server must not outlast the read time-out by far.
TEST(HttpTimeouts, RefusedConnectionFailsAtOnceWithAClearError) {
  const QString url = QStringLiteral("http://127.0.0.1:%1/api").arg(closed_port());
  const auto start = std::chrono::steady_clock::now();
  // The first value is the connect time-out, the second the read time-out.
  const Response response = get(url, Timeouts{8000ms, 8000ms});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8000ms);
  EXPECT_FALSE(response.transferred());
  EXPECT_FALSE(response.body_limit_exceeded) << "a refusal is not an answer that was too large";
  // Status 0 stands for "no answer", so callers can tell a refusal from an HTTP error.
  EXPECT_EQ(response.status, 0);
  EXPECT_TRUE(response.error.startsWith("GET " + url + " failed: connection refused"))
      << response.error.toStdString();
}

TEST(HttpTimeouts, SilentServerEndsAtTheReadTimeout) {
  SilentServer silent;
  const QString url = QStringLiteral("http://127.0.0.1:%1/api").arg(silent.port());
  const auto start = std::chrono::steady_clock::now();
  // The system completes the connection from the listener's backlog, so the connect time-out is
  // not involved and the 300 ms read time-out has to end the call.
  const Response response = get(url, Timeouts{8000ms, 300ms});
  const auto took = std::chrono::steady_clock::now() - start;
  // Checked from both sides: giving up before 300 ms would be wrong, and so would falling back to
  // the 8000 ms of the connect time-out.
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 8000ms);
  EXPECT_FALSE(response.transferred());
  EXPECT_TRUE(response.error.contains("no data received for 300 ms (read time-out)"))
      << response.error.toStdString();
}

TEST(HttpSecrets, PasswdValuesAreMasked) {
  struct Case {
    const char* url;
    const char* masked;
  };
  // The mask has eight characters for a value of six and for an empty one alike, so it does not
  // show the length. The key must match in full, hence "mypasswd" and "passwd_hint" stay, and in
  // the last row there is no query, so the path is left alone.
  const Case cases[] = {
      {"/api/cams/10.0.0.5?passwd=s3cret&user=admin",
       "/api/cams/10.0.0.5?passwd=********&user=admin"},
      {"/api/cams/10.0.0.5?user=admin&passwd=s3cret",
       "/api/cams/10.0.0.5?user=admin&passwd=********"},
      {"/x?passwd=&a=1", "/x?passwd=********&a=1"},
      {"/x?mypasswd=keep&passwd_hint=keep", "/x?mypasswd=keep&passwd_hint=keep"},
      {"/api/passwd=not-a-query", "/api/passwd=not-a-query"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mask_secrets(QString::fromLatin1(c.url)), c.masked) << c.url;
}

TEST_F(HttpRequestTest, PoolReusesOneConnectionForSequentialRequests) {
  // With one idle place and requests made one after another, each finds the connection the last
  // one gave back.
  ConnectionPool pool(1);
  QSet<int> ports;
  for (int i = 0; i < 20; ++i) {
    Request request;
    request.url = server_.url("/echo");
    const Response response = pool.perform(request);
    ASSERT_TRUE(response.transferred()) << response.error.toStdString();
    ports.insert(json(response)["remote_port"].toInt());
  }
  // Checked from both ends: the server saw one client port, and the pool counted one connection
  // opened.
  EXPECT_EQ(ports.size(), 1);
  EXPECT_EQ(pool.connections_opened(), 1);
  EXPECT_EQ(pool.idle_count(), 1);

  // Fresh connections each time, for comparison.
  QSet<int> fresh_ports;
  // get() does not go through this pool, so five requests come from five ports. This shows that
  // the single port above is due to the pool.
  for (int i = 0; i < 5; ++i)
    fresh_ports.insert(json(get(server_.url("/echo")))["remote_port"].toInt());
  EXPECT_EQ(fresh_ports.size(), 5);
}

TEST_F(HttpRequestTest, PoolNeverWaitsAndKeepsAtMostMaxIdle) {
  struct Case {
    int max_idle;
    int concurrent;
    int kept;
  };
  // The limit holds for idle connections, not for those in use: with a limit of 1, four requests
  // run at once and three connections are dropped afterwards. In the last row 0 means no limit, so
  // all four are kept.
  const Case cases[] = {{1, 4, 1}, {2, 4, 2}, {0, 4, 4}};
  for (const Case& c : cases) {
    ConnectionPool pool(c.max_idle);
    // Set before any thread starts, or an early caller would be judged by the old numbers.
    server_.expect_together(c.concurrent);
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes only its own slot and no lock is needed.
    std::vector<Response> responses(size_t(c.concurrent));
    for (int i = 0; i < c.concurrent; ++i) {
      // The index is captured by value; by reference, the threads would read it while the loop
      // changes it.
      threads.emplace_back([&, i] {
        Request request;
        request.url = server_.url("/gather");
        responses[size_t(i)] = pool.perform(request);
      });
    }
    // All threads must have ended before the responses and the idle count are read.
    for (auto& thread : threads) thread.join();
    QSet<QByteArray> ports;
    for (const Response& response : responses) {
      // A pool that waited for a free connection would leave the server's
      // gathering incomplete and the answers "timed out".
      EXPECT_NE(response.body, "timed out") << "max_idle " << c.max_idle;
      ports.insert(response.body);
    }
    // As many ports as requests: all ran at the same time and no two shared a connection.
    EXPECT_EQ(ports.size(), c.concurrent) << "max_idle " << c.max_idle;
    EXPECT_EQ(pool.idle_count(), c.kept) << "max_idle " << c.max_idle;

    // The kept ones are reused: a second round of sequential requests opens nothing new.
    const qint64 opened = pool.connections_opened();
    for (int i = 0; i < c.kept; ++i) {
      // A new round with one expected caller, which is let through at once.
      server_.expect_together(1);
      Request request;
      request.url = server_.url("/gather");
      EXPECT_TRUE(pool.perform(request).transferred());
    }
    // Only as many requests as there were kept connections, one after another, so each can be
    // served without opening a new one.
    EXPECT_EQ(pool.connections_opened(), opened) << "max_idle " << c.max_idle;
  }
}

TEST(HttpPool, FailedTransferDoesNotKeepItsConnection) {
  // There is room for four, so an idle count of 0 can only come from the failure and not from the
  // limit.
  ConnectionPool pool(4);
  Request request;
  request.url = QStringLiteral("http://127.0.0.1:%1/api").arg(closed_port());
  EXPECT_FALSE(pool.perform(request).transferred());
  EXPECT_EQ(pool.idle_count(), 0);
}

TEST_F(HttpRequestTest, SinkGetsTheStreamedBodyAndCanEndTheTransfer) {
  // Larger than the body limit and sent chunked: only a stream gets it whole.
  Request request;
  request.url = server_.url("/chunked/300000");
  // Far below the 300000 bytes to come. The transfer still succeeds, so the limit does not apply
  // to a body that goes to the sink.
  request.max_body_bytes = 1000;
  QByteArray streamed;
  int chunks = 0;
  // The view does not own its bytes, so they are copied here. Returning true asks for more.
  request.body_sink = [&](QByteArrayView chunk) {
    streamed.append(chunk);
    ++chunks;
    return true;
  };
  Response response = perform(request);
  ASSERT_TRUE(response.transferred()) << response.error.toStdString();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(streamed, QByteArray(300000, 'y'));
  // More than one call shows that the body is handed on as it arrives and not collected first.
  EXPECT_GT(chunks, 1);
  EXPECT_TRUE(response.body.isEmpty());

  // An error answer's body is kept for the error text, not streamed.
  streamed.clear();
  // The same request with the sink still set, so only the status decides where the body goes.
  request.url = server_.url("/status/404");
  response = perform(request);
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "status body");
  EXPECT_TRUE(streamed.isEmpty());

  // A sink that refuses (a full disk) ends the transfer as a failure.
  request.url = server_.url("/chunked/300000");
  // Returning false at the first chunk has to stop the transfer, even though the server's status
  // was 200.
  request.body_sink = [&](QByteArrayView) { return false; };
  response = perform(request);
  EXPECT_FALSE(response.transferred());
  // The error names the receiver as the cause, so it is not mistaken for a network fault.
  EXPECT_NE(response.error.indexOf("receiver of the body"), -1) << response.error.toStdString();
}

}  // namespace
}  // namespace corvexa::http
