// The generic tree (search, expand levels, clear, drop limits, records) and
// the placement of registry groups that every device tree shares.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMutex>
#include <QSet>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "shell/theme.h"
#include "shell/tree.h"
#include "support/log_capture.h"

namespace corvexa::shell {
namespace {

using test::LogCapture;

// Builds small trees by hand, drives them through the search box, the buttons and public calls,
// and reads back which items are hidden, expanded or found. Each item carries a JSON record of
// type and id, made here, and find_item() looks items up by that pair. The fixtures keep the item
// pointers returned by the add calls, so checks go straight to the items. The drop rule is tested
// through static functions, with no mouse events.
QJsonObject rec(const QString& type, const QString& id) { return {{"type", type}, {"id", id}}; }

// Site A > Camera 1 > Stream x, Door group > front, Other > leaf
struct SearchTree {
  Tree tree;
  QHash<QString, QTreeWidgetItem*> items;
  SearchTree() {
    auto add_top = [this](const QString& text) {
      items[text] = tree.addTopLevelItem(text, rec("group", text));
    };
    auto add_child = [this](const QString& parent, const QString& text) {
      // The parent is looked up by its text, so texts must be unique and a parent added before its
      // children. An unknown name would yield a null parent.
      items[text] = tree.addChildItem(items[parent], text, rec("device", text));
    };
    add_top("Site A");
    add_child("Site A", "Camera 1");
    add_child("Camera 1", "Stream x");
    add_top("Door group");
    add_child("Door group", "front");
    add_top("Other");
    add_child("Other", "leaf");
  }
  QStringList visible() const {
    QStringList shown;
    // The iterator also visits hidden items, in pre-order. isHidden() tells only an item's own
    // flag, so a search has to hide each unmatched child itself, not just its parent.
    for (QTreeWidgetItemIterator it(tree.tree()); *it; ++it)
      if (!(*it)->isHidden()) shown.append((*it)->text(0));
    return shown;
  }
};

TEST(TreeSearch, ShowsMatchesWithTheirAncestorsAndDescendants) {
  const QStringList all{"Site A", "Camera 1", "Stream x", "Door group", "front", "Other", "leaf"};
  struct Row {
    const char* text;
    QStringList visible;
  };
  // Commas and semicolons separate words, any of which may match, ignoring case and outer spaces.
  // "cam" finds Camera 1 and brings in its parent Site A and its child Stream x; "door" keeps
  // front, which does not match itself. Text with separators alone holds no word and filters
  // nothing.
  const QList<Row> rows{
      {"cam,door", {"Site A", "Camera 1", "Stream x", "Door group", "front"}},
      {"CAM; DOOR", {"Site A", "Camera 1", "Stream x", "Door group", "front"}},
      {"stream", {"Site A", "Camera 1", "Stream x"}},
      {"  lea  ", {"Other", "leaf"}},
      {"nothing-like-it", {}},
      {" ;, ", all},
      {"", all},
  };
  // One tree serves all rows, so each row must also undo the one before: after "nothing-like-it"
  // hides all seven items, the separators bring them back.
  SearchTree fixture;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Typed into the box, as the user does.
    fixture.tree.search_box()->setText(row.text);
    fixture.tree.search_changed(row.text);
    EXPECT_EQ(fixture.visible(), row.visible);
  }
}

TEST(TreeSearch, ToolBarHasItsNamedParts) {
  set_app_theme(THEME_DARK);
  Tree tree;
  EXPECT_EQ(tree.search_box()->objectName(), "filter");
  EXPECT_EQ(tree.search_box()->maxLength(), 32);
  EXPECT_EQ(tree.clear_button()->objectName(), "tree_clear_button");
  EXPECT_EQ(tree.expand_button()->objectName(), "tree_expand_button");
  EXPECT_EQ(tree.collapse_button()->objectName(), "tree_collapse_button");
  EXPECT_EQ(tree.clear_button()->width(), tree.clear_button()->height());
  EXPECT_FALSE(tree.clear_button()->icon().isNull());
  EXPECT_TRUE(tree.tree()->isHeaderHidden());
}

// Four levels: a > b > c > d.
struct DeepTree {
  // With false here the items start closed and the depth at 0, unlike in a default Tree, where a
  // group is expanded at once.
  Tree tree{nullptr, false};
  QList<QTreeWidgetItem*> chain;
  DeepTree() {
    chain.append(tree.addTopLevelItem("a", rec("group", "a")));
    for (const char* name : {"b", "c", "d"})
      chain.append(tree.addChildItem(chain.last(), name, rec("group", name), {}, false));
  }
  QList<bool> expanded() const {
    QList<bool> states;
    for (QTreeWidgetItem* item : chain) states.append(item->isExpanded());
    return states;
  }
};

TEST(TreeLevels, EachExpandPressOpensOneMoreLevelAndCollapseStartsAgain) {
  DeepTree fixture;
  EXPECT_EQ(fixture.tree.current_depth(), 0);
  // Press n opens the items on the first n levels. The last item, d, has no children and stays
  // false throughout.
  const QList<QList<bool>> after_press{
      {true, false, false, false}, {true, true, false, false}, {true, true, true, false}};
  for (int press = 0; press < 3; ++press) {
    fixture.tree.expand_button()->click();
    EXPECT_EQ(fixture.expanded(), after_press[press]) << "press " << press + 1;
    EXPECT_EQ(fixture.tree.current_depth(), press + 1);
  }
  fixture.tree.collapse_button()->click();
  EXPECT_EQ(fixture.expanded(), (QList<bool>{false, false, false, false}));
  EXPECT_EQ(fixture.tree.current_depth(), 0);
  // Shows that collapsing resets the count: this press opens level one again instead of going on
  // from level three.
  fixture.tree.expand_button()->click();
  EXPECT_EQ(fixture.expanded(), after_press[0]);
}

TEST(TreeLevels, ExpandAllReachesTheDeepestLevel) {
  DeepTree fixture;
  fixture.tree.expand_all_items();
  // Only a, b and c are compared, since d has nothing to open. Four levels therefore give a depth
  // of 3.
  EXPECT_EQ(fixture.expanded().mid(0, 3), (QList<bool>{true, true, true}));
  EXPECT_EQ(fixture.tree.current_depth(), 3);
}

TEST(TreeLevels, ClearEmptiesTheSearchAndOpensLevelOne) {
  DeepTree fixture;
  fixture.tree.set_autoselected(true);
  fixture.tree.search_box()->setText("zzz");
  // Setting the text filters at once, with no further call. Without this check the test could pass
  // even if nothing had ever been hidden.
  ASSERT_TRUE(fixture.chain[0]->isHidden());
  fixture.tree.clear_button()->click();
  EXPECT_TRUE(fixture.tree.search_box()->text().isEmpty());
  EXPECT_FALSE(fixture.chain[0]->isHidden());
  EXPECT_FALSE(fixture.chain[3]->isHidden());
  EXPECT_EQ(fixture.tree.current_depth(), 1);
  // Clearing opens both a and b while the depth reads 1, whereas a first press of the expand
  // button opens a alone.
  EXPECT_EQ(fixture.expanded(), (QList<bool>{true, true, false, false}));
  // The mark is set on the tree but kept as a property of the search box, and clearing has to take
  // it off.
  EXPECT_FALSE(fixture.tree.search_box()->property("autoselected").toBool());
}

TEST(TreeItems, RecordsFlagsFontsAndPreOrderLookup) {
  Tree tree;
  QTreeWidgetItem* group = tree.addTopLevelItem("g", rec("group", "g1"), {}, true, true, true);
  QTreeWidgetItem* first = tree.addChildItem(group, "d", rec("device", "same"));
  // Has the same type and id as the first device on purpose, to pin which one a lookup returns.
  // The one inside the group comes earlier in pre-order and wins.
  QTreeWidgetItem* second = tree.addTopLevelItem("d again", rec("device", "same"));
  EXPECT_EQ(Tree::item_record(first), rec("device", "same"));
  EXPECT_EQ(tree.find_item("device", "same"), first);
  // Type and id must both match; the id alone finds nothing.
  EXPECT_EQ(tree.find_item("group", "same"), nullptr);
  EXPECT_TRUE(group->flags() & Qt::ItemIsDragEnabled);
  EXPECT_TRUE(group->flags() & Qt::ItemIsDropEnabled);
  EXPECT_TRUE(group->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(first->flags() & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
  // The group is drawn one point larger than its child, so 10 against 9, for example.
  EXPECT_EQ(group->font(0).pointSize(), first->font(0).pointSize() + 1);
  // Expanding everything is the default.
  EXPECT_TRUE(group->isExpanded());

  tree.clear_item_childs_recursive(group);
  EXPECT_EQ(group->childCount(), 0);
  // With the group emptied, the same lookup moves on to the second device. The pointer to the
  // first must not be used from here on.
  EXPECT_EQ(tree.find_item("device", "same"), second);
  tree.removeTopLevelItem(second);
  EXPECT_EQ(tree.tree()->topLevelItemCount(), 1);
}

// Top level: A > (a1, a2 > a21), B > b1, C.
TEST(TreeDragDrop, ADragStaysUnderItsOwnTopLevelAncestor) {
  Tree tree;
  auto* a = tree.addTopLevelItem("A", rec("group", "A"));
  auto* a1 = tree.addChildItem(a, "a1", rec("device", "a1"));
  auto* a2 = tree.addChildItem(a, "a2", rec("group", "a2"));
  auto* a21 = tree.addChildItem(a2, "a21", rec("device", "a21"));
  auto* b = tree.addTopLevelItem("B", rec("group", "B"));
  auto* b1 = tree.addChildItem(b, "b1", rec("device", "b1"));
  auto* c = tree.addTopLevelItem("C", rec("device", "C"));
  QTreeWidgetItem* top = tree.tree()->invisibleRootItem();
  ASSERT_EQ(DragdropTreeWidget::drag_root_of(c), top);
  // The root is the top-level ancestor, not the direct parent: a21 sits in a2 but belongs to A. A
  // top-level item has the invisible root instead.
  ASSERT_EQ(DragdropTreeWidget::drag_root_of(a21), a);

  struct Row {
    const char* name;
    QTreeWidgetItem* dragged;
    QTreeWidgetItem* target;
    int cursor_x;
    bool allowed;
  };
  const int left = 40;  // where the target's row starts
  // A drop is allowed when target and dragged item share a root. a1 onto a21 passes, as both
  // belong to A, but a1 onto A fails, because A itself belongs to the invisible root. The cursor
  // must also not be left of the row: 39 is refused and 40 accepted. Empty space has no target and
  // is allowed even at 0.
  const QList<Row> rows{
      {"top-level onto top-level group", c, a, 50, true},
      {"top-level onto top-level device", b, c, 50, true},
      {"top-level into another group's child", c, b1, 50, false},
      {"child among its group's children", a1, a21, 50, true},
      {"child onto its own top-level group", a1, a, 50, false},
      {"child into another top-level group", a21, b1, 50, false},
      {"child onto a top-level item", a1, c, 50, false},
      {"cursor left of the target's row", a1, a2, 39, false},
      {"cursor at the row's left edge", a1, a2, 40, true},
      {"empty space", a21, nullptr, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DragdropTreeWidget::drop_allowed(DragdropTreeWidget::drag_root_of(row.dragged),
                                               row.target, row.cursor_x, left),
              row.allowed);
  }
}

}  // namespace
}  // namespace corvexa::shell
