#pragma once
// The "Historical data" tree of the left navigation: the registry's groups
// and devices; a connected device lists its recorded streams, its pipelines,
// its Grafana page and, when the device keeps tampering data, its tampering
// view, each opening an archive window. Rebuilt on every registry change and
// theme change.
// Event-loop thread only; list results arrive on it from the guest API's jobs.

#include <QJsonObject>
#include <QWidget>
#include <optional>

#include "api/guest_results.h"
#include "shell/tree_live_stream.h"

class QTreeWidgetItem;

namespace corvexa::shell {

class Tree;

class TreeArchStream : public QWidget {
  Q_OBJECT
public:
  explicit TreeArchStream(QWidget* parent = nullptr);

  Tree* tree() const { return tree_; }
  void set_status_lookup(ConnectionStatusLookup lookup) { status_lookup_ = std::move(lookup); }

  void repopulate_tree();
  void refresh_device(const QString& id);
  void decorate_device_item(QTreeWidgetItem* item, std::optional<conn::ConnectionStatus> status);
  // Results of the three requests a connected device makes.
  void media_result(const std::optional<api::RecordItems>& result);
  void pipelines_result(const std::optional<api::RecordItems>& result);
  void tampering_result(const api::RecordFlag& result);

protected:
  void changeEvent(QEvent* event) override;

private:
  void add_device_children(QTreeWidgetItem* device_item);
  QTreeWidgetItem* add_child(QTreeWidgetItem* parent, const QString& text, const QString& type,
                             const QString& icon);
  QTreeWidgetItem* list_item_for(const QString& type, const QJsonObject& device);
  void item_double_clicked(QTreeWidgetItem* item);
  void request_media(const QJsonObject& device);
  void request_pipelines(const QJsonObject& device);
  void request_tampering(const QJsonObject& device);
  bool is_connected(const QJsonObject& record) const;

  Tree* tree_;
  ConnectionStatusLookup status_lookup_ = main_window_connection_status;
  QString built_for_style_;
};

}  // namespace corvexa::shell
