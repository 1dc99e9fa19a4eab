/*
 * Builds a tickable tree from the registry's groups and devices and translates between its check
 * marks and a list of serials. Each device item carries its serial under SERIAL_ROLE, which is how
 * the other methods tell devices from groups. The tree is thrown away and rebuilt when the
 * registry changes or the style gets another name, with the ticks carried across as serials
 * because the items themselves do not survive.
 */
#include "dashboards/alerts/devices_selection_tree.h"

#include <QEvent>
#include <QTreeWidgetItemIterator>

#include "conn/secured_connection_manager.h"
#include "core/device_registry.h"
#include "core/resource_names.h"
#include "dashboards/dashboards_logging.h"
#include "devices/device_icons.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

DevicesSelectionTree::DevicesSelectionTree(const shell::AppServices& services, QWidget* parent)
    : QTreeWidget(parent), services_(services), built_style_(current_style_name()) {
  setHeaderHidden(true);
  setColumnCount(1);
  if (services_.registry)
    connect(services_.registry, &DeviceRegistry::changed, this, &DevicesSelectionTree::rebuild);
  rebuild();
}

void DevicesSelectionTree::rebuild() {
  // Must be read before clear(), which deletes the items that hold the ticks.
  const QStringList ticked = ticked_serials();
  clear();
  // The map points at items that clear() has just deleted, so it has to be emptied as well.
  groups_.clear();
  if (!services_.registry) return;
  try {
    add_groups();
    add_devices();
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << "Device registry not readable:" << error.what();
  }
  expandAll();
  set_ticked_serials(ticked);
}

void DevicesSelectionTree::add_groups() {
  const QList<GroupRecord> groups = services_.registry->groups();
  for (const GroupRecord& group : groups) {
    auto* item = new QTreeWidgetItem(QStringList{group.name()});
    item->setIcon(0, get_stylable_icon(GROUP_ICON_NAME));
    // With auto-tristate Qt derives a group's mark from its children and passes a click on the
    // group down to them.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Unchecked);
    groups_.insert(group.id(), item);
  }
  // A second pass, because a group may be listed before its parent and every item must exist
  // before nesting. A group whose parent is unknown, or is itself, goes to the top level.
  for (const GroupRecord& group : groups) {
    QTreeWidgetItem* item = groups_.value(group.id());
    QTreeWidgetItem* parent = groups_.value(group.group_id());
    if (parent && parent != item)
      parent->addChild(item);
    else
      addTopLevelItem(item);
  }
}

void DevicesSelectionTree::add_devices() {
  for (const DeviceRecord& device : services_.registry->devices()) {
    auto* item = new QTreeWidgetItem(QStringList{device.name()});
    item->setIcon(0, device_icon(device.id()));
    const QString serial = device.serial_number().trimmed();
    item->setData(0, SERIAL_ROLE, serial);
    if (serial.isEmpty()) {
      // Alerts are kept by serial number: a device never connected has none.
      item->setFlags(Qt::ItemIsEnabled);
    } else {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Unchecked);
      item->setToolTip(0, serial);
    }
    // Groups must already be in groups_, so add_groups() runs first; a device with an unknown
    // group goes to the top level.
    if (QTreeWidgetItem* group = groups_.value(device.group_id()))
      group->addChild(item);
    else
      addTopLevelItem(item);
  }
}

QIcon DevicesSelectionTree::device_icon(const QString& device_id) const {
  // Stays empty without a connection manager or a connection, and the icon lookup takes that as a
  // case of its own.
  std::optional<conn::ConnectionStatus> status;
  if (services_.cman)
    if (const auto connection = services_.cman->get_connection(device_id, false))
      status = connection->connection_status;
  return get_stylable_icon(devices::device_status_icon(status));
}

// Leaves out groups and devices without a serial, as neither has text under SERIAL_ROLE. The
// const_cast is there because the iterator accepts only a non-const tree.
QList<QTreeWidgetItem*> DevicesSelectionTree::device_items() const {
  QList<QTreeWidgetItem*> items;
  for (QTreeWidgetItemIterator it(const_cast<DevicesSelectionTree*>(this)); *it; ++it)
    if (!(*it)->data(0, SERIAL_ROLE).toString().isEmpty()) items.append(*it);
  return items;
}

// Devices sharing a serial are ticked together, and a serial with no item is ignored.
void DevicesSelectionTree::set_ticked_serials(const QStringList& serials) {
  for (QTreeWidgetItem* item : device_items())
    item->setCheckState(
        0, serials.contains(item->data(0, SERIAL_ROLE).toString()) ? Qt::Checked : Qt::Unchecked);
}

QStringList DevicesSelectionTree::ticked_serials() const {
  QStringList serials;
  for (QTreeWidgetItem* item : device_items()) {
    const QString serial = item->data(0, SERIAL_ROLE).toString();
    if (item->checkState(0) == Qt::Checked && !serials.contains(serial)) serials.append(serial);
  }
  return serials;
}

QTreeWidgetItem* DevicesSelectionTree::device_item(const QString& serial) const {
  for (QTreeWidgetItem* item : device_items())
    if (item->data(0, SERIAL_ROLE).toString() == serial) return item;
  return nullptr;
}

void DevicesSelectionTree::changeEvent(QEvent* event) {
  QTreeWidget::changeEvent(event);
  // Icons are fetched when the items are built, so they need a rebuild once the style's name
  // differs; style events that keep the name are skipped.
  if (event->type() != QEvent::StyleChange || current_style_name() == built_style_) return;
  built_style_ = current_style_name();
  rebuild();
}

}  // namespace corvexa::dashboards
