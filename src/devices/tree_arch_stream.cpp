/*
 * Hangs media, pipeline, Grafana and tampering items under connected devices and opens archive
 * windows from them. A connection notice adds the fixed children, then sends three requests whose
 * replies arrive later through media_result, pipelines_result and tampering_result. Each reply
 * finds its item again by type and device id, because the tree may have changed since the request.
 * A double-click either opens a window or asks for a list again.
 */
#include "devices/tree_arch_stream.h"

#include <QJsonArray>
#include <QPointer>
#include <QTreeWidgetItem>

#include "api/api_async_comunicator.h"
#include "core/device_record.h"
#include "core/resource_names.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/tree.h"
#include "shell/window_openers.h"

namespace corvexa::devices {
namespace {

// Media listings name the recorded inputs; an entry may also come as a record.
QStringList sorted_names(const QJsonObject& device, const QJsonValue& list) {
  QStringList names;
  // A value that is not an array becomes an empty one, so such a reply yields no names.
  const QJsonArray entries = list.toArray();
  for (qsizetype index = 0; index < entries.size() && index < MAX_LISTED_ITEMS; ++index) {
    const QJsonValue& value = entries[index];
    names.append((value.isObject() ? value.toObject().value("name").toString() : value.toString())
                     .left(MAX_NAME_LENGTH));
  }
  if (entries.size() > MAX_LISTED_ITEMS)
    listed_objects(device, list, "recorded streams");  // says what was cut
  // Sorting follows the cut, so a long list keeps the first MAX_LISTED_ITEMS entries as received,
  // not the first ones in alphabetical order.
  names.sort();
  return names;
}

}  // namespace

TreeArchStream::TreeArchStream(const shell::AppServices& services, QWidget* parent)
    : DeviceStreamTree(services, tr("Historical data"), parent) {
  shell::set_help_key(this, shell::HELP_ARCHIVE_VIDEO);
  // In this constructor's body a virtual call already reaches this class's overrides; during the
  // base constructor it would not.
  repopulate_tree();
}

// Every role may read recordings, so every connected device gets the same
// children; a repeated CONNECTED notice only refreshes their lists.
void TreeArchStream::on_device_connected(QTreeWidgetItem* device_item) {
  const QJsonObject device = shell::Tree::item_record(device_item);
  if (device_item->childCount() == 0) {
    add_child(device_item, tr("Video streams"), "streams", STREAM_ARCH_ICON_NAME);
    add_child(device_item, tr("Analytical pipelines"), "pipelines", STREAM_ICON_NAME);
    add_child(device_item, tr("Grafana"), "grafana", GRAFANA_ICON);
  }
  request_media(device);
  request_pipelines(device);
  request_tampering(device);
}

QTreeWidgetItem* TreeArchStream::add_child(QTreeWidgetItem* parent, const QString& text,
                                           const QString& type, const QString& icon) {
  // The child's record is a copy of its parent's with another type, so the device's id travels
  // with it and the pair of type and id can be looked up later.
  QJsonObject record = shell::Tree::item_record(parent);
  record["type"] = type;
  QTreeWidgetItem* item = tree_->addChildItem(parent, text, record);
  shell::Tree::set_item_icon(item, icon);
  return item;
}

QTreeWidgetItem* TreeArchStream::list_item_for(const QString& type, const QJsonObject& device) {
  QTreeWidgetItem* item = tree_->find_item(type, device.value("id").toString());
  if (!item) log_missing_device(device);
  return item;
}

void TreeArchStream::media_result(const std::optional<api::RecordItems>& result) {
  if (!result) return;
  QTreeWidgetItem* streams = list_item_for("streams", result->record);
  if (!streams) return;
  // The old rows go first, so a repeated listing replaces them instead of doubling them.
  tree_->clear_item_childs_recursive(streams);
  for (const QString& name : sorted_names(result->record, result->items)) {
    QJsonObject record = shell::Tree::item_record(streams);
    record["type"] = "stream";
    record["stream"] = name;
    shell::Tree::set_item_icon(tree_->addChildItem(streams, name, record), STREAM_ARCH_ICON_NAME);
  }
}

void TreeArchStream::pipelines_result(const std::optional<api::RecordItems>& result) {
  if (!result) return;
  QTreeWidgetItem* pipelines = list_item_for("pipelines", result->record);
  if (!pipelines) return;
  tree_->clear_item_childs_recursive(pipelines);
  QJsonObject device = shell::Tree::item_record(pipelines);
  // The record was copied from the list item and says "pipelines"; the children are to be built
  // from a device record, so the type is put back.
  device["type"] = "device";
  add_pipeline_children(*tree_, pipelines, device, result->items);
}

void TreeArchStream::tampering_result(const api::RecordFlag& result) {
  const QString id = result.record.value("id").toString();
  QTreeWidgetItem* device_item = tree_->find_item("device", id);
  if (!device_item) {
    log_missing_device(result.record);
    return;
  }
  // Only a difference between flag and tree leads to a change: true with no item adds one, false
  // with an item deletes it, and a repeated answer does nothing.
  QTreeWidgetItem* existing = tree_->find_item("tampering", id);
  if (result.flag && !existing)
    add_child(device_item, tr("Tampering"), "tampering", TAMPERING_ICON);
  else if (!result.flag && existing)
    delete existing;
}

void TreeArchStream::request_media(const QJsonObject& device) {
  api::ApiAsyncComunicator* guest = services_.api;
  if (!guest) return;
  // The reply may come after this tree is destroyed; the QPointer is null by then and the callback
  // does nothing.
  QPointer<TreeArchStream> self(this);
  guest->list_media(
      [self](std::optional<api::RecordItems> result) {
        if (self) self->media_result(result);
      },
      device);
}

void TreeArchStream::request_pipelines(const QJsonObject& device) {
  api::ApiAsyncComunicator* guest = services_.api;
  if (!guest) return;
  QPointer<TreeArchStream> self(this);
  guest->list_pipelines(
      [self](std::optional<api::RecordItems> result) {
        if (self) self->pipelines_result(result);
      },
      device);
}

void TreeArchStream::request_tampering(const QJsonObject& device) {
  api::ApiAsyncComunicator* guest = services_.api;
  if (!guest) return;
  QPointer<TreeArchStream> self(this);
  guest->check_tampering_exists(
      [self](api::RecordFlag result) {
        if (self) self->tampering_result(result);
      },
      device);
}

void TreeArchStream::item_double_clicked(QTreeWidgetItem* item) {
  const QJsonObject record = shell::Tree::item_record(item);
  const QString type = record.value("type").toString();
  static const QStringList openable{"stream", "pipeline", "grafana", "tampering"};
  // Tested ahead of the connection check, so opening these items does not depend on the device's
  // current state.
  if (openable.contains(type)) {
    shell::open_archive_window(record);
    return;
  }
  if (!is_connected(record)) return;
  QJsonObject device = record;
  device["type"] = "device";
  if (type == QLatin1String("streams"))
    request_media(device);
  else if (type == QLatin1String("pipelines"))
    request_pipelines(device);
}

}  // namespace corvexa::devices
