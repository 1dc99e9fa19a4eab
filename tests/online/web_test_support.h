#pragma once
// What the web window tests share: the engine prepared before the
// application exists, waiting for pages and scripts, and a loopback HTTP
// server that records the requests it gets (with their Authorization header).

#include <httplib.h>

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <mutex>
#include <thread>

class QWebEnginePage;

namespace corvexa::online::test {

// Whether the engine was prepared before the application existed (the
// sandbox switch; the factories load the library this build made). A test
// that uses none of the helpers below asks it, which also links them in.
bool web_engine_prepared();

// Waits until the page's next load ended; whether it ended well.
// Call before the load can have finished (it is started 100 ms later).
std::optional<bool> wait_for_load(QWebEnginePage* page, int timeout_ms = 20000);
// The script's result, none when it did not answer in time.
std::optional<QVariant> run_script(QWebEnginePage* page, const QString& script,
                                   int timeout_ms = 10000);

struct SeenRequest {
  std::string path;
  std::string authorization;  // "" when the header was absent
};

class RecordingServer {
public:
  // `setup` installs the routes before the server starts.
  explicit RecordingServer(const std::function<void(httplib::Server&)>& setup = {});
  ~RecordingServer();
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  int port() const { return port_; }
  QList<SeenRequest> requests() const;
  // Waits (running the event loop) until a request for `path` came.
  std::optional<SeenRequest> wait_for(const std::string& path, int timeout_ms = 10000) const;

private:
  httplib::Server server_;
  mutable std::mutex mutex_;
  QList<SeenRequest> requests_;  // guarded by mutex_
  int port_ = 0;
  std::thread thread_;
};

}  // namespace corvexa::online::test
