// Where the registry's groups and devices go in a tree: parents before their
// sub-groups whatever the registry's order, missing parents and cycles.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTreeWidgetItemIterator>

#include "devices/group_placement.h"
#include "shell/tree.h"
#include "support/log_capture.h"
#include "support/registry_records.h"

namespace corvexa::devices {
namespace {

using shell::Tree;
using test::LogCapture;

// Checks how a flat registry array becomes a tree. Some tests look at the plain list from
// place_groups(), which pairs a group's record with the parent it ends up under; others let
// populate_registry_tree() fill a real Tree and inspect the items. The records come from small
// builders, so a case is described by ids and parent ids alone. Where a parent is missing or
// groups form a cycle, the log is captured as well, because the repair has to be reported.
QJsonObject group(const QString& id, const QString& parent, bool expanded = false) {
  return test::RecordBuilder::group(id, "Group " + id).in_group(parent).expanded(expanded);
}

QJsonObject device(const QString& id, const QString& group_id) {
  return test::RecordBuilder::device(id, "Device " + id).in_group(group_id);
}

// Reduces the placements to (id, parent id) pairs in the order they were returned, so one
// comparison covers both the parents and the order.
QList<QPair<QString, QString>> placed(const QJsonArray& registry) {
  QList<QPair<QString, QString>> result;
  for (const GroupPlacement& placement : place_groups(registry))
    result.append({placement.record.value("id").toString(), placement.parent_id});
  return result;
}

// "parent/child" paths of every item in pre-order.
QStringList paths(const Tree& tree) {
  QStringList result;
  for (QTreeWidgetItemIterator it(tree.tree()); *it; ++it) {
    QString path = (*it)->text(0);
    // Walks up to the top level and puts each ancestor's name in front: Device d1 becomes Group
    // g3/Device d1, then Group g2/Group g3/Device d1, and so on.
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) path = p->text(0) + "/" + path;
    result.append(path);
  }
  return result;
}

TEST(GroupPlacement, SubGroupsListedBeforeTheirParentsPlaceAsPreOrder) {
  const QJsonArray pre_order{group("g1", ""),   group("g2", "g1"),  group("g3", "g2"),
                             group("g4", ""),   device("d1", "g3"), device("d2", ""),
                             device("d3", "g4")};
  const QJsonArray shuffled{device("d1", "g3"), group("g3", "g2"), device("d2", ""),
                            group("g4", ""),    group("g2", "g1"), device("d3", "g4"),
                            group("g1", "")};
  // Devices are absent because only groups are placed here. A parent stands before its sub-group,
  // so an item for the parent exists when the child needs it.
  const QList<QPair<QString, QString>> expected{{"g1", ""}, {"g2", "g1"}, {"g3", "g2"}, {"g4", ""}};
  EXPECT_EQ(placed(pre_order), expected);
  EXPECT_EQ(placed(shuffled), expected);

  Tree from_pre_order, from_shuffled;
  populate_registry_tree(from_pre_order, pre_order);
  populate_registry_tree(from_shuffled, shuffled);
  QStringList pre = paths(from_pre_order), shuf = paths(from_shuffled);
  // Sorting removes the order of siblings from the comparison: what has to match is the path of
  // each item.
  pre.sort();
  shuf.sort();
  EXPECT_EQ(pre, shuf);
  EXPECT_TRUE(pre.contains("Group g1/Group g2/Group g3/Device d1"));
}

TEST(GroupPlacement, AMissingParentPutsTheGroupAtTheTopAndIsLogged) {
  LogCapture log;
  const QJsonArray registry{group("g1", ""), group("orphan", "gone"), group("kid", "orphan")};
  // The orphan loses its unknown parent "gone" and moves to the top, while "kid" stays under the
  // orphan. One error is therefore logged for the orphan and none for its child.
  EXPECT_EQ(placed(registry),
            (QList<QPair<QString, QString>>{{"g1", ""}, {"orphan", ""}, {"kid", "orphan"}}));
  EXPECT_TRUE(log.contains("There is problem with database consistency on item orphan"));
  EXPECT_FALSE(log.contains("consistency on item kid"));
  EXPECT_FALSE(log.contains("consistency on item g1"));
}

TEST(GroupPlacement, ACycleOfGroupsEndsAtTheTopLevel) {
  LogCapture log;
  const auto result = placed(QJsonArray{group("a", "b"), group("b", "a")});
  // Group a names b and b names a. The link from b is the one that is cut: b goes to the top and a
  // keeps b as its parent, so neither group is lost.
  EXPECT_EQ(result, (QList<QPair<QString, QString>>{{"b", ""}, {"a", "b"}}));
  EXPECT_TRUE(log.contains("There is problem with database consistency on item b"));
}

TEST(GroupPlacement, DevicesGoUnderTheirGroupAndGroupsKeepTheirExpansion) {
  const QJsonArray registry{group("open", "", true),      group("shut", "", false),
                            group("inner", "shut", true), device("d1", "inner"),
                            device("lost", "nowhere"),    device("top", "")};
  Tree tree{nullptr, false};
  // The returned items follow the order of the devices in the registry: d1, lost, top. The device
  // whose group does not exist ends at the top level like the one without a group.
  const QList<QTreeWidgetItem*> devices = populate_registry_tree(tree, registry);
  ASSERT_EQ(devices.size(), 3);
  EXPECT_EQ(devices[0]->parent(), tree.find_item("group", "inner"));
  EXPECT_EQ(devices[1]->parent(), nullptr);
  EXPECT_EQ(devices[2]->parent(), nullptr);
  EXPECT_EQ(Tree::item_record(devices[0]), device("d1", "inner"));
  EXPECT_TRUE(tree.find_item("group", "open")->isExpanded());
  EXPECT_FALSE(tree.find_item("group", "shut")->isExpanded());
  // The inner group keeps its own flag even though the group around it is collapsed.
  EXPECT_TRUE(tree.find_item("group", "inner")->isExpanded());
  EXPECT_EQ(Tree::item_icon_name(tree.find_item("group", "open")), "group.svg");
}

}  // namespace
}  // namespace corvexa::devices
