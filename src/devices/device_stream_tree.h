#pragma once
// What the "Realtime" and "Historical data" trees share: a heading over a
// tree of the registry's groups and devices, each device decorated by its
// connection state; a connected device gets the children its tree offers,
// an errored or disconnected one loses them. Rebuilt on every registry change
// and theme change. Event-loop thread only.

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

#include "conn/connection_status.h"
#include "shell/app_services.h"

class QLabel;
class QTreeWidgetItem;

namespace corvexa::shell {
class Tree;
}

namespace corvexa::devices {

// The connection state of a device id, none when it has no connection record.
using ConnectionStatusLookup =
    std::function<std::optional<conn::ConnectionStatus>(const QString& id)>;

// The most items a device listing may put into a tree: a device listing more
// is shown cut, with a log line, so the tree stays usable.
inline constexpr int MAX_LISTED_ITEMS = 2000;

class DeviceStreamTree : public QWidget {
  Q_OBJECT
public:
  shell::Tree* tree() const { return tree_; }
  void set_status_lookup(ConnectionStatusLookup lookup) { status_lookup_ = std::move(lookup); }

  void repopulate_tree();
  // Decorates the device item of that id by its current connection state.
  void refresh_device(const QString& id);
  void decorate_device_item(QTreeWidgetItem* item, std::optional<conn::ConnectionStatus> status);
  // Shown instead of the tree while no device is connected.
  QLabel* empty_state_label() const { return empty_state_; }

protected:
  // The concrete tree calls repopulate_tree() once it is built: the first
  // decoration needs its on_device_connected.
  DeviceStreamTree(const shell::AppServices& services, const QString& heading, QWidget* parent);

  // A CONNECTED notice, also a repeated one.
  virtual void on_device_connected(QTreeWidgetItem* device_item) = 0;
  virtual void item_double_clicked(QTreeWidgetItem* item) = 0;

  bool is_connected(const QJsonObject& record) const;
  void changeEvent(QEvent* event) override;

  const shell::AppServices services_;
  shell::Tree* tree_;

private:
  std::optional<conn::ConnectionStatus> connection_status(const QString& id) const;
  void update_empty_state();

  ConnectionStatusLookup status_lookup_;
  QLabel* empty_state_ = nullptr;
  QString built_for_style_;
};

// Children built from a pipeline list: one per pipeline, sorted by name, each
// a copy of `device` of type "pipeline" naming the pipeline in `stream`. At
// most MAX_LISTED_ITEMS of them.
void add_pipeline_children(shell::Tree& tree, QTreeWidgetItem* parent, const QJsonObject& device,
                           const QJsonValue& pipelines);

// The list's entries as objects, at most MAX_LISTED_ITEMS; a longer list is
// logged naming the device and what was cut.
QList<QJsonObject> listed_objects(const QJsonObject& device, const QJsonValue& list,
                                  const char* what);

// The warning for a list result whose device left the tree meanwhile.
void log_missing_device(const QJsonObject& record);

}  // namespace corvexa::devices
