#include "web_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <memory>

#include "online/web_engine_environment.h"
#include "online/web_library_loader.h"

namespace corvexa::online::test {

namespace {

// Runs before main(), so before the tests' QApplication, as the program
// does it: the sandbox switch only counts before the engine starts. The
// offscreen platform needs no further engine flags.
const bool web_engine_prepared_ = disable_web_sandbox_when_root() || true;

const bool web_library_chosen = [] {
  WebLibraryLoader::instance().set_file(CORVEXA_TEST_WEB_LIBRARY);
  return true;
}();

}  // namespace

bool web_engine_prepared() { return web_engine_prepared_ && web_library_chosen; }

std::optional<bool> wait_for_load(QWebEnginePage* page, int timeout_ms) {
  QSignalSpy finished(page, &QWebEnginePage::loadFinished);
  if (!finished.wait(timeout_ms)) return std::nullopt;
  return finished.takeFirst().at(0).toBool();
}

std::optional<QVariant> run_script(QWebEnginePage* page, const QString& script, int timeout_ms) {
  auto result = std::make_shared<std::optional<QVariant>>();
  page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
  (void)QTest::qWaitFor([&result] { return result->has_value(); }, timeout_ms);
  return *result;
}

RecordingServer::RecordingServer(const std::function<void(httplib::Server&)>& setup) {
  server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard guard(mutex_);
    requests_.append({request.path, request.get_header_value("Authorization")});
  });
  if (setup) setup(server_);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the thread listens would be lost and join() would wait
  // for ever, so the server is running before this returns.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingServer::~RecordingServer() {
  server_.stop();
  thread_.join();
}

QList<SeenRequest> RecordingServer::requests() const {
  std::lock_guard guard(mutex_);
  return requests_;
}

std::optional<SeenRequest> RecordingServer::wait_for(const std::string& path,
                                                     int timeout_ms) const {
  std::optional<SeenRequest> found;
  (void)QTest::qWaitFor(
      [&] {
        for (const SeenRequest& seen : requests())
          if (seen.path == path) found = seen;
        return found.has_value();
      },
      timeout_ms);
  return found;
}

}  // namespace corvexa::online::test
