#pragma once
// One page of the MQTT viewer: the messages of one topic filter, from a
// listener of its own, with a STOP/START button. Messages wait in a bounded
// buffer until the viewer's refresh moves them into the list, so a busy bus
// costs one list update per refresh, not one per message.
//
// Event-loop thread only; the listener's network thread reaches the page
// through the listener's queued notifications.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>

#include "conn/eventbus_listener.h"
#include "eventbus/mqtt/mqtt_message_list_model.h"

class QListView;
class QPushButton;

namespace corvexa::eventbus {

class MqttFilterPage : public QWidget {
  Q_OBJECT
public:
  // Messages a page lists after a refresh before the buffered ones.
  static constexpr qsizetype MQTT_NUM = 100;
  // Messages that may wait for a refresh; beyond it the oldest are dropped
  // (a refresh late by whole seconds on a bus of thousands a second).
  static constexpr qsizetype MAX_BUFFERED = 2000;

  MqttFilterPage(const QString& filter, conn::EventbusListener::MqttPortSource mqtt_port,
                 QWidget* parent = nullptr);
  ~MqttFilterPage() override;

  // Cuts the list to the MQTT_NUM newest, then puts the buffered messages on
  // top, the newest first.
  void refresh();
  // Subscribes again (START) or unsubscribes (STOP).
  void set_listening(bool listening);
  bool listening() const;
  void stop();

  const QString& filter() const { return filter_; }
  MqttMessageListModel* model() const { return model_; }
  QListView* list() const { return list_; }
  QPushButton* stop_button() const { return stop_button_; }
  conn::EventbusListener* listener() { return &listener_; }
  qsizetype buffered() const { return static_cast<qsizetype>(buffer_.size()); }
  // Since the page was made: messages received, listed and dropped unlisted.
  qint64 received_count() const { return received_; }
  qint64 listed_count() const { return listed_; }
  qint64 dropped_count() const { return dropped_; }

Q_SIGNALS:
  // The listener's subscriptions are in place (again).
  void subscribed(const QString& filter);

private:
  void on_message(const QString& topic, const QByteArray& payload);
  void on_stop_toggled(bool stopped);
  void subscribe();

  const QString filter_;
  const conn::EventbusListener::MqttPortSource mqtt_port_;
  conn::EventbusListener listener_;
  std::deque<MqttMessageEntry> buffer_;
  qint64 received_ = 0;
  qint64 listed_ = 0;
  qint64 dropped_ = 0;
  bool stopped_ = false;

  QPushButton* stop_button_;
  QListView* list_;
  MqttMessageListModel* model_;
};

}  // namespace corvexa::eventbus
