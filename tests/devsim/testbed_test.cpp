// A simulated device reached the way the console reaches a real one: through
// `ssh -L` tunnels of each role's account, with strict host key checking.
// Every service of the device is exercised through the tunnel, and what a
// role must not reach is checked to be out of reach.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrlQuery>
#include <map>

#include "support/device_testbed.h"
#include "support/free_port.h"
#include "support/program_run.h"

namespace {

using corvexa::test::DeviceTestbed;
using corvexa::test::ProgramRun;
using corvexa::test::run_program;

// Starts real ssh processes with local forwards into a simulated device and speaks HTTP, MQTT and
// RTSP to their local ends. Tunnel owns one such process: it picks the local ports, tells when the
// forwards accept connections and ends ssh when destroyed. The role table decides which remote
// ports a tunnel asks for, and the expect_ helpers check one service each through a local port.
// Every test gets a test bed of its own, so injected faults and changed host keys do not carry
// over. A Tunnel refers to that bed and must not outlive it.
constexpr int GUEST_PORT = 80;
constexpr int OPERATOR_PORT = 3300;
constexpr int ADMIN_PORT = 3400;
constexpr int RTSP_PORT = 8554;
constexpr int MQTT_PORT = 1883;
constexpr int TUNNEL_TIMEOUT_MS = 15000;
constexpr int HTTP_TIMEOUT_MS = 10000;
constexpr qint64 DAY_S = 24 * 3600;

// Each role has the ports of the one before it and one more. An unknown role name makes at() throw
// in the caller.
const std::map<QString, QList<int>>& role_ports() {
  static const std::map<QString, QList<int>> ports{
      {"viewer", {GUEST_PORT, RTSP_PORT, MQTT_PORT}},
      {"operator", {GUEST_PORT, OPERATOR_PORT, RTSP_PORT, MQTT_PORT}},
      {"admin", {GUEST_PORT, OPERATOR_PORT, ADMIN_PORT, RTSP_PORT, MQTT_PORT}},
  };
  return ports;
}

// The role test derives the forbidden ports from this list, so a port missing here would not be
// checked as out of reach.
const QList<int> ALL_PORTS{GUEST_PORT, OPERATOR_PORT, ADMIN_PORT, RTSP_PORT, MQTT_PORT};

using corvexa::test::free_port;

// Success means that something accepts on the local port. For a forward that is ssh itself, which
// accepts before it has reached the service on the device, so this says nothing about the service.
bool local_connect(int port, int timeout_ms = 1000) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(timeout_ms);
}

struct HttpAnswer {
  bool answered = false;  // a status line came back at all
  int status = 0;
  QByteArray body;
  QString error;
};

// Waits in a local event loop until the request has finished, failed or timed out. A query value
// is passed through QUrlQuery, which takes care of names such as "match[]".
HttpAnswer http_get(int port, const QString& path, const QUrlQuery& query = {}) {
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QUrl url(QString("http://127.0.0.1:%1%2").arg(port).arg(path));
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setTransferTimeout(HTTP_TIMEOUT_MS);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  HttpAnswer answer;
  // The attribute is invalid when the connection closed before a status line. That tells a forward
  // the device refused from a service that answered with an error status.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  answer.answered = status.isValid();
  answer.status = status.toInt();
  answer.body = reply->readAll();
  answer.error = reply->errorString();
  reply->deleteLater();
  return answer;
}

// A parse error is recorded as a test failure and gives a null document. Its object() is empty, so
// callers can go on looking up keys without crashing.
QJsonDocument json_of(const QByteArray& body) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(body, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << body.left(300).constData();
  return document;
}

// One `ssh -NT -L ...` process, as the console starts it.
class Tunnel {
public:
  // Starts ssh at once and returns before it has connected. Call wait_ready() before using
  // local(), or wait_ended() when a refusal is expected. An empty known_hosts stands for the test
  // bed's own file.
  Tunnel(const DeviceTestbed& bed, int device, const QString& role, const QList<int>& remote_ports,
         const QString& known_hosts = {})
      : bed_(bed),
        device_(device),
        role_(role),
        remote_ports_(remote_ports),
        known_hosts_(known_hosts) {
    start();
  }

  // ssh gets three seconds to end by itself before it is killed. Waiting until it is gone also
  // means its local ports are released when the destructor returns.
  ~Tunnel() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished();
      }
    }
  }

  // Waits until every forward accepts connections; false when ssh ended first.
  // A local port that another test took between choosing it and ssh binding
  // it is chosen again.
  bool wait_ready() {
    // Makes at most three attempts, numbered 0 to 2. The collected error text is cleared before a
    // restart, since the old "Address already in use" would otherwise make a different failure
    // look like another port clash. A restart picks new ports, so read local() only after this has
    // returned true.
    for (int attempt = 0;; ++attempt) {
      if (wait_forwards()) return true;
      if (attempt == 2 || !errors().contains("Address already in use")) return false;
      stderr_.clear();
      start();
    }
  }

  // False also when the end of the process was already noticed earlier, because QProcess then has
  // nothing left to wait for.
  bool wait_ended(int timeout_ms) { return process_.waitForFinished(timeout_ms); }
  int exit_code() const { return process_.exitCode(); }
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // Reading empties the process's buffer, so the text is collected in stderr_ and later calls
  // still return what earlier ones saw.
  QString errors() { return stderr_ += QString::fromUtf8(process_.readAllStandardError()); }
  // Throws for a remote port that was not among the requested forwards.
  int local(int remote) const { return local_.at(remote); }

private:
  void start() {
    local_.clear();
    QStringList arguments{"-NT"};
    for (const int remote : remote_ports_) {
      // For remote port 3300 and a free local port 40000 the argument is
      // localhost:40000:localhost:3300. The second localhost is resolved on the device, so the
      // service need not listen on the device's outer address.
      const int local = free_port();
      local_[remote] = local;
      arguments << "-L" << QString("localhost:%1:localhost:%2").arg(local).arg(remote);
    }
    // ExitOnForwardFailure ends ssh when a local port cannot be bound, which wait_ready() needs to
    // see before it can retry; it does not cover connections refused later. BatchMode turns every
    // prompt into a failure, so a refused login ends the process instead of waiting for input.
    arguments << "-i" << bed_.key(role_)  //
              << "-o"
              << "StrictHostKeyChecking=yes"
              << "-o"
              << "ConnectTimeout=2"
              << "-o"
              << "ExitOnForwardFailure=yes"
              << "-o"
              << "TCPKeepAlive=yes"
              << "-o"
              << "UserKnownHostsFile=" +
                     (known_hosts_.isEmpty() ? bed_.known_hosts() : known_hosts_)
              // Nothing of the user's own ssh setup (config, agent keys) takes part.
              << "-F"
              << "/dev/null"
              << "-o"
              << "IdentitiesOnly=yes"
              << "-o"
              << "BatchMode=yes"
              << "-p"
              << "22" << DeviceTestbed::account(role_) + "@" + bed_.device(device_).ip;
    process_.start("ssh", arguments);
  }

  bool wait_forwards() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < TUNNEL_TIMEOUT_MS) {
      if (process_.state() == QProcess::NotRunning) return false;
      bool all = true;
      // Once one forward has failed to accept, the rest are not tried in this round, which keeps a
      // round short while ssh is still connecting.
      for (const auto& [remote, local] : local_) all = all && local_connect(local, 200);
      if (all) return true;
      // Serves as the pause between rounds. No event loop runs here, so this call is also what
      // lets QProcess notice that ssh has ended.
      process_.waitForFinished(100);
    }
    return false;
  }

  const DeviceTestbed& bed_;
  const int device_;
  const QString role_;
  const QList<int> remote_ports_;
  const QString known_hosts_;
  QProcess process_;
  // Maps a remote port to its local one. It is filled again at every start.
  std::map<int, int> local_;
  QString stderr_;
};

// Builds a new bed for each test, which is slower than sharing one but needed here: tests change
// the host key and stop sshd.
class DeviceTestbedTest : public ::testing::Test {
protected:
  void SetUp() override {
    bed_ = std::make_unique<DeviceTestbed>(1);
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    // The MQTT and RTSP checks need at least one pipeline; first() on an empty list would be
    // invalid.
    ASSERT_FALSE(bed_->device(1).pipelines.isEmpty());
  }

  std::unique_ptr<DeviceTestbed> bed_;
};

// The ASSERT macros return from this helper only, so after a fatal failure the calling test goes
// on with its next check. The trace adds the API's name to the messages.
void expect_rest_documents(int port, const QString& which) {
  SCOPED_TRACE(which.toStdString());
  const HttpAnswer api = http_get(port, "/api");
  ASSERT_TRUE(api.answered) << api.error.toStdString();
  EXPECT_EQ(api.status, 200);
  EXPECT_FALSE(json_of(api.body).isNull());
  const HttpAnswer info = http_get(port, "/api/system/info/");
  ASSERT_EQ(info.status, 200) << info.body.left(300).constData();
  // The items may be an object or an array, but must not be empty.
  const QJsonValue items = json_of(info.body).object().value("_items");
  EXPECT_TRUE((items.isObject() && !items.toObject().isEmpty()) ||
              (items.isArray() && !items.toArray().isEmpty()))
      << info.body.left(300).constData();
}

// The metrics devsim filled, read through the guest API's /events/ proxy.
void expect_metrics_through_guest_api(int port) {
  const HttpAnswer names = http_get(port, "/events/api/v1/label/__name__/values");
  ASSERT_EQ(names.status, 200) << names.body.left(300).constData();
  const QJsonArray metric_names = json_of(names.body).object().value("data").toArray();
  ASSERT_FALSE(metric_names.isEmpty()) << "no metrics were filled";
  const QString metric = metric_names.first().toString();

  const qint64 now = QDateTime::currentSecsSinceEpoch();
  QUrlQuery export_query;
  // The first metric on offer is used, so the check depends on no particular name.
  export_query.addQueryItem("match[]", metric);
  export_query.addQueryItem("start", QString::number(now - 3600));
  const HttpAnswer exported = http_get(port, "/events/api/v1/export", export_query);
  ASSERT_EQ(exported.status, 200) << exported.body.left(300).constData();
  // The export has one JSON object per line and series, so the body as a whole is not a single
  // JSON document.
  const QList<QByteArray> lines = exported.body.trimmed().split('\n');
  ASSERT_FALSE(lines.isEmpty());
  const QJsonObject series = json_of(lines.first()).object();
  EXPECT_EQ(series.value("metric").toObject().value("__name__").toString(), metric);
  const QJsonArray timestamps = series.value("timestamps").toArray();
  ASSERT_FALSE(timestamps.isEmpty());
  EXPECT_EQ(timestamps.size(), series.value("values").toArray().size());
  // Export timestamps are in milliseconds, hence the division. One minute of slack is allowed
  // before the requested start.
  EXPECT_GE(timestamps.first().toDouble() / 1000, now - 3600 - 60);

  // Three days were filled: a range query over them starts well in the past.
  QUrlQuery range;
  range.addQueryItem("query", metric);
  range.addQueryItem("start", QString::number(now - 3 * DAY_S));
  range.addQueryItem("end", QString::number(now));
  // An hourly step over three days gives up to 73 points, 72 steps and the starting one.
  range.addQueryItem("step", "3600");
  const HttpAnswer answer = http_get(port, "/events/api/v1/query_range", range);
  ASSERT_EQ(answer.status, 200) << answer.body.left(300).constData();
  const QJsonObject body = json_of(answer.body).object();
  EXPECT_EQ(body.value("status").toString(), "success");
  const QJsonObject data = body.value("data").toObject();
  EXPECT_EQ(data.value("resultType").toString(), "matrix");
  const QJsonArray result = data.value("result").toArray();
  ASSERT_FALSE(result.isEmpty()) << answer.body.left(300).constData();
  const QJsonArray values = result.first().toObject().value("values").toArray();
  ASSERT_FALSE(values.isEmpty());
  // Each value is a pair of time and reading, with the time in seconds this time. The first point
  // has to be more than two days old, which leaves a day of tolerance at the start of the
  // three-day range.
  EXPECT_LT(values.first().toArray().at(0).toDouble(), now - 2 * DAY_S);
}

void expect_mqtt_through(int port, const QStringList& pipelines) {
  // mosquitto_sub leaves after one message (-C 1) or fails after ten seconds without one (-W 10).
  // -v puts the topic before the payload, which the pattern below needs to find the pipeline's
  // name.
  const ProgramRun sub = run_program("mosquitto_sub",
                                     {"-h", "127.0.0.1", "-p", QString::number(port), "-t",
                                      "pipelines/+/metric/fps", "-C", "1", "-W", "10", "-v"},
                                     15000);
  ASSERT_EQ(sub.exit_code, 0) << sub.err.toStdString();
  const QString line = sub.out.trimmed();
  // For "pipelines/front/metric/fps 25" the first group is "front". The group excludes slashes,
  // just as "+" in the subscription stands for a single level.
  const QRegularExpressionMatch match =
      QRegularExpression("^pipelines/([^/]+)/metric/fps (.+)$").match(line);
  ASSERT_TRUE(match.hasMatch()) << line.toStdString();
  EXPECT_TRUE(pipelines.contains(match.captured(1))) << line.toStdString();
}

void expect_rtsp_through(int port, const QString& pipeline) {
  // The address names the tunnel's local end. ffmpeg is told to use TCP further down because an
  // ssh forward carries no UDP, so media packets sent separately would not arrive.
  const QString url = QString("rtsp://127.0.0.1:%1/%2").arg(port).arg(pipeline);
  {
    // Asks for the stream description by hand first, so a missing or wrongly described stream
    // shows up before decoding is tried. The block closes this connection before ffmpeg opens its
    // own.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(3000));
    socket.write(QString("DESCRIBE %1 RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n")
                     .arg(url)
                     .toUtf8());
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!answer.contains("m=video") && timer.elapsed() < 10000) {
      // A wait can fail just because nothing came within half a second. The loop gives up early
      // only if the connection is gone as well.
      if (!socket.waitForReadyRead(500) && socket.state() != QAbstractSocket::ConnectedState) break;
      answer += socket.readAll();
    }
    EXPECT_TRUE(answer.startsWith("RTSP/1.0 200 OK")) << answer.left(200).constData();
    EXPECT_TRUE(answer.contains("m=video")) << answer.constData();
    EXPECT_TRUE(answer.contains("H264")) << answer.constData();
  }
  // One line per decoded frame.
  const ProgramRun decoded = run_program("ffmpeg",
                                         {"-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                                          url, "-frames:v", "5", "-f", "framemd5", "-"},
                                         30000);
  ASSERT_EQ(decoded.exit_code, 0) << decoded.err.toStdString();
  // The framemd5 output starts with header lines marked "#". What remains is one line per frame,
  // and -frames:v 5 stops ffmpeg after the fifth.
  qsizetype frames = 0;
  for (const QString& line : decoded.out.split('\n'))
    if (!line.isEmpty() && !line.startsWith('#')) ++frames;
  EXPECT_EQ(frames, 5) << decoded.out.toStdString();
}

class RoleTunnelTest : public DeviceTestbedTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(RoleTunnelTest, ReachesTheServicesOfItsRoleAndNothingElse) {
  const QString role = GetParam();
  const QList<int> allowed = role_ports().at(role);
  // Local ports for what the role does not get, taken before the tunnel so
  // they are not the tunnel's own.
  std::map<int, int> unforwarded;
  // For the viewer this holds 3300 and 3400; for the admin it stays empty and the loop over it
  // further down checks nothing.
  for (const int remote : ALL_PORTS)
    if (!allowed.contains(remote)) unforwarded[remote] = free_port();

  Tunnel tunnel(*bed_, 1, role, allowed);
  ASSERT_TRUE(tunnel.wait_ready()) << tunnel.errors().toStdString();

  expect_rest_documents(tunnel.local(GUEST_PORT), "guest API");
  if (allowed.contains(OPERATOR_PORT))
    expect_rest_documents(tunnel.local(OPERATOR_PORT), "operator API");
  if (allowed.contains(ADMIN_PORT))
    expect_rest_documents(tunnel.local(ADMIN_PORT), "administrator API");
  // Shows that ssh opened no forwards beyond those requested. What the device does when a client
  // asks for more is tested separately below.
  for (const auto& [remote, local] : unforwarded)
    EXPECT_FALSE(local_connect(local))
        << "port for remote " << remote << " answers without a forward";

  expect_metrics_through_guest_api(tunnel.local(GUEST_PORT));
  expect_mqtt_through(tunnel.local(MQTT_PORT), bed_->device(1).pipelines);
  expect_rtsp_through(tunnel.local(RTSP_PORT), bed_->device(1).pipelines.first());
  // ssh has to survive all the traffic above, including connections closed by the clients.
  EXPECT_TRUE(tunnel.running()) << tunnel.errors().toStdString();
}

// The last argument names each instance after its role instead of a number. GoogleTest needs these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Roles, RoleTunnelTest, ::testing::Values("viewer", "operator", "admin"),
                         [](const auto& info) { return std::string(info.param); });

// The device itself, like a real one, does not open a role's account to the
// APIs of higher roles, whatever forwards the client asks for.
TEST_F(DeviceTestbedTest, DeviceRefusesForwardsBeyondTheRole) {
  Tunnel tunnel(*bed_, 1, "viewer", {GUEST_PORT, OPERATOR_PORT, ADMIN_PORT});
  // This succeeds although two of the forwards are forbidden, because ssh listens locally for all
  // three. The device refuses only when a connection through one of them is attempted.
  ASSERT_TRUE(tunnel.wait_ready()) << tunnel.errors().toStdString();
  EXPECT_EQ(http_get(tunnel.local(GUEST_PORT), "/api").status, 200);
  for (const int remote : {OPERATOR_PORT, ADMIN_PORT}) {
    const HttpAnswer answer = http_get(tunnel.local(remote), "/api");
    EXPECT_FALSE(answer.answered) << "viewer reached port " << remote << ": "
                                  << answer.body.constData();
  }
  // ssh keeps running after a refused forward, so this is just a short pause in which its message
  // can arrive, and the result is ignored.
  tunnel.wait_ended(300);
  EXPECT_TRUE(tunnel.errors().contains("administratively prohibited"))
      << tunnel.errors().toStdString();
}

TEST_F(DeviceTestbedTest, DiscoveryIsAnsweredOnTheBridge) {
  QUdpSocket socket;
  // The socket has to be bound before its multicast interface can be set, and the bridge address
  // makes the device's answer come back here.
  ASSERT_TRUE(socket.bind(QHostAddress(bed_->bridge_address()), 0))
      << socket.errorString().toStdString();
  socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
  socket.setMulticastInterface(QNetworkInterface::interfaceFromName(bed_->bridge()));
  const QByteArray question = R"({"header": "discovery"})";

  QJsonObject reply;
  QElapsedTimer timer;
  timer.start();
  // Multicast is not reliable even on a bridge: ask again until answered.
  while (reply.isEmpty() && timer.elapsed() < 10000) {
    ASSERT_EQ(socket.writeDatagram(question, QHostAddress("224.0.0.116"), 19159), question.size())
        << socket.errorString().toStdString();
    if (!socket.waitForReadyRead(1000)) continue;
    while (socket.hasPendingDatagrams()) {
      QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
      QHostAddress sender;
      socket.readDatagram(datagram.data(), datagram.size(), &sender);
      const QJsonObject object = QJsonDocument::fromJson(datagram).object();
      // Other messages on the network are passed over. The question itself has the header
      // "discovery", so an echo of it is not taken for a reply.
      if (object.value("header").toString() == "discovered") reply = object;
    }
  }
  ASSERT_FALSE(reply.isEmpty()) << "no discovery reply";
  // "ips" maps each interface of the device to its addresses.
  QStringList ips;
  const QJsonObject interfaces = reply.value("ips").toObject();
  for (auto it = interfaces.begin(); it != interfaces.end(); ++it)
    ips << it.value().toObject().value("inet").toString();
  // The device may list further interfaces, so its bridge address only has to be among the
  // addresses.
  EXPECT_TRUE(ips.contains(bed_->device(1).ip)) << QJsonDocument(reply).toJson().constData();
  EXPECT_EQ(reply.value("serial_number").toString(), bed_->device(1).serial);
}

TEST_F(DeviceTestbedTest, HostKeysAreCheckedStrictly) {
  const QString empty = bed_->settings_dir() + "/empty_known_hosts";
  QFile file(empty);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.close();

  {
    Tunnel unknown(*bed_, 1, "operator", {GUEST_PORT}, empty);
    // With no known key and no prompt allowed, ssh ends by itself. It uses 255 for its own errors,
    // so the texts below are needed to tell which one it was.
    ASSERT_TRUE(unknown.wait_ended(TUNNEL_TIMEOUT_MS));
    EXPECT_EQ(unknown.exit_code(), 255);
    const QString errors = unknown.errors();
    EXPECT_TRUE(errors.contains("No ED25519 host key is known for")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Host key verification failed.")) << errors.toStdString();
  }
  {
    // The known key lets the same command in.
    Tunnel known(*bed_, 1, "operator", {GUEST_PORT});
    ASSERT_TRUE(known.wait_ready()) << known.errors().toStdString();
  }
  // Even a strict refusal must not have recorded the key anywhere.
  EXPECT_TRUE(QFile(empty).size() == 0);

  // The bed's known_hosts still holds the old key, so ssh reports a changed host rather than an
  // unknown one. This step comes last, since the login with the known key above would no longer
  // work after it.
  ASSERT_TRUE(bed_->fault(1, {"hostkey-change"}));
  Tunnel changed(*bed_, 1, "operator", {GUEST_PORT});
  ASSERT_TRUE(changed.wait_ended(TUNNEL_TIMEOUT_MS));
  EXPECT_EQ(changed.exit_code(), 255);
  EXPECT_TRUE(changed.errors().contains("REMOTE HOST IDENTIFICATION HAS CHANGED"))
      << changed.errors().toStdString();
}

TEST_F(DeviceTestbedTest, InjectedFaultsReachTheTunnel) {
  Tunnel tunnel(*bed_, 1, "operator", {GUEST_PORT, OPERATOR_PORT});
  ASSERT_TRUE(tunnel.wait_ready()) << tunnel.errors().toStdString();

  ASSERT_TRUE(bed_->fault(1, {"api", "oper", "500"}));
  // The tunnel stays up and the guest API still gives 200, which shows that the fault is limited
  // to the operator API.
  EXPECT_EQ(http_get(tunnel.local(OPERATOR_PORT), "/api").status, 500);
  EXPECT_EQ(http_get(tunnel.local(GUEST_PORT), "/api").status, 200);
  ASSERT_TRUE(bed_->fault(1, {"api", "oper", "ok"}));
  EXPECT_EQ(http_get(tunnel.local(OPERATOR_PORT), "/api").status, 200);

  // A killed session ends the console's ssh, and a stopped sshd refuses the next.
  ASSERT_TRUE(bed_->fault(1, {"tunnel-kill", "operator"}));
  // ssh has to notice the killed session and end by itself; nothing on this side stops it.
  EXPECT_TRUE(tunnel.wait_ended(TUNNEL_TIMEOUT_MS));
  ASSERT_TRUE(bed_->fault(1, {"sshd-stop"}));
  {
    Tunnel refused(*bed_, 1, "operator", {GUEST_PORT});
    ASSERT_TRUE(refused.wait_ended(TUNNEL_TIMEOUT_MS));
    EXPECT_EQ(refused.exit_code(), 255);
    // The exit code is 255 for a rejected host key too, so the text is what proves that no server
    // was listening.
    EXPECT_TRUE(refused.errors().contains("Connection refused")) << refused.errors().toStdString();
  }
  // wait_ready() retries only after a local port clash, so sshd must already accept connections
  // when this returns.
  ASSERT_TRUE(bed_->fault(1, {"sshd-start"}));
  Tunnel again(*bed_, 1, "operator", {GUEST_PORT});
  ASSERT_TRUE(again.wait_ready()) << again.errors().toStdString();
  EXPECT_EQ(http_get(again.local(GUEST_PORT), "/api").status, 200);
}

}  // namespace
