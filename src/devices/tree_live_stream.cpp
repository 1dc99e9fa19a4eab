/*
 * Lists a connected device's pipelines directly under its item. A connection or a double-click on
 * the device sends a request, and the reply comes back to pipelines_result, which looks the item
 * up by id because the tree may have changed in between.
 */
#include "devices/tree_live_stream.h"

#include <QPointer>
#include <QTreeWidgetItem>

#include "api/api_async_comunicator.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/tree.h"
#include "shell/window_openers.h"

namespace corvexa::devices {

TreeLiveStream::TreeLiveStream(const shell::AppServices& services, QWidget* parent)
    : DeviceStreamTree(services, tr("Realtime data"), parent) {
  shell::set_help_key(this, shell::HELP_LIVE_VIDEO);
  repopulate_tree();
}

void TreeLiveStream::on_device_connected(QTreeWidgetItem* device_item) {
  request_pipelines(shell::Tree::item_record(device_item));
}

void TreeLiveStream::request_pipelines(const QJsonObject& device) {
  if (!services_.api) return;
  // Null once this tree is destroyed, so a late reply is dropped.
  QPointer<TreeLiveStream> self(this);
  services_.api->list_pipelines(
      [self](std::optional<api::RecordItems> result) {
        if (self) self->pipelines_result(result);
      },
      device);
}

void TreeLiveStream::pipelines_result(const std::optional<api::RecordItems>& result) {
  // A refusal was already reported by the communicator.
  if (!result) return;
  QTreeWidgetItem* device_item = tree_->find_item("device", result->record.value("id").toString());
  if (!device_item) {
    log_missing_device(result->record);
    return;
  }
  // Clearing first keeps a repeated list from doubling the rows.
  tree_->clear_item_childs_recursive(device_item);
  add_pipeline_children(*tree_, device_item, shell::Tree::item_record(device_item), result->items);
}

void TreeLiveStream::item_double_clicked(QTreeWidgetItem* item) {
  const QJsonObject record = shell::Tree::item_record(item);
  const QString type = record.value("type").toString();
  // Checked before both branches: without a connection there is neither a window nor a new
  // request.
  if (!is_connected(record)) return;
  if (type == QLatin1String("pipeline"))
    shell::open_live_window(record);
  else if (type == QLatin1String("device"))
    request_pipelines(record);
}

}  // namespace corvexa::devices
