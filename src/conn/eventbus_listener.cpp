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

// What Paho's threads may reach of a listener. They never touch the listener
// itself: they post to its thread while it is attached, and every posted call
// checks that its session is still the listener's current one, so nothing of
// a connection that was given up reaches the receivers afterwards.
struct EventbusListener::Session : public mqtt::iaction_listener {
  std::mutex mutex;
  EventbusListener* owner = nullptr;  // guarded by mutex; null once detached
  QStringList topics;                 // fixed at creation
  bool connected = false;             // listener's thread only

  // Runs call(listener) on the listener's thread, unless the session was
  // detached or replaced by then.
  template <class F>
  void post(std::shared_ptr<Session> self, F&& call) {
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

  // The connect token's outcome when it comes after connect() stopped
  // waiting. Success is handled by the connected handler.
  void on_success(const mqtt::token&) override {}
  void on_failure(const mqtt::token& token) override {
    const int rc = token.get_return_code();
    post(self_ref.lock(), [rc](EventbusListener& listener) {
      qCDebug(lc_bus) << "Connected with result code" << rc;
      listener.release_finished_client();
      listener.drop_client();
      Q_EMIT listener.disconnected(listener.my_id_);
    });
  }

  std::weak_ptr<Session> self_ref;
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

bool EventbusListener::is_connected() const { return session_ && session_->connected; }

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
  const std::string uri = server_uri(host, mqtt_port);
  qCDebug(lc_bus).noquote() << "connecting to" << QStringLiteral("%1:%2").arg(host).arg(mqtt_port);

  mqtt::token_ptr token;
  try {
    // An empty client id with a clean session lets the broker name us, so
    // any number of windows may listen to one device.
    client_ = std::make_unique<mqtt::async_client>(uri, std::string(), nullptr);
    const bool only_topics = emit_only_topics_;
    client_->set_message_callback([session, only_topics](mqtt::const_message_ptr message) {
      const QString topic = QString::fromStdString(message->get_topic());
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
      session->post(session, [](EventbusListener& listener) {
        qCDebug(lc_bus) << "Connected with result code" << 0;
        Session& current = *listener.session_;
        current.connected = true;
        if (!current.topics.isEmpty()) {
          std::vector<std::string> filters;
          for (const QString& topic : current.topics) filters.push_back(topic.toStdString());
          const mqtt::iasync_client::qos_collection qos(filters.size(), 0);
          try {
            listener.client_->subscribe(mqtt::string_collection::create(std::move(filters)), qos);
          } catch (const mqtt::exception& error) {
            qCWarning(lc_bus).noquote() << "Subscribing failed:" << error.what();
          }
        }
        Q_EMIT listener.connected(listener.my_id_);
      });
    });
    client_->set_connection_lost_handler([session](const std::string& cause) {
      const QString reason = QString::fromStdString(cause);
      session->post(session, [reason](EventbusListener& listener) {
        qCDebug(lc_bus).noquote() << "Disconnected with result code"
                                  << (reason.isEmpty() ? QStringLiteral("-") : reason);
        listener.drop_client();
        Q_EMIT listener.disconnected(listener.my_id_);
      });
    });
    session_ = session;
    const auto options = mqtt::connect_options_builder()
                             .mqtt_version(MQTTVERSION_3_1_1)
                             .clean_session(true)
                             .keep_alive_interval(std::chrono::seconds(KEEP_ALIVE_S))
                             .automatic_reconnect(false)
                             .finalize();
    token = client_->connect(options, nullptr, *session);
    // A refused local port or a local broker answers at once; a tunnel to a
    // far device may need longer, and its outcome then comes as a signal.
    token->wait_for(CONNECT_WAIT);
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

void EventbusListener::disconnect() {
  release_finished_client();
  if (!client_) return;
  const bool was_started = session_ != nullptr;
  if (session_) session_->detach();
  session_.reset();
  try {
    if (client_->is_connected()) client_->disconnect()->wait_for(DISCONNECT_WAIT);
  } catch (const mqtt::exception& error) {
    qCWarning(lc_bus).noquote() << "Disconnecting failed:" << error.what();
  }
  client_.reset();
  qCDebug(lc_bus) << "Disconnected with result code" << 0;
  if (was_started) Q_EMIT disconnected(my_id_);
}

// A client whose connection ended on Paho's side is kept until the next call
// from the owner: it may still be finishing the callback that reported it.
void EventbusListener::drop_client() {
  if (session_) {
    session_->connected = false;
    session_->detach();
  }
  session_.reset();
  finished_client_ = std::move(client_);
}

void EventbusListener::release_finished_client() { finished_client_.reset(); }

}  // namespace corvexa::conn
