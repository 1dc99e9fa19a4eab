/*
 * Turns an HTTP request into a JSON record, writes it to the log and only then answers, so the
 * record comes before the client's reply. start() registers one handler for five methods, binds
 * the port and hands the listening to a thread; stop() ends the listening and joins that thread.
 * The destructor calls stop() too, and the log passed in must outlive this object because only a
 * reference is kept.
 */
#include "http_recorder.h"

#include <httplib.h>
#include <QJsonArray>
#include <QJsonObject>

#include "record_log.h"

namespace corvexa::recorder {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QJsonObject record_of(const httplib::Request& req) {
  QJsonObject query;
  for (const auto& [name, value] : req.params) query.insert(text(name), text(value));
  QJsonObject headers;
  for (const auto& [name, value] : req.headers) {
    // The HTTP library files the connection's addresses among the headers.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT")
      continue;
    // A repeated header keeps every value, joined as HTTP would fold them.
    const QString key = text(name).toLower();
    // A key not stored yet reads as an empty string, so a first value goes in alone. Values 1 and
    // 2 of X-A end up under x-a as "1, 2".
    const QString previous = headers.value(key).toString();
    headers.insert(key, previous.isEmpty() ? text(value) : previous + ", " + text(value));
  }
  // A part with a file name is logged with its size but empty content; a plain form field keeps
  // its value.
  QJsonArray files;
  for (const auto& [field, file] : req.files)
    files.append(QJsonObject{{"field", text(field)},
                             {"filename", text(file.filename)},
                             {"content_type", text(file.content_type)},
                             {"size", static_cast<qint64>(file.content.size())},
                             {"content", file.filename.empty() ? text(file.content) : QString()}});
  return {{"kind", "http"}, {"method", text(req.method)}, {"path", text(req.path)},
          {"query", query}, {"headers", headers},         {"body", text(req.body)},
          {"parts", files}};
}

}  // namespace

HttpRecorder::HttpRecorder(RecordLog& log) : log_(log) {}

HttpRecorder::~HttpRecorder() { stop(); }

int HttpRecorder::start(const QString& address, int port) {
  server_ = std::make_unique<httplib::Server>();
  const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    log_.write(record_of(req));
    res.set_content(R"({"ok": true})", "application/json");
  };
  const char* any = R"(/.*)";
  server_->Get(any, answer);
  server_->Post(any, answer);
  server_->Put(any, answer);
  server_->Patch(any, answer);
  server_->Delete(any, answer);
  const std::string host = address.toStdString();
  // With port 0 the system chooses and the call returns the number. For a fixed port the call only
  // tells success, so 8080 gives back 8080 or -1.
  const int bound = port == 0                           ? server_->bind_to_any_port(host)
                    : server_->bind_to_port(host, port) ? port
                                                        : -1;
  // No thread exists yet, so a stop() after this failure has nothing to join.
  if (bound < 0) return -1;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the thread listens would be lost and join() would wait
  // for ever, so the server is running before this returns.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

void HttpRecorder::stop() {
  // The server must be stopped first, or join() would wait for a listener that never returns.
  // After one join joinable() is false, so a second call is harmless.
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace corvexa::recorder
