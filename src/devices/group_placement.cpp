/*
 * Turns the flat registry list into nested tree items. Placer first orders the groups so that each
 * parent comes before its children, whatever their order in the registry; populate_registry_tree()
 * then creates the group items in that order, hangs the devices below them and finally restores
 * which groups are open.
 */
#include "devices/group_placement.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTreeWidgetItem>
#include <deque>

#include "core/resource_names.h"
#include "shell/tree.h"

namespace corvexa::devices {
namespace {

Q_LOGGING_CATEGORY(lc_groups, "app.devices.tree")

class Placer {
public:
  explicit Placer(const QJsonArray& registry) {
    for (const QJsonValue& value : registry) {
      const QJsonObject record = value.toObject();
      if (record.value("type").toString() == QLatin1String("group")) queue_.push_back(record);
    }
  }

  QList<GroupPlacement> run() {
    while (!queue_.empty()) {
      const QJsonObject group = queue_.front();
      queue_.pop_front();
      place(group);
    }
    return placed_;
  }

private:
  // Places the missing ancestors first, by recursion. With C in B, B in A and the registry order
  // C, B, A, placing C takes B from the queue, which takes A, and the result is A, B, C.
  void place(const QJsonObject& group) {
    const QString id = group.value("id").toString();
    const QString parent = group.value("group_id").toString();
    if (parent.isEmpty() || placed_ids_.contains(parent)) {
      add(group, parent);
      return;
    }
    if (auto queued = take_queued(parent)) {
      // The parent is out of the queue before it is placed, so a cycle of
      // groups ends at the top level instead of recursing for ever.
      place(*queued);
      add(group, parent);
      return;
    }
    // Reached when the parent is not in the registry or is itself waiting higher up in this
    // recursion. If X is in Y and Y in X, placing X takes Y, Y finds X neither placed nor queued
    // and goes to the top level, and X then goes below Y.
    qCCritical(lc_groups).noquote()
        << QStringLiteral("There is problem with database consistency on item %1").arg(id);
    add(group, QString());
  }

  std::optional<QJsonObject> take_queued(const QString& id) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->value("id").toString() == id) {
        // Copied before the erase, which destroys the element and invalidates the iterator.
        QJsonObject record = *it;
        queue_.erase(it);
        return record;
      }
    }
    return std::nullopt;
  }

  void add(const QJsonObject& group, const QString& parent_id) {
    // The list and the id set must grow together: place() trusts the set to tell that a parent
    // already stands earlier in the list.
    placed_.append({group, parent_id});
    placed_ids_.insert(group.value("id").toString());
  }

  std::deque<QJsonObject> queue_;
  QList<GroupPlacement> placed_;
  QSet<QString> placed_ids_;
};

}  // namespace

QList<GroupPlacement> place_groups(const QJsonArray& registry) { return Placer(registry).run(); }

QList<QTreeWidgetItem*> populate_registry_tree(shell::Tree& tree, const QJsonArray& registry) {
  QHash<QString, QTreeWidgetItem*> groups;
  QList<QPair<QTreeWidgetItem*, bool>> expansions;
  for (const GroupPlacement& placement : place_groups(registry)) {
    const QString name = placement.record.value("name").toString();
    // The parent's item already exists, thanks to the order of place_groups(); an id not in the
    // hash gives null and so a top-level item.
    QTreeWidgetItem* parent = groups.value(placement.parent_id);
    QTreeWidgetItem* item = parent ? tree.addChildItem(parent, name, placement.record, {}, false)
                                   : tree.addTopLevelItem(name, placement.record);
    shell::Tree::set_item_icon(item, GROUP_ICON_NAME);
    groups.insert(placement.record.value("id").toString(), item);
    expansions.append({item, placement.record.value("expanded").toBool()});
  }
  QList<QTreeWidgetItem*> devices;
  for (const QJsonValue& value : registry) {
    const QJsonObject record = value.toObject();
    if (record.value("type").toString() != QLatin1String("device")) continue;
    const QString name = record.value("name").toString();
    // A device whose group is unknown is still shown, at the top level.
    QTreeWidgetItem* parent = groups.value(record.value("group_id").toString());
    devices.append(parent ? tree.addChildItem(parent, name, record, {}, false)
                          : tree.addTopLevelItem(name, record));
  }
  // Last, so that nothing added afterwards changes what the user left open.
  for (const auto& [item, expanded] : expansions) item->setExpanded(expanded);
  return devices;
}

}  // namespace corvexa::devices
