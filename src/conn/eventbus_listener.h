#pragma once
// One MQTT client connection to one device's event bus: it subscribes to a
// list of topic filters and hands each message's topic and decoded payload to
// its owner as Qt signals, queued to the owner's event loop.
//
// What it needs is passed in: the owner (a window, the alerts store) reads the
// device's local MQTT port from the connection record (`local_mqtt_port`) and
// gives it to connect(), or gives a port source at construction and calls
// connect(topics). The listener never looks the main window or the connection
// manager up, so it can be built and tested on its own.
//
// Threads: create, connect(), disconnect() and destroy on one thread, the
// owner's (normally the event-loop thread); the Paho client, the topic list
// and the connection's phase belong to that thread. connect() never waits
// for the broker: how the attempt ends comes as a notification. Paho's network and callback
// threads run the handlers, which decode payloads and post each notification
// to this object's thread, where it is emitted: receivers get them one queue
// hop later, as with a queued signal. The handlers reach the listener only
// through a Session whose owner pointer disconnect() and the destructor clear
// under the session's mutex, and each posted notification checks that its
// session is still the current one, so nothing of a connection that was
// given up arrives after disconnect() returned.
//
// The notifications pair up: every connect() that returned true ends in
// exactly one of connection_failed (the broker could not be reached, refused
// us, refused the subscriptions or went away before they were acknowledged)
// or connected, and only a connected one later ends in disconnected. A
// connection the owner gives up with disconnect() before it was connected
// ends without a notification.
//
// The member functions connect() and disconnect() hide QObject's of the same
// names inside this class; connect signals to a listener with QObject::connect.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mqtt {
class async_client;
}

namespace corvexa::conn {

// The one topic of a pipeline's frame-rate metric (used by the live windows).
QStringList eventbus_pipeline_fps_topics(const QString& pipeline);

class EventbusListener : public QObject {
  Q_OBJECT

public:
  // The device's local MQTT port, or none while its tunnel is down.
  using MqttPortSource = std::function<std::optional<int>()>;

  static constexpr int KEEP_ALIVE_S = 60;
  static constexpr std::chrono::milliseconds DISCONNECT_WAIT{1000};

  // my_id is passed back with every notification; a null QString stands for
  // "none". emit_only_topics: report topics only, never decode payloads.
  explicit EventbusListener(bool emit_only_topics = false, QString my_id = {},
                            MqttPortSource port_source = {}, QObject* parent = nullptr);
  ~EventbusListener() override;

  EventbusListener(const EventbusListener&) = delete;
  EventbusListener& operator=(const EventbusListener&) = delete;

  // Starts a connection with a new client (clean session, no client id of its
  // own, keep-alive 60 s) and the given topic filters, and returns at once.
  // true: started (connected or connection_failed follows); false: the
  // client could not even be made (logged); none: a connection is already up
  // or starting, and it keeps its topics.
  std::optional<bool> connect(int mqtt_port, const QStringList& topics,
                              const QString& host = QStringLiteral("localhost"));
  // The same with the port from the port source given at construction; false
  // when there is no source or it yields none.
  std::optional<bool> connect(const QStringList& topics);

  // Sends the MQTT disconnect and forgets the client; disconnected follows at
  // once when the connection had been announced with connected. Failures are
  // logged.
  void disconnect();

  // True from connected until disconnected.
  bool is_connected() const;
  bool emit_only_topics() const { return emit_only_topics_; }
  // Payloads handed on as the bytes that came (raw_msg_received), never
  // decoded: for viewers that must show any payload, binary ones included,
  // where the JSON mode drops what is not a JSON object. Takes effect at the
  // next connect(); no effect in topics-only mode.
  void set_emit_raw_payloads(bool raw) { emit_raw_payloads_ = raw; }
  bool emit_raw_payloads() const { return emit_raw_payloads_; }
  const QString& my_id() const { return my_id_; }
  // The topic filters of the current connection (empty without one).
  QStringList topics() const;

Q_SIGNALS:
  // Not in topics-only mode, after topic_received, for payloads that decode
  // as a JSON object.
  void msg_received(QString my_id, QString topic, QJsonObject payload);
  // In raw mode instead of msg_received, after topic_received, for every
  // message.
  void raw_msg_received(QString my_id, QString topic, QByteArray payload);
  void topic_received(QString my_id, QString topic);
  // The broker accepted the connection and acknowledged the subscriptions,
  // so every message published from now on to a subscribed topic arrives.
  void connected(QString my_id);
  // A started connection never came up; reason is a line for the user.
  void connection_failed(QString my_id, QString reason);
  // A connected connection ended: broker gone, tunnel closed or
  // disconnect(). Once per connection.
  void disconnected(QString my_id);

private:
  struct Session;

  void drop_client();
  void release_finished_client();
  // The handlers' side, on the listener's thread, for the current session.
  void on_broker_accepted();
  void on_subscribed();
  void on_failed(const QString& reason);
  void on_connection_lost(const QString& cause);

  const bool emit_only_topics_;
  bool emit_raw_payloads_ = false;
  const QString my_id_;
  const MqttPortSource port_source_;
  std::shared_ptr<Session> session_;
  std::unique_ptr<mqtt::async_client> client_;
  std::unique_ptr<mqtt::async_client> finished_client_;  // see drop_client()
};

}  // namespace corvexa::conn
