/*
 * Runs an HTTP server on a free loopback port that notes each GET and then answers it from a table
 * of fixed bodies, or passes it to the device's port and copies back status, body and content
 * type. The handler runs on the server's threads while a test reads and writes the same list and
 * table, so one mutex guards both. The constructor returns only once the server is running, and
 * the destructor stops it before joining its thread.
 */
#include "recording_proxy.h"

#include <optional>

namespace corvexa::playback::test {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

QStringList RecordingProxy::Request::values(const QString& name) const {
  QStringList found;
  for (const auto& [key, value] : params)
    if (key == name) found << value;
  return found;
}

RecordingProxy::RecordingProxy(int device_port) : device_port_(device_port) {
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Request seen{text(request.path), {}};
    for (const auto& [key, value] : request.params) seen.params.append({text(key), text(value)});
    std::optional<QByteArray> canned;
    {
      // The body is copied out so that the lock ends before the request is forwarded; held through
      // a read of up to 30 s, it would block other requests and the test.
      std::lock_guard lock(mutex_);
      requests_.append(seen);
      const auto it = canned_.constFind(seen.path);
      if (it != canned_.constEnd()) canned = *it;
    }
    if (canned) {
      response.status = 200;
      response.set_content(canned->toStdString(), "application/json");
      return;
    }
    httplib::Client device("127.0.0.1", device_port_);
    device.set_read_timeout(30, 0);
    // Params is a multimap, so a repeated parameter reaches the device as often as it was sent.
    const httplib::Params params(request.params.begin(), request.params.end());
    const auto answer = device.Get(request.path, params, httplib::Headers{});
    if (!answer) {
      response.status = 502;
      return;
    }
    response.status = answer->status;
    response.set_content(answer->body, answer->get_header_value("Content-Type"));
  });
  // One request per connection, so that stopping never waits for an idle one.
  server_.set_keep_alive_max_count(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingProxy::~RecordingProxy() {
  server_.stop();
  thread_.join();
}

void RecordingProxy::answer(const QString& path, const QByteArray& json_body) {
  std::lock_guard lock(mutex_);
  canned_.insert(path, json_body);
}

QList<RecordingProxy::Request> RecordingProxy::requests(const QString& prefix) const {
  std::lock_guard lock(mutex_);
  QList<Request> found;
  for (const Request& request : requests_)
    if (request.path.startsWith(prefix)) found << request;
  return found;
}

QJsonObject RecordingProxy::record() const {
  return {{"id", "proxied-dev1"}, {"developer_mode", true}, {"api_port", port_}};
}

}  // namespace corvexa::playback::test
