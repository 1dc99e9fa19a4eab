#pragma once
// Turns the device tree's groups and devices into the registry array: each
// group before everything inside it, siblings in on-screen order, every
// record's group_id taken from its parent and group_name cleared, and each
// group's `expanded` taken from its item. Pure logic, no widgets.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace corvexa::devices {

struct RegistryTreeNode {
  QJsonObject record;  // a group or device record; other kinds are left out
  bool expanded = false;
  QList<RegistryTreeNode> children;
};

QJsonArray registry_from_tree(const QList<RegistryTreeNode>& top_level);

}  // namespace corvexa::devices
