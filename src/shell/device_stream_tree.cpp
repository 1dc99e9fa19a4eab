/*
 * Shows the registered devices as a tree whose icons and child items follow the connection status.
 * repopulate_tree() rebuilds everything from the database, while refresh_device() updates one
 * device when its status changes; both ask status_lookup_ and pass the answer to
 * decorate_device_item(), which sets the icon and adds or clears children. A rebuild is set off by
 * a database change or by a new theme. The free functions supply the main window's connection
 * status, pipeline items and a log message.
 */
#include "shell/device_stream_tree.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

#include "conn/secured_connection_manager.h"
#include "core/fonts.h"
#include "core/settings.h"
#include "core/stylable.h"
#include "shell/device_icons.h"
#include "shell/group_placement.h"
#include "shell/shell_window.h"
#include "shell/tree.h"

namespace corvexa::shell {
namespace {

Q_LOGGING_CATEGORY(lc_stream_tree, "app.shell.tree")

QList<QJsonObject> sorted_by(const QJsonValue& list, const QString& key) {
  // A value that is not an array gives an empty list, and an object without the key sorts first,
  // as an empty string. The comparison is case-sensitive, so "Zone" comes before "area"; equal
  // names keep their incoming order.
  QList<QJsonObject> objects;
  for (const QJsonValue& value : list.toArray()) objects.append(value.toObject());
  std::stable_sort(objects.begin(), objects.end(),
                   [&key](const QJsonObject& a, const QJsonObject& b) {
                     return a.value(key).toString() < b.value(key).toString();
                   });
  return objects;
}

}  // namespace

// An empty result means that there is no main window, no connection manager or no connection for
// this id, which is not the same as DISCONNECTED.
std::optional<conn::ConnectionStatus> main_window_connection_status(const QString& id) {
  ShellWindow* window = find_shell_window();
  if (!window || !window->cman()) return std::nullopt;
  const auto connection = window->cman()->get_connection(id);
  if (!connection) return std::nullopt;
  return connection->connection_status;
}

void add_pipeline_children(Tree& tree, QTreeWidgetItem* parent, const QJsonObject& device,
                           const QJsonValue& pipelines) {
  for (const QJsonObject& pipeline : sorted_by(pipelines, "pipeline")) {
    const QString name = pipeline.value("pipeline").toString();
    // Starts from a copy of the device's record, so a pipeline item keeps the device's own fields,
    // such as the "id" that is_connected() looks up; only "type" and "stream" are replaced.
    QJsonObject record = device;
    record["type"] = "pipeline";
    record["stream"] = name;
    QTreeWidgetItem* item = tree.addChildItem(parent, name, record);
    Tree::set_item_icon(item, pipeline_status_icon(pipeline.value("status").toString()));
  }
}

void log_missing_device(const QJsonObject& record) {
  // The compact form keeps the record on one log line, and noquote() stops its quotation marks
  // from being escaped.
  qCWarning(lc_stream_tree).noquote()
      << "Device not found in tree"
      << QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

DeviceStreamTree::DeviceStreamTree(const QString& heading, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(heading, this);
  QFont heading_font = default_font();
  heading_font.setPointSize(get_default_font_size() + 2);
  heading_font.setBold(true);
  label->setFont(heading_font);
  layout->addWidget(label);
  tree_ = new Tree(this, false);
  layout->addWidget(tree_, 1);

  connect(tree_->tree(), &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { item_double_clicked(item); });
  // The signals are connected only if the main window, and for status changes its connection
  // manager, exist at this moment; neither is looked for again later.
  if (ShellWindow* window = find_shell_window()) {
    connect(window, &ShellWindow::database_changed, this, [this] { repopulate_tree(); });
    if (window->cman())
      connect(window->cman(), &conn::SecuredConnectionManager::connection_status_changed, this,
              &DeviceStreamTree::refresh_device);
  }
}

void DeviceStreamTree::repopulate_tree() {
  // Recorded on every rebuild, so the further style events of the same theme find equal names in
  // changeEvent() and do not rebuild again.
  built_for_style_ = current_style_name();
  // Deletes the items, so item pointers obtained before a rebuild must not be used after it.
  tree_->tree()->clear();
  for (QTreeWidgetItem* item : populate_registry_tree(*tree_, get_database()))
    decorate_device_item(item, status_lookup_(Tree::item_record(item).value("id").toString()));
}

void DeviceStreamTree::refresh_device(const QString& id) {
  // A status change for a device that has no item in the tree is ignored.
  if (QTreeWidgetItem* item = tree_->find_item("device", id))
    decorate_device_item(item, status_lookup_(id));
}

void DeviceStreamTree::decorate_device_item(QTreeWidgetItem* item,
                                            std::optional<conn::ConnectionStatus> status) {
  Tree::set_item_icon(item, device_status_icon(status));
  // With an unknown status only the icon changes; existing children stay.
  if (!status) return;
  switch (*status) {
    case conn::ConnectionStatus::CONNECTED: on_device_connected(item); break;
    case conn::ConnectionStatus::ERROR:
    // Streams are not offered for a device that is not connected, so its children go.
    case conn::ConnectionStatus::DISCONNECTED: tree_->clear_item_childs_recursive(item); break;
    case conn::ConnectionStatus::CONNECTING:
    // Children stay as they are during a transition, until the status that follows it settles the
    // matter.
    case conn::ConnectionStatus::DISCONNECTING: break;
  }
}

bool DeviceStreamTree::is_connected(const QJsonObject& record) const {
  // An empty status compares unequal to CONNECTED, so an unknown device counts as not connected.
  return status_lookup_(record.value("id").toString()) == conn::ConnectionStatus::CONNECTED;
}

void DeviceStreamTree::changeEvent(QEvent* event) {
  // Style sheets are re-applied for many reasons; only a new theme means new icons.
  if (event->type() == QEvent::StyleChange && current_style_name() != built_for_style_)
    repopulate_tree();
  QWidget::changeEvent(event);
}

}  // namespace corvexa::shell
