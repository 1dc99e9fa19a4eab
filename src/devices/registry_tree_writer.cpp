/*
 * Recursion hands the enclosing group's id down as parent_id and one shared array along, so a
 * record is appended before its children and the id stored in each record comes from the tree, not
 * from what the record held.
 */
#include "devices/registry_tree_writer.h"

#include "core/settings.h"

namespace corvexa::devices {

namespace {

void write_nodes(const QList<RegistryTreeNode>& nodes, const QString& parent_id, QJsonArray& out) {
  for (const RegistryTreeNode& node : nodes) {
    const QString type = node.record.value("type").toString();
    // Skipping a node drops its whole subtree too.
    if (type != GROUP && type != DEVICE) continue;
    QJsonObject record = node.record;
    record["group_id"] = parent_id;
    record["group_name"] = QString();
    if (type == GROUP) record["expanded"] = node.expanded;
    out.append(record);
    // Editor and pipeline items under a device are not part of the registry.
    if (type == GROUP) write_nodes(node.children, record.value("id").toString(), out);
  }
}

}  // namespace

QJsonArray registry_from_tree(const QList<RegistryTreeNode>& top_level) {
  QJsonArray out;
  write_nodes(top_level, QString(), out);
  return out;
}

}  // namespace corvexa::devices
