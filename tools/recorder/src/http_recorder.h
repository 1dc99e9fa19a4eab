#pragma once

#include <QString>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace corvexa::recorder {

class RecordLog;

// Answers every HTTP request with 200 and {"ok": true} (what Slack- and
// Telegram-style APIs and Discord or Teams webhooks count as delivered) and
// records method, path, query, headers and body. Serves on its own thread.
class HttpRecorder {
public:
  explicit HttpRecorder(RecordLog& log);
  ~HttpRecorder();
  HttpRecorder(const HttpRecorder&) = delete;
  HttpRecorder& operator=(const HttpRecorder&) = delete;

  // The bound port (a free one for port 0), or -1.
  int start(const QString& address, int port);
  void stop();

private:
  RecordLog& log_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace corvexa::recorder
