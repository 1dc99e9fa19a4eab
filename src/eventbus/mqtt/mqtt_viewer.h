#pragma once
// The device's live event-bus traffic: a tree of every topic seen with its
// message count, one page per chosen topic filter, and the chosen message as
// JSON. Any payload is shown safely (escaped, truncated); the tree and the
// pages are brought up to date together every refresh, so a bus of
// thousands of messages a second never stalls the event loop.
//
// Event-loop thread only. Messages come from the listeners' network threads
// through their queued notifications. Without an MQTT port (no connection)
// the viewer stays empty.

#include <QHash>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "conn/eventbus_listener.h"

class QLabel;
class QStackedWidget;
class QTreeView;

namespace corvexa::config {
class ConfigTextEditor;
}

namespace corvexa::eventbus {

struct MqttMessageEntry;
class MqttFilterPage;
class MqttTopicTreeModel;

struct MqttViewerOptions {
  // The device's local MQTT port; none (or no source): the viewer stays empty.
  conn::EventbusListener::MqttPortSource mqtt_port;
  // The topic listener starts once the viewer has been laid out.
  std::chrono::milliseconds start_delay{100};
  std::chrono::milliseconds refresh_interval{100};
};

class MQTTViewer : public QWidget {
  Q_OBJECT
public:
  explicit MQTTViewer(const QJsonObject& device, MqttViewerOptions options = {},
                      QWidget* parent = nullptr);
  ~MQTTViewer() override;

  // Disconnects the topic listener and every page's, and stops refreshing.
  Q_INVOKABLE void stop();

  // Shows the page of the filter, making it at the first choice.
  MqttFilterPage* show_filter(const QString& filter);
  // What clicking a tree item does: its path, or path/# when it has children.
  void choose_topic(const QModelIndex& index);
  // What clicking a message does: the right pane shows it as JSON.
  void show_message(const MqttMessageEntry& entry);
  // Puts the current page's selected message on the clipboard (as JSON when
  // it is JSON, else as its escaped text); false when none is selected.
  bool copy_selected_message();
  // Brings the tree and every page up to date now (the timer does it too).
  void refresh();

  const QJsonObject& device() const { return device_; }
  MqttTopicTreeModel* topic_model() const { return topic_model_; }
  QTreeView* topic_view() const { return topic_view_; }
  conn::EventbusListener* topic_listener() { return &topic_listener_; }
  MqttFilterPage* page(const QString& filter) const { return pages_.value(filter); }
  QList<MqttFilterPage*> pages() const { return pages_.values(); }
  MqttFilterPage* current_page() const;
  config::ConfigTextEditor* json_view() const { return json_view_; }

  // The text the JSON pane and the clipboard get for a message.
  static QString message_text(const MqttMessageEntry& entry);

Q_SIGNALS:
  // The topic listener's subscription to "#" is in place.
  void topics_subscribed();

private:
  QWidget* make_topic_pane();
  QWidget* make_json_pane();
  void start_topic_listener();
  void on_topic(const QString& topic);
  void on_message_clicked(MqttFilterPage* page, const QModelIndex& index);

  const QJsonObject device_;
  const MqttViewerOptions options_;
  conn::EventbusListener topic_listener_;
  QTimer refresh_timer_;
  bool tree_grew_ = false;
  bool stopped_ = false;
  QHash<QString, MqttFilterPage*> pages_;

  MqttTopicTreeModel* topic_model_;
  QTreeView* topic_view_ = nullptr;
  QStackedWidget* pages_stack_ = nullptr;
  config::ConfigTextEditor* json_view_ = nullptr;
};

}  // namespace corvexa::eventbus
