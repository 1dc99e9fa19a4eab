/*
 * Builds the tool bar and the tree below it, and filters, expands and fills that tree. Each item
 * carries its JSON record and the base name of its icon in data roles of column 0, and find_item
 * searches those records. Typing in the search box runs search_changed, which works only through
 * the hidden flags of the items, so filtering never removes one. The expand and collapse buttons
 * share current_depth_, which expand_all_items also sets.
 */
#include "shell/tree.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "core/settings.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::shell {
namespace {

constexpr int SEARCH_MAX_LENGTH = 32;
constexpr const char* CLEAR_ICON = "close_FILL0_wght400_GRAD0_opsz48.svg";
constexpr const char* EXPAND_ICON = "keyboard_arrow_down_FILL0_wght400_GRAD0_opsz48.svg";
constexpr const char* COLLAPSE_ICON = "keyboard_arrow_up_FILL0_wght400_GRAD0_opsz48.svg";

QFont sized_font(int delta) {
  QFont font = default_font();
  font.setPointSize(get_default_font_size() + delta);
  return font;
}

// A top-level item has depth 0, its children 1, which is the counting QTreeView::expandToDepth
// uses.
int item_depth(const QTreeWidgetItem* item) {
  int depth = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
  return depth;
}

// Clears the hidden flag of every descendant too, because search_changed hides each item on its
// own and showing a parent does not show its children.
void set_subtree_visible(QTreeWidgetItem* item) {
  item->setHidden(false);
  for (int i = 0; i < item->childCount(); ++i) set_subtree_visible(item->child(i));
}

}  // namespace

Tree::Tree(QWidget* parent, bool expand_all, int minimum_width, int columns)
    : QWidget(parent), expand_all_(expand_all) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* tool_bar = new QHBoxLayout();
  tool_bar->setContentsMargins(0, 0, 0, 0);
  clear_button_ = make_button("tree_clear_button", tr("Clear search"));
  search_box_ = new QLineEdit(this);
  search_box_->setObjectName("filter");
  search_box_->setMaxLength(SEARCH_MAX_LENGTH);
  search_box_->setFont(sized_font(-1));
  expand_button_ = make_button("tree_expand_button", tr("Expand one more level"));
  collapse_button_ = make_button("tree_collapse_button", tr("Collapse all"));
  tool_bar->addWidget(clear_button_);
  tool_bar->addWidget(search_box_, 1);
  tool_bar->addWidget(expand_button_);
  tool_bar->addWidget(collapse_button_);
  layout->addLayout(tool_bar);

  tree_ = new DragdropTreeWidget(this);
  tree_->setColumnCount(columns);
  tree_->header()->setVisible(false);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Icons grow with the font: a default size of 10 gives 20 x 20 pixels.
  const int icon_size = get_default_font_size() + 10;
  tree_->setIconSize(QSize(icon_size, icon_size));
  layout->addWidget(tree_, 1);

  setMinimumWidth(minimum_width);
  // make_button creates the buttons without an icon, so this has to run once all three exist.
  reload_icons();

  connect(search_box_, &QLineEdit::textChanged, this, &Tree::search_changed);
  connect(clear_button_, &QToolButton::clicked, this, &Tree::clear_pressed);
  connect(expand_button_, &QToolButton::clicked, this, &Tree::expand_pressed);
  connect(collapse_button_, &QToolButton::clicked, this, &Tree::collapse_pressed);
}

QToolButton* Tree::make_button(const QString& object_name, const QString& tool_tip) {
  // The side follows the height of the search box's font, so the buttons keep in step with the
  // box: a height of 16 gives 20 x 20.
  const int side = QFontMetrics(sized_font(-1)).height() + 4;
  auto* button = create_stylable_tool_button(this, object_name, nullptr, side, side);
  button->setToolTip(tool_tip);
  button->setAutoRaise(true);
  return button;
}

void Tree::reload_icons() {
  clear_button_->setIcon(get_stylable_icon(CLEAR_ICON));
  expand_button_->setIcon(get_stylable_icon(EXPAND_ICON));
  collapse_button_->setIcon(get_stylable_icon(COLLAPSE_ICON));
}

bool Tree::event(QEvent* event) {
  if (event->type() == QEvent::StyleChange) reload_icons();
  return QWidget::event(event);
}

QJsonObject Tree::item_record(const QTreeWidgetItem* item) {
  // A null item, or one that holds no record, gives an empty object, so callers can read fields
  // without a check.
  return item ? item->data(0, Qt::UserRole).toJsonObject() : QJsonObject();
}

void Tree::set_item_record(QTreeWidgetItem* item, const QJsonObject& record) {
  item->setData(0, Qt::UserRole, record);
}

void Tree::set_item_icon(QTreeWidgetItem* item, const QString& base_name) {
  item->setData(0, ICON_ROLE, base_name);
  item->setIcon(0, get_stylable_icon(base_name));
}

QString Tree::item_icon_name(const QTreeWidgetItem* item) {
  return item ? item->data(0, ICON_ROLE).toString() : QString();
}

void Tree::apply_item_flags(QTreeWidgetItem* item, bool drag, bool drop, bool editable) {
  // The flags are built from nothing because a new QTreeWidgetItem can be dragged and dropped on
  // by default; each of these abilities must be asked for.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (drag) flags |= Qt::ItemIsDragEnabled;
  if (drop) flags |= Qt::ItemIsDropEnabled;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
}

QTreeWidgetItem* Tree::addTopLevelItem(const QString& text, const QJsonObject& data,
                                       const QString& next_column_text, bool drag, bool drop,
                                       bool editable) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, text);
  if (tree_->columnCount() > 1) item->setText(1, next_column_text);
  item->setFont(0, sized_font(1));
  set_item_record(item, data);
  apply_item_flags(item, drag, drop, editable);
  tree_->addTopLevelItem(item);
  // Expansion covers the whole tree and runs again for each item added in this mode, so items that
  // arrive later are open as well.
  if (expand_all_) expand_all_items();
  return item;
}

QTreeWidgetItem* Tree::addChildItem(QTreeWidgetItem* parent, const QString& text,
                                    const QJsonObject& data, const QString& next_column_text,
                                    bool expand_all_used, bool drag, bool drop, bool editable) {
  // Constructing the item with a parent already appends it as the last child, so no separate add
  // call follows.
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, text);
  if (tree_->columnCount() > 1) item->setText(1, next_column_text);
  item->setFont(0, sized_font(0));
  set_item_record(item, data);
  apply_item_flags(item, drag, drop, editable);
  // With expand_all_used false the expansion state stays as it is. Otherwise a tree built with
  // expand_all opens completely, and any other tree opens only this parent.
  if (expand_all_used) {
    if (expand_all_)
      expand_all_items();
    else
      parent->setExpanded(true);
  }
  return item;
}

QList<QTreeWidgetItem*> Tree::all_items() const {
  QList<QTreeWidgetItem*> items;
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) items.append(*it);
  return items;
}

QTreeWidgetItem* Tree::find_item(const QString& type, const QString& id) const {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    const QJsonObject record = item_record(*it);
    // A field that is absent or not a string reads as an empty string, so an id stored as a number
    // is not found by its digits.
    if (record.value("type").toString() == type && record.value("id").toString() == id) return *it;
  }
  return nullptr;
}

void Tree::expand_all_items() {
  tree_->expandAll();
  int deepest = 0;
  // Records the deepest level, so the next press of the expand button keeps everything open. A
  // group with a device that has a child gives 2.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) deepest = std::max(deepest, item_depth(*it));
  current_depth_ = deepest;
}

void Tree::set_autoselected(bool flag) {
  set_stylable_element_property(search_box_, "autoselected", flag);
}

void Tree::clear_item_childs_recursive(QTreeWidgetItem* item) {
  // An item owns its children, so deleting the direct ones frees the subtree.
  qDeleteAll(item->takeChildren());
}

void Tree::removeTopLevelItem(QTreeWidgetItem* item) {
  // The index is -1 for an item that is nested or belongs to another tree, and such an item is
  // left alone. takeTopLevelItem only detaches the item, hence the delete.
  const int index = tree_->indexOfTopLevelItem(item);
  if (index >= 0) delete tree_->takeTopLevelItem(index);
}

void Tree::search_changed(const QString& text) {
  const QList<QTreeWidgetItem*> items = all_items();
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  // Each piece is looked for by itself and one hit is enough: "cam; door" gives "cam" and "door"
  // and finds items whose first column contains either, in any letter case.
  const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
  // Separators alone name nothing to look for, like a blank text.
  if (pieces.isEmpty()) {
    for (QTreeWidgetItem* item : items) item->setHidden(false);
    return;
  }
  QList<QTreeWidgetItem*> matches;
  QSet<QTreeWidgetItem*> seen;
  for (const QString& piece : pieces) {
    for (QTreeWidgetItem* item : items) {
      if (!seen.contains(item) && item->text(0).contains(piece, Qt::CaseInsensitive)) {
        seen.insert(item);
        matches.append(item);
      }
    }
  }
  // Everything is hidden before the matches are shown, since the subtrees and ancestors of matches
  // overlap and hiding later could undo a result. A match brings its whole subtree, and its
  // ancestors because a child of a hidden item cannot be seen; siblings that do not match stay
  // hidden.
  for (QTreeWidgetItem* item : items) item->setHidden(true);
  for (QTreeWidgetItem* item : matches) {
    set_subtree_visible(item);
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setHidden(false);
  }
}

void Tree::reapply_search() {
  // With a blank box nothing needs doing, as new items start visible.
  if (!search_box_->text().trimmed().isEmpty()) search_changed(search_box_->text());
}

bool Tree::search_matches_nothing() const {
  // A text of separators alone passes this test, but search_changed then shows every item, so the
  // answer is still false unless the tree is empty.
  if (search_box_->text().trimmed().isEmpty()) return false;
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if (!(*it)->isHidden()) return false;
  return true;
}

void Tree::expand_pressed() {
  // After a collapse the depth is 0: the first press opens the top-level items, the second their
  // children as well. The counter has no upper limit; beyond the deepest level a press changes
  // nothing on screen.
  tree_->expandToDepth(current_depth_);
  ++current_depth_;
}

void Tree::collapse_pressed() {
  tree_->collapseAll();
  current_depth_ = 0;
}

void Tree::clear_pressed() {
  // Emptying a filled box emits textChanged, and search_changed then shows all items again.
  search_box_->clear();
  current_depth_ = 1;
  tree_->expandToDepth(current_depth_);
  set_autoselected(false);
}

}  // namespace corvexa::shell
