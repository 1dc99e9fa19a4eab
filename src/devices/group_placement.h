#pragma once
// Where the groups of the device registry go in a tree: in registry order,
// except that a group's parent is always placed before it, whatever order the
// registry holds them in.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QTreeWidgetItem;

namespace corvexa::shell {
class Tree;
}

namespace corvexa::devices {

struct GroupPlacement {
  QJsonObject record;
  QString parent_id;  // "" = top level
};

// Groups in placement order with the parent each goes under. A group whose
// parent exists nowhere goes to the top level and is logged as a consistency
// problem. Non-group records are ignored.
QList<GroupPlacement> place_groups(const QJsonArray& registry);

// Fills the tree with the registry's groups (placed as above, with the group
// icon, expanded or collapsed by their `expanded`) and its devices (registry
// order, under their group when it is in the tree, otherwise at the top
// level). Items carry copies of the records; nothing is draggable. Returns the
// device items in registry order, for the caller to decorate.
QList<QTreeWidgetItem*> populate_registry_tree(shell::Tree& tree, const QJsonArray& registry);

}  // namespace corvexa::devices
