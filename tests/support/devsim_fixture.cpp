#include "support/devsim_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>

#include "support/device_testbed.h"

namespace corvexa::api::test {

VictoriaMetrics::VictoriaMetrics() : port_(free_port()) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start("/usr/bin/victoria-metrics",
                 {QStringLiteral("-httpListenAddr=127.0.0.1:%1").arg(port_),
                  "-storageDataPath=" + data_.path(), "-search.latencyOffset=1s"});
  AuthenticatedConn conn("127.0.0.1", port_, 1);
  for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
    // A TransportError counts as not ready yet and leads to the next try; a child that has exited
    // ends the loop early.
    try {
      if (conn.get_request("/health").status == 200) return;
    } catch (const TransportError&) {
    }
    // qWait runs the event loop, through which process_ learns that the child has exited; a plain
    // sleep would leave its state out of date.
    QTest::qWait(100);
  }
  ADD_FAILURE() << "victoria-metrics did not start: " << process_.readAll().toStdString();
}

VictoriaMetrics::~VictoriaMetrics() {
  // Should the child outlast the 5 s wait, the destructor of QProcess kills it.
  process_.terminate();
  process_.waitForFinished(5000);
}

ApiResponse VictoriaMetrics::get(const QString& path, const QVariantMap& fields) const {
  return AuthenticatedConn("127.0.0.1", port_, 1).get_request(path, fields);
}

Device::Device(const DeviceOptions& options) {
  faults_ = root_.filePath("faults.json");
  request_log_ = root_.filePath("requests.jsonl");
  // Port 0 lets the system pick a free port, so the real ones are known only from the ready line.
  QStringList arguments({"--root", root(), "--seed", "--guest-port", "0", "--oper-port", "0",
                         "--admin-port", "0", "--faults", faults_, "--request-log", request_log_});
  if (!options.vm_url.isEmpty()) arguments << "--vm-url" << options.vm_url;
  if (options.fill_metrics_days > 0)
    arguments << "--fill-metrics-days" << QString::number(options.fill_metrics_days);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(corvexa::test::DeviceTestbed::build_dir() + "/tools/devsim/devsim", arguments);
  const QRegularExpression ready(R"(ready: guest (\d+) oper (\d+) admin (\d+))");
  QString output;
  // Filling the store with metrics takes a while before the device is ready.
  const int tries = options.fill_metrics_days > 0 ? 600 : 300;
  // A try waits 100 ms at most, so this gives up after about 30 s, or 60 s when metrics are filled
  // in.
  for (int i = 0; i < tries && process_.state() != QProcess::NotRunning; ++i) {
    process_.waitForReadyRead(100);
    // Collected over the tries, since the ready line may arrive in pieces.
    output += QString::fromUtf8(process_.readAll());
    if (const auto match = ready.match(output); match.hasMatch()) {
      ports_ = {QString::fromLatin1(STATUS_CONNECTED), match.captured(1).toInt(),
                match.captured(2).toInt(), match.captured(3).toInt()};
      return;
    }
  }
  ADD_FAILURE() << "devsim did not start: " << output.toStdString();
}

Device::~Device() {
  process_.terminate();
  process_.waitForFinished(5000);
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader finds the old faults
// or the new ones but not half a file.
void Device::set_faults(const QByteArray& json) {
  QSaveFile file(faults_);
  file.open(QIODevice::WriteOnly);
  file.write(json);
  file.commit();
}

QList<QJsonObject> Device::requests(int at_least) const { return requests(QString(), at_least); }

// A line is written just after its answer went out, so a caller that expects
// some waits (up to 5 s) until the log holds them.
QList<QJsonObject> Device::requests(const QString& prefix, int at_least) const {
  QList<QJsonObject> found;
  const auto read = [&] {
    // Every poll reads the whole log from the start, so entries kept from the last one would be
    // counted twice.
    found.clear();
    QFile file(request_log_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      const QJsonObject request = QJsonDocument::fromJson(line).object();
      if (request["path"].toString().startsWith(prefix)) found << request;
    }
    return found.size() >= at_least;
  };
  // With nothing expected one read is enough; after a time-out a last read returns whatever the
  // log holds by then.
  if (at_least <= 0 || !QTest::qWaitFor(read, 5000)) read();  // the caller's check tells
  return found;
}

Camera::Camera(const QString& password) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(corvexa::test::DeviceTestbed::build_dir() + "/tools/devsim/camera/devsim_camera",
                 {"--bind", "127.0.0.1", "--http-port", "0", "--password", password});
  const QRegularExpression ready(R"(ready: http (\d+))");
  QString output;
  // Gives up after about 10 s, or as soon as the child has exited.
  for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
    process_.waitForReadyRead(100);
    output += QString::fromUtf8(process_.readAll());
    if (const auto match = ready.match(output); match.hasMatch()) {
      port_ = match.captured(1).toInt();
      return;
    }
  }
  ADD_FAILURE() << "devsim_camera did not start: " << output.toStdString();
}

Camera::~Camera() {
  process_.terminate();
  process_.waitForFinished(5000);
}

StandIn::StandIn(int device_port) : device_port_(device_port) {
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Request seen{QString::fromStdString(request.path), {}};
    for (const auto& [key, value] : request.params)
      seen.params.append({QString::fromStdString(key), QString::fromStdString(value)});
    std::optional<Answer> canned;
    {
      // The handler runs on the server's threads while the test adds answers and reads requests on
      // its own. The answer is copied out so that the lock is not held during a slow relay.
      std::lock_guard lock(mutex_);
      requests_.append(seen);
      const auto it = canned_.constFind(seen.path);
      if (it != canned_.constEnd()) canned = *it;
    }
    if (canned) {
      response.status = canned->status;
      response.set_content(canned->body.toStdString(), canned->content_type.toStdString());
      return;
    }
    httplib::Client device("127.0.0.1", device_port_);
    // Long listings and exports of a loaded machine.
    device.set_read_timeout(30, 0);
    httplib::Params params(request.params.begin(), request.params.end());
    // The parameters were decoded on arrival and Get encodes them again. The caller's headers are
    // not passed on, and of the answer only the status, body and content type go back.
    const auto answer = device.Get(request.path, params, httplib::Headers{});
    if (!answer) {
      response.status = 502;
      return;
    }
    response.status = answer->status;
    response.set_content(answer->body, answer->get_header_value("Content-Type"));
  });
  // One request per connection: a kept-alive one would hold up stop() for its idle time-out.
  server_.set_keep_alive_max_count(1);
  // Bound before the thread starts, so port_ is set when the constructor returns. The wait below
  // matters for the destructor: a stop() before the server runs could have no effect and leave
  // join() waiting.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandIn::~StandIn() {
  server_.stop();
  thread_.join();
}

// The path must match exactly and holds no query. A second answer for the same path replaces the
// first.
void StandIn::answer(const QString& path, const Answer& answer) {
  std::lock_guard lock(mutex_);
  canned_.insert(path, answer);
}

void StandIn::answer_json(const QString& path, const QByteArray& body) {
  answer(path, {200, "application/json", body});
}

// A query may repeat a name: for tag=a&tag=b, values of tag gives both a and b.
QStringList StandIn::Request::values(const QString& name) const {
  QStringList found;
  for (const auto& [key, value] : params)
    if (key == name) found << value;
  return found;
}

QList<StandIn::Request> StandIn::requests(const QString& prefix) const {
  std::lock_guard lock(mutex_);
  QList<Request> found;
  for (const Request& request : requests_)
    if (request.path.startsWith(prefix)) found << request;
  return found;
}

QJsonObject StandIn::record() const {
  return {{"id", "stand-in"}, {"developer_mode", true}, {"api_port", port_}};
}

QJsonObject device_record(const QString& id) { return {{"id", id}, {"ip", "10.213.1.1"}}; }

// The ports are copied, but seen is held by reference and must outlive the hooks. Only dev1 has a
// connection; other ids get none.
ComunicatorHooks hooks_for(const ConnectionPorts& ports, Seen& seen) {
  ComunicatorHooks hooks;
  hooks.get_connection = [ports](const QString& id) -> std::optional<ConnectionPorts> {
    if (id != QLatin1String("dev1")) return std::nullopt;
    return ports;
  };
  hooks.start_inidicator = [&seen] { ++seen.starts; };
  hooks.stop_inidicator = [&seen] { ++seen.stops; };
  hooks.log_window = [&seen](const QString& text) { seen.texts << text; };
  return hooks;
}

// The count runs from the creation of seen, not from this call: after a first round of 2 jobs, a
// second round of 2 has to wait for 4.
void wait_for_stops(Seen& seen, int stops) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.stops >= stops; }, 20000))
      << "jobs finished: " << seen.stops << " of " << stops;
}

QStringList request_lines(const QList<QJsonObject>& requests) {
  QStringList lines;
  for (const QJsonObject& request : requests) {
    // One arg() call with all three values does not search what it has inserted, so a %2F in a
    // path is not taken for a placeholder.
    lines << QStringLiteral("%1 %2 %3")
                 .arg(request["api"].toString(), request["method"].toString(),
                      request["path"].toString());
  }
  return lines;
}

}  // namespace corvexa::api::test
