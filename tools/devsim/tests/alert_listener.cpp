/*
 * Subscribes to the alert topics of a broker and stores each message with its arrival time.
 * Messages come in on the MQTT client's thread, while the readers take copies under the same
 * mutex.
 */
#include "alert_listener.h"

#include <mqtt/async_client.h>
#include <QJsonDocument>

AlertListener::AlertListener(QString client_id) : client_id_(std::move(client_id)) {}

AlertListener::~AlertListener() { stop(); }

bool AlertListener::start(const QString& url) {
  client_ = std::make_unique<mqtt::async_client>(url.toStdString(), client_id_.toStdString());
  // Set before connecting, so that no early message finds the callback absent.
  client_->set_message_callback([this](mqtt::const_message_ptr message) {
    const QByteArray body = QByteArray::fromStdString(message->to_string());
    // Taken before the lock, so a reader holding the mutex does not make the alert look later.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // A body that is not a JSON object is kept with an empty record.
    received_.push_back({QString::fromStdString(message->get_topic()),
                         QJsonDocument::fromJson(body).object(), now});
  });
  try {
    auto options = mqtt::connect_options_builder().clean_session(true).finalize();
    if (!client_->connect(options)->wait_for(std::chrono::seconds(5))) return false;
    const std::vector<std::string> filters{"pipelines/+/alert/#", "streams/+/alert/#",
                                           "statistics/+/alert/#"};
    return client_
        ->subscribe(mqtt::string_collection::create(filters),
                    mqtt::iasync_client::qos_collection(filters.size(), 0))
        ->wait_for(std::chrono::seconds(5));
  } catch (const mqtt::exception&) {
    return false;
  }
}

// Also run by the destructor, so exceptions end here; a second call finds no connection and does
// nothing.
void AlertListener::stop() {
  try {
    if (client_ && client_->is_connected())
      client_->disconnect()->wait_for(std::chrono::seconds(2));
  } catch (const mqtt::exception&) {
  }
}

std::vector<AlertListener::Received> AlertListener::all() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<AlertListener::Received> AlertListener::of_rule(const QString& name) const {
  std::lock_guard lock(mutex_);
  std::vector<Received> found;
  for (const Received& r : received_)
    if (r.topic.endsWith("/alert/" + name)) found.push_back(r);
  return found;
}
