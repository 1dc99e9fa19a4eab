/*
 * Keeps the items as nodes owned by their parents and gives views indexes that carry a raw pointer
 * to the node. A rebuild merges the level paths of the series, then sort_children orders the nodes
 * and numbers their rows. Indexes are made from those numbers, so they have to be renewed whenever
 * children change order. Sorting moves ownership between slots but leaves each node at its
 * address, while a rebuild frees them all.
 */
#include "playback/timeline/series_tree_model.h"

#include <QHash>
#include <algorithm>

#include "playback/timeline/series_levels.h"

namespace corvexa::playback {

struct SeriesTreeModel::Node {
  api::SeriesKey key = 0;
  QString text;
  Node* parent = nullptr;
  int row = 0;
  std::vector<std::unique_ptr<Node>> children;
  QHash<api::SeriesKey, Node*> child_by_key;

  // Returns the child with this key or appends a new one, which is how series with a common prefix
  // come to share nodes. The text of the first one stays.
  Node* child(const SeriesLevel& level) {
    if (Node* existing = child_by_key.value(level.key)) return existing;
    auto created = std::make_unique<Node>();
    created->key = level.key;
    created->text = level.text;
    created->parent = this;
    // Taken before the move, which leaves `created` null.
    Node* raw = created.get();
    children.push_back(std::move(created));
    child_by_key.insert(level.key, raw);
    return raw;
  }
};

SeriesTreeModel::SeriesTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

SeriesTreeModel::~SeriesTreeModel() = default;

void SeriesTreeModel::rebuild(const api::SeriesMap& series, bool pipeline_mode) {
  // The old nodes are freed inside the reset, because indexes given out earlier point into them
  // and are void once it begins.
  beginResetModel();
  root_ = std::make_unique<Node>();
  for (const api::Series& one : series) {
    Node* at = root_.get();
    for (const SeriesLevel& level : series_levels(one.m, pipeline_mode)) at = at->child(level);
  }
  // Until this runs every new node has row 0, so it must finish before views may ask for indexes
  // again.
  sort_children(root_.get());
  endResetModel();
}

void SeriesTreeModel::sort_children(Node* node) {
  // Equal texts (series that differ only in a label the tree does not show)
  // are ordered by key, so a reload does not shuffle them.
  const bool ascending = order_ == Qt::AscendingOrder;
  std::stable_sort(node->children.begin(), node->children.end(),
                   [ascending](const auto& a, const auto& b) {
                     const int c = a->text.compare(b->text);
                     if (c != 0) return ascending ? c < 0 : c > 0;
                     return a->key < b->key;
                   });
  for (std::size_t i = 0; i < node->children.size(); ++i) {
    node->children[i]->row = int(i);
    sort_children(node->children[i].get());
  }
}

void SeriesTreeModel::sort(int column, Qt::SortOrder order) {
  if (column != 0) return;
  Q_EMIT layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<Node*> nodes;
  nodes.reserve(before.size());
  // The nodes are noted before sorting, since an index holds its old row while the node pointer
  // outlasts the sort. Afterwards each node yields its new index, in the same order as `before`,
  // and so selection and expansion stay with their items.
  for (const QModelIndex& index : before) nodes.push_back(node(index));
  order_ = order;
  sort_children(root_.get());
  QModelIndexList after;
  after.reserve(before.size());
  for (Node* n : nodes) after.append(index_of(n));
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged();
}

api::SeriesKey SeriesTreeModel::key(const QModelIndex& index) const {
  const Node* n = node(index);
  // 0 also stands for an index that belongs to no item of this model.
  return n ? n->key : 0;
}

SeriesTreeModel::Node* SeriesTreeModel::node(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return static_cast<Node*>(index.internalPointer());
}

QModelIndex SeriesTreeModel::index_of(Node* n) const {
  // The root is never shown, so it maps to the invalid index, which is what Qt expects as the
  // parent of a top-level item.
  if (!n || n == root_.get()) return {};
  return createIndex(n->row, 0, n);
}

QModelIndex SeriesTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const Node* at = parent.isValid() ? node(parent) : root_.get();
  if (!at || row >= int(at->children.size())) return {};
  return createIndex(row, 0, at->children[row].get());
}

QModelIndex SeriesTreeModel::parent(const QModelIndex& child) const {
  const Node* n = node(child);
  return n ? index_of(n->parent) : QModelIndex();
}

int SeriesTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, by Qt's convention for tree models.
  if (parent.column() > 0) return 0;
  const Node* at = parent.isValid() ? node(parent) : root_.get();
  return at ? int(at->children.size()) : 0;
}

int SeriesTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant SeriesTreeModel::data(const QModelIndex& index, int role) const {
  const Node* n = node(index);
  if (!n) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return n->text;
  if (role == KEY_ROLE) return n->key;
  return {};
}

}  // namespace corvexa::playback
