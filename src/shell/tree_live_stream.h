#pragma once
// The "Realtime" tree of the left navigation: the registry's groups and
// devices, each device decorated by its connection state and, once
// connected, listing its pipelines; double-clicking a pipeline opens its live
// window. Rebuilt on every registry change and theme change.
// Event-loop thread only; list results arrive on it from the guest API's jobs.

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

#include "api/guest_results.h"
#include "conn/connection_status.h"

class QTreeWidgetItem;

namespace corvexa::shell {

class Tree;

// The connection state of a device id, none when it has no connection record.
using ConnectionStatusLookup =
    std::function<std::optional<conn::ConnectionStatus>(const QString& id)>;
// Asks the main window's connection manager.
std::optional<conn::ConnectionStatus> main_window_connection_status(const QString& id);

class TreeLiveStream : public QWidget {
  Q_OBJECT
public:
  explicit TreeLiveStream(QWidget* parent = nullptr);

  Tree* tree() const { return tree_; }
  void set_status_lookup(ConnectionStatusLookup lookup) { status_lookup_ = std::move(lookup); }

  void repopulate_tree();
  // Decorates the device item of that id by its current connection state.
  void refresh_device(const QString& id);
  void decorate_device_item(QTreeWidgetItem* item, std::optional<conn::ConnectionStatus> status);
  // The pipeline list of one device: replaces that device item's children.
  void pipelines_result(const std::optional<api::RecordItems>& result);

protected:
  void changeEvent(QEvent* event) override;

private:
  void item_double_clicked(QTreeWidgetItem* item);
  void request_pipelines(const QJsonObject& device);
  bool is_connected(const QJsonObject& record) const;

  Tree* tree_;
  ConnectionStatusLookup status_lookup_ = main_window_connection_status;
  QString built_for_style_;
};

// Children built from a pipeline list: one per pipeline, sorted by name, each
// a copy of `device` of type "pipeline" naming the pipeline in `stream`.
void add_pipeline_children(Tree& tree, QTreeWidgetItem* parent, const QJsonObject& device,
                           const QJsonValue& pipelines);

}  // namespace corvexa::shell
