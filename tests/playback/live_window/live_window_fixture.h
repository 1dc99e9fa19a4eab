#pragma once
// What the live window tests share: a pipeline record, a tunnel the test
// switches up and down that logs when the window looked it up, the window
// made with short timings, and the event loop turned until a condition holds.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "conn/secured_connection.h"
#include "playback/live_window/live_stream_filtered.h"

namespace corvexa::playback::test {

QJsonObject pipeline_record(const QString& stream = QStringLiteral("people"));

// A device tunnel as the window sees it: down until up() names the local
// ports; every lookup is logged in milliseconds since the tunnel was made.
class FakeTunnel {
public:
  FakeTunnel();
  void up(int rtsp_port, std::optional<int> mqtt_port = std::nullopt);
  void down();
  std::optional<conn::SecuredConnection> lookup(const QString& device_id);
  // A lookup function sharing this tunnel (which must outlive the window).
  std::function<std::optional<conn::SecuredConnection>(const QString&)> lookup_function();

  const QList<qint64>& lookups_ms() const { return lookups_; }
  QStringList looked_up_ids() const { return ids_; }

private:
  QElapsedTimer since_;
  std::optional<conn::SecuredConnection> connection_;
  QList<qint64> lookups_;
  QStringList ids_;
};

std::unique_ptr<LiveStreamFiltered> make_live_window(LiveVariant variant, FakeTunnel& tunnel,
                                                     std::chrono::milliseconds reconnect,
                                                     const QJsonObject& record = pipeline_record());

bool wait_until(const std::function<bool()>& condition, int timeout_ms);
void spin(int milliseconds);

const char* variant_name(LiveVariant variant);

}  // namespace corvexa::playback::test
