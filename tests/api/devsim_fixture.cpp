#include "devsim_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>

#include "support/device_testbed.h"

namespace corvexa::api::test {

Device::Device() {
  faults_ = root_.filePath("faults.json");
  request_log_ = root_.filePath("requests.jsonl");
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(corvexa::test::DeviceTestbed::build_dir() + "/tools/devsim/devsim",
                 {"--root", root(), "--seed", "--guest-port", "0", "--oper-port", "0",
                  "--admin-port", "0", "--faults", faults_, "--request-log", request_log_});
  const QRegularExpression ready(R"(ready: guest (\d+) oper (\d+) admin (\d+))");
  QString output;
  // The ready line may arrive in pieces, so output is gathered and matched as a whole. 300 waits
  // of 100 ms bound this at about 30 s; if the process exits, the loop ends early.
  for (int i = 0; i < 300 && process_.state() != QProcess::NotRunning; ++i) {
    process_.waitForReadyRead(100);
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

void Device::set_faults(const QByteArray& json) {
  // QSaveFile writes a temporary file that commit() renames into place, so the simulator can't
  // read half of the JSON.
  QSaveFile file(faults_);
  file.open(QIODevice::WriteOnly);
  file.write(json);
  file.commit();
}

QList<QJsonObject> Device::requests(int at_least) const {
  QList<QJsonObject> lines;
  const auto read = [&] {
    // Each try starts from an empty list, so no line is counted twice. A log that can't be opened
    // fails the try even when at_least is 0.
    lines.clear();
    QFile file(request_log_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.trimmed().isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines.size() >= at_least;
  };
  if (!QTest::qWaitFor(read, 5000)) read();  // what there is; the caller's check tells
  return lines;
}

StandIn::StandIn(int device_port) : device_port_(device_port) {
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    // Handlers run on the server's threads. The answer is copied out so that the mutex isn't held
    // while a request is forwarded.
    std::optional<Answer> canned;
    {
      std::lock_guard lock(mutex_);
      const auto it = canned_.constFind(QString::fromStdString(request.path));
      if (it != canned_.constEnd()) canned = *it;
    }
    if (canned) {
      response.status = canned->status;
      response.set_content(canned->body.toStdString(), canned->content_type.toStdString());
      return;
    }
    httplib::Client device("127.0.0.1", device_port_);
    httplib::Params params(request.params.begin(), request.params.end());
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
  // Binding before the thread starts makes port_ known at once, and connections can queue from
  // then on.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandIn::~StandIn() {
  // stop() makes listen_after_bind() return; without it join() would wait forever.
  server_.stop();
  thread_.join();
}

void StandIn::answer(const QString& path, const Answer& answer) {
  std::lock_guard lock(mutex_);
  canned_.insert(path, answer);
}

QJsonObject StandIn::record() const {
  return {{"id", "stand-in"}, {"developer_mode", true}, {"api_port", port_}};
}

QJsonObject device_record(const QString& id) { return {{"id", id}, {"ip", "10.213.1.1"}}; }

ComunicatorHooks hooks_for(const ConnectionPorts& ports, Seen& seen) {
  ComunicatorHooks hooks;
  // The ports are copied, but seen is captured by reference in the other hooks and must outlive
  // them.
  hooks.get_connection = [ports](const QString& id) -> std::optional<ConnectionPorts> {
    if (id != QLatin1String("dev1")) return std::nullopt;
    return ports;
  };
  hooks.start_inidicator = [&seen] { ++seen.starts; };
  hooks.stop_inidicator = [&seen] { ++seen.stops; };
  hooks.log_window = [&seen](const QString& text) { seen.texts << text; };
  return hooks;
}

void wait_for_stops(Seen& seen, int stops) {
  // qWaitFor runs the event loop, so queued signals and timers still fire during the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.stops >= stops; }, 20000))
      << "jobs finished: " << seen.stops << " of " << stops;
}

QStringList request_lines(const QList<QJsonObject>& requests) {
  QStringList lines;
  for (const QJsonObject& request : requests) {
    lines << QStringLiteral("%1 %2 %3")
                 .arg(request["api"].toString(), request["method"].toString(),
                      request["path"].toString());
  }
  return lines;
}

}  // namespace corvexa::api::test
