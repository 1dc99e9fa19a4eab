#pragma once
// One event-bus listener per followed serial, shared by the dashboards that
// follow it (by dashboard name, "<type>_<instance id>"): made with the first
// of them, disconnected and dropped with the last. Each listener's
// notifications are re-announced with its serial.
//
// Threads: event-loop thread only, as the listeners themselves must be
// driven from one thread. The listener lock still guards the table so that
// a reader elsewhere (a status dump) gets a consistent view; it is never
// held while a listener emits, since a receiver may come back into the table.

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace corvexa::conn {
class EventbusListener;
}

namespace corvexa::dashboards {

class SyncListenerTable : public QObject {
  Q_OBJECT

public:
  explicit SyncListenerTable(QStringList topics, QObject* parent = nullptr);
  ~SyncListenerTable() override;

  // Adds the dashboard to the serial's listener, making it when new; true
  // when it was made.
  bool add(const QString& serial, const QString& dashboard_name);
  // Takes the dashboard off every listener; the listeners left without one
  // are disconnected and dropped, and their serials returned.
  QStringList remove(const QString& dashboard_name);

  // Connects the serial's listener to a local MQTT port. One connected or
  // connecting to that port already is left as it is; one on another port
  // (the device came back through a new tunnel) is moved to this one.
  void connect_listener(const QString& serial, int mqtt_port);
  // Disconnects the serial's listener and keeps it registered.
  void disconnect_listener(const QString& serial);
  // Disconnects and forgets every listener.
  void close_all();

  bool contains(const QString& serial) const;
  // The port the listener was last connected to; none while it is not.
  std::optional<int> port_of(const QString& serial) const;
  bool is_connected(const QString& serial) const;
  QStringList serials() const;

Q_SIGNALS:
  void message_received(QString serial, QString topic, QJsonObject payload);
  void listener_connected(QString serial);
  void listener_disconnected(QString serial);
  void listener_failed(QString serial, QString reason);

private:
  struct Entry {
    std::unique_ptr<conn::EventbusListener> listener;
    QSet<QString> names;
    std::optional<int> port;
  };

  conn::EventbusListener* listener_of(const QString& serial) const;
  std::unique_ptr<conn::EventbusListener> make_listener(const QString& serial);
  void forget_port(const QString& serial);

  const QStringList topics_;
  mutable std::mutex lock_;
  std::map<QString, Entry> listeners_;
};

}  // namespace corvexa::dashboards
