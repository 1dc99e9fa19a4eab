#include "conn/eventbus_listener.h"

#include <mqtt/async_client.h>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QMetaObject>
#include <mutex>
#include <utility>

namespace corvexa::conn {

namespace {
Q_LOGGING_CATEGORY(lc_bus, "app.conn.eventbus")

std::string server_uri(const QString& host, int port) {
  return QStringLiteral("tcp://%1:%2").arg(host).arg(port).toStdString();
}
}  // namespace

QStringList eventbus_pipeline_fps_topics(const QString& pipeline) {
  return {QStringLiteral("pipelines/%1/metric/fps").arg(pipeline)};
}

namespace {

// The broker's refusals of MQTT 3.1.1 (CONNACK return codes 1 to 5), which
// Paho reports as the token's return code.
QString connect_failure_text(int rc) {
  switch (rc) {
    case 1: return QStringLiteral("the broker refused the protocol version");
    case 2: return QStringLiteral("the broker refused the client identifier");
    case 3: return QStringLiteral("the broker is unavailable");
    case 4: return QStringLiteral("the broker refused the user name or password");
    case 5: return QStringLiteral("the broker refused us: not authorised");
    default: return QString::fromStdString(mqtt::exception::error_str(rc));
  }
}

}  // namespace

// What Paho's threads may reach of a listener. They never touch the listener
// itself: they post to its thread while it is attached, and every posted call
// checks that its session is still the listener's current one, so nothing of
// a connection that was given up reaches the receivers afterwards.
struct EventbusListener::Session {
  // Connecting until the broker accepts us, subscribing until it
  // acknowledged the topics, then connected; ended once notified.
  enum class Phase { CONNECTING, SUBSCRIBING, CONNECTED, ENDED };

  // The outcome of one token (the connect or the subscribe), passed on to
  // the listener's thread. Paho holds it by reference while the token is
  // pending; it lives in the session, which the client's callbacks keep.
  struct Outcome : public mqtt::iaction_listener {
    Session* session = nullptr;
    void (EventbusListener::*succeeded)() = nullptr;
    const char* what = "";

    void on_success(const mqtt::token&) override {
      if (succeeded == nullptr) return;
      session->post(session->self_ref.lock(),
                    [call = succeeded](EventbusListener& listener) { (listener.*call)(); });
    }
    void on_failure(const mqtt::token& token) override {
      const QString reason = QStringLiteral("%1: %2").arg(
          QLatin1String(what), connect_failure_text(token.get_return_code()));
      session->post(session->self_ref.lock(),
                    [reason](EventbusListener& listener) { listener.on_failed(reason); });
    }
  };

  std::mutex mutex;
  EventbusListener* owner = nullptr;  // guarded by mutex; null once detached
  QStringList topics;                 // fixed at creation
  Phase phase = Phase::CONNECTING;    // listener's thread only
  Outcome connect_outcome;
  Outcome subscribe_outcome;
  std::weak_ptr<Session> self_ref;

  // Runs call(listener) on the listener's thread, unless the session was
  // detached or replaced by then.
  template <class F>
  void post(std::shared_ptr<Session> self, F&& call) {
    if (!self) return;
    const std::scoped_lock lock(mutex);
    if (owner == nullptr) return;
    QMetaObject::invokeMethod(
        owner,
        [self = std::move(self), call = std::forward<F>(call)]() mutable {
          EventbusListener* listener = self->owner;  // same thread as the detaching
          if (listener == nullptr || listener->session_ != self) return;
          call(*listener);
        },
        Qt::QueuedConnection);
  }

  void detach() {
    const std::scoped_lock lock(mutex);
    owner = nullptr;
  }
};

EventbusListener::EventbusListener(bool emit_only_topics, QString my_id, MqttPortSource port_source,
                                   QObject* parent)
    : QObject(parent),
      emit_only_topics_(emit_only_topics),
      my_id_(std::move(my_id)),
      port_source_(std::move(port_source)) {}

EventbusListener::~EventbusListener() {
  // Nobody hears a listener that is going away.
  blockSignals(true);
  disconnect();
}

bool EventbusListener::is_connected() const {
  return session_ && session_->phase == Session::Phase::CONNECTED;
}

QStringList EventbusListener::topics() const { return session_ ? session_->topics : QStringList(); }

std::optional<bool> EventbusListener::connect(const QStringList& topics) {
  const std::optional<int> port = port_source_ ? port_source_() : std::nullopt;
  if (!port) {
    if (client_) return std::nullopt;
    qCWarning(lc_bus).noquote() << "No MQTT port for" << (my_id_.isNull() ? "listener" : my_id_);
    return false;
  }
  return connect(*port, topics);
}

std::optional<bool> EventbusListener::connect(int mqtt_port, const QStringList& topics,
                                              const QString& host) {
  if (client_) return std::nullopt;
  release_finished_client();

  auto session = std::make_shared<Session>();
  session->owner = this;
  session->topics = topics;
  session->self_ref = session;
  session->connect_outcome.session = session.get();
  session->connect_outcome.what = "Cannot connect";
  session->subscribe_outcome.session = session.get();
  session->subscribe_outcome.succeeded = &EventbusListener::on_subscribed;
  session->subscribe_outcome.what = "Subscribing refused";
  const std::string uri = server_uri(host, mqtt_port);
  qCDebug(lc_bus).noquote() << "connecting to" << QStringLiteral("%1:%2").arg(host).arg(mqtt_port);

  try {
    // An empty client id with a clean session lets the broker name us, so
    // any number of windows may listen to one device.
    client_ = std::make_unique<mqtt::async_client>(uri, std::string(), nullptr);
    const bool only_topics = emit_only_topics_;
    const bool raw_payloads = emit_raw_payloads_ && !only_topics;
    client_->set_message_callback(
        [session, only_topics, raw_payloads](mqtt::const_message_ptr message) {
          const QString topic = QString::fromStdString(message->get_topic());
          if (raw_payloads) {
            const mqtt::binary_ref& raw = message->get_payload_ref();
            QByteArray bytes =
                raw ? QByteArray(raw.data(), static_cast<qsizetype>(raw.size())) : QByteArray();
            session->post(session, [topic, bytes = std::move(bytes)](EventbusListener& listener) {
              Q_EMIT listener.topic_received(listener.my_id_, topic);
              Q_EMIT listener.raw_msg_received(listener.my_id_, topic, bytes);
            });
            return;
          }
          std::optional<QJsonObject> payload;
          QString problem;
          if (!only_topics) {
            const mqtt::binary_ref& raw = message->get_payload_ref();
            QJsonParseError error{};
            const QByteArray bytes =
                raw ? QByteArray::fromRawData(raw.data(), static_cast<qsizetype>(raw.size()))
                    : QByteArray();
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            if (error.error != QJsonParseError::NoError)
              problem = error.errorString();
            else if (!document.isObject())
              problem = QStringLiteral("not a JSON object");
            else
              payload = document.object();
          }
          session->post(session, [only_topics, topic, payload = std::move(payload),
                                  problem](EventbusListener& listener) {
            Q_EMIT listener.topic_received(listener.my_id_, topic);
            if (only_topics) return;
            if (!payload) {
              qCWarning(lc_bus).noquote()
                  << "Dropped message on" << topic << "of"
                  << (listener.my_id_.isNull() ? "-" : listener.my_id_) << ":" << problem;
              return;
            }
            Q_EMIT listener.msg_received(listener.my_id_, topic, *payload);
          });
        });
    client_->set_connected_handler([session](const std::string&) {
      session->post(session, [](EventbusListener& listener) { listener.on_broker_accepted(); });
    });
    client_->set_connection_lost_handler([session](const std::string& cause) {
      const QString reason = QString::fromStdString(cause);
      session->post(session,
                    [reason](EventbusListener& listener) { listener.on_connection_lost(reason); });
    });
    session_ = session;
    const auto options = mqtt::connect_options_builder()
                             .mqtt_version(MQTTVERSION_3_1_1)
                             .clean_session(true)
                             .keep_alive_interval(std::chrono::seconds(KEEP_ALIVE_S))
                             .automatic_reconnect(false)
                             .finalize();
    client_->connect(options, nullptr, session->connect_outcome);
    return true;
  } catch (const mqtt::exception& error) {
    qCWarning(lc_bus).noquote() << "Cannot connect to" << QString::fromStdString(uri) << ":"
                                << error.what();
  }
  session->detach();
  session_.reset();
  if (client_) {
    finished_client_ = std::move(client_);
    release_finished_client();
  }
  return false;
}

void EventbusListener::on_broker_accepted() {
  qCDebug(lc_bus) << "Connected with result code" << 0;
  Session& current = *session_;
  if (current.phase != Session::Phase::CONNECTING) return;
  current.phase = Session::Phase::SUBSCRIBING;
  if (current.topics.isEmpty()) {
    on_subscribed();
    return;
  }
  std::vector<std::string> filters;
  for (const QString& topic : current.topics) filters.push_back(topic.toStdString());
  const mqtt::iasync_client::qos_collection qos(filters.size(), 0);
  try {
    // Connected waits for the acknowledgement: a message published before
    // the broker took the subscription would never reach us.
    client_->subscribe(mqtt::string_collection::create(std::move(filters)), qos, nullptr,
                       current.subscribe_outcome);
  } catch (const mqtt::exception& error) {
    on_failed(QStringLiteral("Subscribing failed: %1").arg(QString::fromUtf8(error.what())));
  }
}

void EventbusListener::on_subscribed() {
  Session& current = *session_;
  if (current.phase != Session::Phase::SUBSCRIBING) return;
  current.phase = Session::Phase::CONNECTED;
  Q_EMIT connected(my_id_);
}

void EventbusListener::on_failed(const QString& reason) {
  if (session_->phase == Session::Phase::CONNECTED) {
    // A later failure of a connected session is its connection's end.
    on_connection_lost(reason);
    return;
  }
  if (session_->phase == Session::Phase::ENDED) return;
  qCWarning(lc_bus).noquote() << "Event bus of" << (my_id_.isNull() ? "-" : my_id_) << ":"
                              << reason;
  // The broker may still hold the connection (a refused subscription).
  try {
    if (client_ && client_->is_connected()) client_->disconnect();
  } catch (const mqtt::exception& error) {
    qCDebug(lc_bus).noquote() << "Disconnecting failed:" << error.what();
  }
  drop_client();
  Q_EMIT connection_failed(my_id_, reason);
}

void EventbusListener::on_connection_lost(const QString& cause) {
  qCDebug(lc_bus).noquote() << "Disconnected with result code"
                            << (cause.isEmpty() ? QStringLiteral("-") : cause);
  if (session_->phase != Session::Phase::CONNECTED) {
    on_failed(QStringLiteral("Connection lost before it was up%1")
                  .arg(cause.isEmpty() ? QString() : ": " + cause));
    return;
  }
  drop_client();
  Q_EMIT disconnected(my_id_);
}

void EventbusListener::disconnect() {
  release_finished_client();
  if (!client_) return;
  const bool was_connected = is_connected();
  if (session_) session_->detach();
  session_.reset();
  try {
    if (client_->is_connected()) client_->disconnect()->wait_for(DISCONNECT_WAIT);
  } catch (const mqtt::exception& error) {
    qCWarning(lc_bus).noquote() << "Disconnecting failed:" << error.what();
  }
  client_.reset();
  qCDebug(lc_bus) << "Disconnected with result code" << 0;
  if (was_connected) Q_EMIT disconnected(my_id_);
}

// A client whose connection ended on Paho's side is kept until the next call
// from the owner: it may still be finishing the callback that reported it.
void EventbusListener::drop_client() {
  if (session_) {
    session_->phase = Session::Phase::ENDED;
    session_->detach();
  }
  session_.reset();
  finished_client_ = std::move(client_);
}

void EventbusListener::release_finished_client() { finished_client_.reset(); }

}  // namespace corvexa::conn
