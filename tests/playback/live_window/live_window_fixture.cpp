/*
 * Gives the live window tests a device record, a fake tunnel and a window wired to that tunnel.
 * The window receives the tunnel as a lookup function, so a change made by up() or down() reaches
 * it at its next lookup. The time and device id of each lookup are logged, which lets tests
 * measure the spacing of start attempts.
 */
#include "playback/live_window/live_window_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include "playback/live_window/live_window_classes.h"

namespace corvexa::playback::test {

QJsonObject pipeline_record(const QString& stream) {
  return {{"id", "dev-7"},    {"name", "yard"},        {"type", "pipeline"},
          {"stream", stream}, {"group_name", "North"}, {"ip", "10.0.0.7"}};
}

FakeTunnel::FakeTunnel() { since_.start(); }

void FakeTunnel::up(int rtsp_port, std::optional<int> mqtt_port) {
  conn::SecuredConnection connection;
  connection.connection_status = conn::ConnectionStatus::CONNECTED;
  connection.local_rtsp_port = rtsp_port;
  connection.local_mqtt_port = mqtt_port;
  connection_ = connection;
}

// Unlike a fresh tunnel, for which lookup returns nothing, this one answers with a connection that
// is still CONNECTING.
void FakeTunnel::down() {
  conn::SecuredConnection connection;
  connection.connection_status = conn::ConnectionStatus::CONNECTING;
  connection_ = connection;
}

std::optional<conn::SecuredConnection> FakeTunnel::lookup(const QString& device_id) {
  lookups_ << since_.elapsed();
  ids_ << device_id;
  return connection_;
}

std::function<std::optional<conn::SecuredConnection>(const QString&)>
FakeTunnel::lookup_function() {
  return [this](const QString& id) { return lookup(id); };
}

std::unique_ptr<LiveStreamFiltered> make_live_window(LiveVariant variant, FakeTunnel& tunnel,
                                                     std::chrono::milliseconds reconnect,
                                                     const QJsonObject& record) {
  LiveWindowOptions options;
  options.variant = variant;
  options.reconnect_timeout = reconnect;
  options.connection = tunnel.lookup_function();
  auto window =
      std::make_unique<LiveStreamFiltered>(shell::AppServices{}, record, QString(), nullptr,
                                           live_window_title(record), record, std::move(options));
  // The returned unique_ptr owns the window; deletion on close would leave it dangling.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->resize(960, 640);
  return window;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  return QTest::qWaitFor(condition, timeout_ms);
}

// Events are processed during the wait, so a timer that should have been cancelled gets its chance
// to fire.
void spin(int milliseconds) { QTest::qWait(milliseconds); }

// The result becomes part of test names, where GoogleTest takes only letters, digits and
// underscores.
const char* variant_name(LiveVariant variant) {
  return variant == LiveVariant::STANDARD ? "standard" : "alternative";
}

}  // namespace corvexa::playback::test
