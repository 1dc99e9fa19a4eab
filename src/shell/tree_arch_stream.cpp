/*
 * Builds the archive tree from the registry and keeps each device's children in step with its
 * connection. A status change reaches decorate_device_item, which sets the icon and either adds
 * the children and starts three requests or removes the children. The answers come back later
 * through media_result, pipelines_result and tampering_result, which find their item again by type
 * and id rather than keeping a pointer, because the tree may have been rebuilt meanwhile. Each
 * child's record is a copy of its parent's with another type, so the device id is present at every
 * level.
 */
#include "shell/tree_arch_stream.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

#include "api/api_async_comunicator.h"
#include "conn/secured_connection_manager.h"
#include "core/fonts.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "core/stylable.h"
#include "shell/device_icons.h"
#include "shell/group_placement.h"
#include "shell/shell_window.h"
#include "shell/tree.h"
#include "shell/window_openers.h"

namespace corvexa::shell {
namespace {

Q_LOGGING_CATEGORY(lc_arch_tree, "app.shell.tree")

void log_missing_device(const QJsonObject& record) {
  qCWarning(lc_arch_tree).noquote()
      << "Device not found in tree"
      << QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Media listings name the recorded inputs; an entry may also come as a record.
QStringList sorted_names(const QJsonValue& list) {
  // Both forms may be mixed: "yard" and a record named "gate" give gate, yard. A value that is not
  // an array gives no names. The sort is case-sensitive, so "Yard" would come before "gate".
  QStringList names;
  for (const QJsonValue& value : list.toArray())
    names.append(value.isObject() ? value.toObject().value("name").toString() : value.toString());
  names.sort();
  return names;
}

api::ApiAsyncComunicator* guest_api() {
  // Null without a shell window; the request methods then do nothing and the lists stay as they
  // are.
  ShellWindow* window = find_shell_window();
  return window ? window->api() : nullptr;
}

}  // namespace

TreeArchStream::TreeArchStream(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(tr("Historical data"), this);
  QFont heading_font = default_font();
  heading_font.setPointSize(get_default_font_size() + 2);
  heading_font.setBold(true);
  heading->setFont(heading_font);
  layout->addWidget(heading);
  // Expand-all is off, so adding a child opens just its direct parent instead of the whole tree.
  tree_ = new Tree(this, false);
  layout->addWidget(tree_, 1);

  connect(tree_->tree(), &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { item_double_clicked(item); });
  // Without a shell window nothing is connected, and the tree changes only through direct calls or
  // a theme change.
  if (ShellWindow* window = find_shell_window()) {
    connect(window, &ShellWindow::database_changed, this, [this] { repopulate_tree(); });
    if (window->cman())
      connect(window->cman(), &conn::SecuredConnectionManager::connection_status_changed, this,
              &TreeArchStream::refresh_device);
  }
  repopulate_tree();
}

void TreeArchStream::repopulate_tree() {
  // Notes the theme whose icons the items are about to get; changeEvent compares against it.
  built_for_style_ = current_style_name();
  // Deletes every item, so no item pointer may be kept across a rebuild. Devices that are
  // connected get their children and requests again in the loop below.
  tree_->tree()->clear();
  for (QTreeWidgetItem* item : populate_registry_tree(*tree_, get_database()))
    decorate_device_item(item, status_lookup_(Tree::item_record(item).value("id").toString()));
}

void TreeArchStream::refresh_device(const QString& id) {
  if (QTreeWidgetItem* item = tree_->find_item("device", id))
    decorate_device_item(item, status_lookup_(id));
}

void TreeArchStream::decorate_device_item(QTreeWidgetItem* item,
                                          std::optional<conn::ConnectionStatus> status) {
  Tree::set_item_icon(item, device_status_icon(status));
  // A device without a connection record gets only its icon; its children, if any, are not
  // touched.
  if (!status) return;
  switch (*status) {
    case conn::ConnectionStatus::CONNECTED: add_device_children(item); break;
    case conn::ConnectionStatus::ERROR:
    case conn::ConnectionStatus::DISCONNECTED: tree_->clear_item_childs_recursive(item); break;
    // The states in between change only the icon, so the children stay until the connection has
    // ended or failed.
    case conn::ConnectionStatus::CONNECTING:
    case conn::ConnectionStatus::DISCONNECTING: break;
  }
}

// Every role may read recordings, so every connected device gets the same
// children; a repeated CONNECTED notice only refreshes their lists.
void TreeArchStream::add_device_children(QTreeWidgetItem* device_item) {
  const QJsonObject device = Tree::item_record(device_item);
  // The three fixed children are made once, and before the requests, because the results look up
  // the "streams" and "pipelines" items and are dropped if these are absent.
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
  QJsonObject record = Tree::item_record(parent);
  // Only the type differs from the parent's record: a device with id "7" gets a child of type
  // "streams" with id "7", and find_item can tell the two apart by that pair.
  record["type"] = type;
  QTreeWidgetItem* item = tree_->addChildItem(parent, text, record);
  Tree::set_item_icon(item, icon);
  return item;
}

QTreeWidgetItem* TreeArchStream::list_item_for(const QString& type, const QJsonObject& device) {
  // Finds nothing when the device lost its children or left the registry while the request was
  // running; the result is then logged and dropped.
  QTreeWidgetItem* item = tree_->find_item(type, device.value("id").toString());
  if (!item) log_missing_device(device);
  return item;
}

void TreeArchStream::media_result(const std::optional<api::RecordItems>& result) {
  // No result leaves the old list standing, whereas an empty list clears it.
  if (!result) return;
  QTreeWidgetItem* streams = list_item_for("streams", result->record);
  if (!streams) return;
  // The list is replaced as a whole, so repeated answers do not add duplicates.
  tree_->clear_item_childs_recursive(streams);
  for (const QString& name : sorted_names(result->items)) {
    QJsonObject record = Tree::item_record(streams);
    // "stream" marks a single recording that can be opened, "streams" the list that holds it.
    record["type"] = "stream";
    record["stream"] = name;
    Tree::set_item_icon(tree_->addChildItem(streams, name, record), STREAM_ARCH_ICON_NAME);
  }
}

void TreeArchStream::pipelines_result(const std::optional<api::RecordItems>& result) {
  if (!result) return;
  QTreeWidgetItem* pipelines = list_item_for("pipelines", result->record);
  if (!pipelines) return;
  tree_->clear_item_childs_recursive(pipelines);
  QJsonObject device = Tree::item_record(pipelines);
  // The list item's own record has the type "pipelines"; the children are built from a record with
  // the device's type.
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
  QTreeWidgetItem* existing = tree_->find_item("tampering", id);
  // Adds or removes the view only when the flag and the tree disagree, so a repeated answer
  // changes nothing and a device has at most one. Deleting a QTreeWidgetItem also takes it out of
  // its parent.
  if (result.flag && !existing)
    add_child(device_item, tr("Tampering"), "tampering", TAMPERING_ICON);
  else if (!result.flag && existing)
    delete existing;
}

void TreeArchStream::request_media(const QJsonObject& device) {
  api::ApiAsyncComunicator* guest = guest_api();
  if (!guest) return;
  // The answer may arrive after this widget is gone; the QPointer is null by then and the callback
  // does nothing.
  QPointer<TreeArchStream> self(this);
  guest->list_media(
      [self](std::optional<api::RecordItems> result) {
        if (self) self->media_result(result);
      },
      device);
}

void TreeArchStream::request_pipelines(const QJsonObject& device) {
  api::ApiAsyncComunicator* guest = guest_api();
  if (!guest) return;
  QPointer<TreeArchStream> self(this);
  guest->list_pipelines(
      [self](std::optional<api::RecordItems> result) {
        if (self) self->pipelines_result(result);
      },
      device);
}

void TreeArchStream::request_tampering(const QJsonObject& device) {
  api::ApiAsyncComunicator* guest = guest_api();
  if (!guest) return;
  QPointer<TreeArchStream> self(this);
  guest->check_tampering_exists(
      [self](api::RecordFlag result) {
        if (self) self->tampering_result(result);
      },
      device);
}

bool TreeArchStream::is_connected(const QJsonObject& record) const {
  // A device without a connection record compares unequal, so it counts as not connected.
  return status_lookup_(record.value("id").toString()) == conn::ConnectionStatus::CONNECTED;
}

void TreeArchStream::item_double_clicked(QTreeWidgetItem* item) {
  const QJsonObject record = Tree::item_record(item);
  const QString type = record.value("type").toString();
  static const QStringList openable{"stream", "pipeline", "grafana", "tampering"};
  // These open straight from their record, with no connection check at this point.
  if (openable.contains(type)) {
    open_archive_window(record);
    return;
  }
  // What remains here is a refresh: a double click on one of the two list items of a connected
  // device asks for its list again. Other items, such as the device itself, fall through without
  // effect.
  if (!is_connected(record)) return;
  QJsonObject device = record;
  device["type"] = "device";
  if (type == QLatin1String("streams"))
    request_media(device);
  else if (type == QLatin1String("pipelines"))
    request_pipelines(device);
}

void TreeArchStream::changeEvent(QEvent* event) {
  // A style change can come without a change of theme; comparing the names avoids a needless
  // rebuild, which would drop the lists and request them anew.
  if (event->type() == QEvent::StyleChange && current_style_name() != built_for_style_)
    repopulate_tree();
  QWidget::changeEvent(event);
}

}  // namespace corvexa::shell
