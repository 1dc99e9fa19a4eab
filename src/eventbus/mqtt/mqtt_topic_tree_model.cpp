/*
 * Grows a tree of topic levels from the topics counted and serves it to Qt views. Parents own
 * their children, while by_path_ finds an item by its full path without walking the tree. Model
 * indexes carry raw Node pointers, which stay valid because each node has its own heap allocation
 * and none is removed before the model goes. New rows are announced at once, but a changed count
 * waits in changed_ until flush_counts().
 */
#include "eventbus/mqtt/mqtt_topic_tree_model.h"

#include <QStringList>

namespace corvexa::eventbus {

MqttTopicTreeModel::MqttTopicTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

MqttTopicTreeModel::~MqttTopicTreeModel() = default;

bool MqttTopicTreeModel::count_message(const QString& topic) {
  // Repeated topics cost one hash lookup. A level made by a longer topic ends here too: after a/b,
  // a message on a raises its count from 0 to 1 and adds no item.
  if (Node* known = by_path_.value(topic)) {
    ++known->count;
    changed_.insert(known);
    return false;
  }
  const QStringList levels = topic.split('/');
  Node* node = root_.get();
  QString path;
  for (qsizetype level = 0; level < levels.size(); ++level) {
    // Testing the level number, not an empty path, keeps a leading slash: "/a" gives the paths ""
    // and "/a". For a/b/c with a known, only a/b and a/b/c are added.
    path = level == 0 ? levels[0] : path + '/' + levels[level];
    Node* existing = by_path_.value(path);
    node = existing ? existing : add_child(node, levels[level], path);
  }
  // The full topic's item may have been a level of a longer topic so far.
  node->count += 1;
  changed_.insert(node);
  return true;
}

MqttTopicTreeModel::Node* MqttTopicTreeModel::add_child(Node* parent, const QString& name,
                                                        const QString& path) {
  // Children are only appended, so a row number stored in a node never has to be renumbered.
  const int row = static_cast<int>(parent->children.size());
  beginInsertRows(index_of_node(parent, TOPIC_COLUMN), row, row);
  auto child = std::make_unique<Node>();
  child->name = name;
  child->path = path;
  child->row = row;
  child->parent = parent;
  Node* made = child.get();
  parent->children.push_back(std::move(child));
  // Entered before endInsertRows(), so a slot reacting to the new row can already find it by path.
  by_path_.insert(path, made);
  endInsertRows();
  return made;
}

void MqttTopicTreeModel::flush_counts() {
  // The set is emptied before any signal goes out, so a message counted by a slot waits for the
  // next flush and does not alter the set being looped over.
  const QSet<Node*> changed = std::exchange(changed_, {});
  for (Node* node : changed) {
    const QModelIndex cell = index_of_node(node, MESSAGES_COLUMN);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
  }
}

int MqttTopicTreeModel::message_count(const QString& topic) const {
  const Node* node = by_path_.value(topic);
  return node ? node->count : -1;
}

QModelIndex MqttTopicTreeModel::index_of(const QString& path, int column) const {
  const Node* node = by_path_.value(path);
  return node ? index_of_node(node, column) : QModelIndex();
}

QString MqttTopicTreeModel::filter_for(const QModelIndex& index) const {
  const Node* node = node_of(index);
  if (!node || node == root_.get()) return {};
  // The answer can change as the tree grows: a/b gives "a/b" until a/b/c arrives, then "a/b/#".
  return node->children.empty() ? node->path : node->path + QStringLiteral("/#");
}

MqttTopicTreeModel::Node* MqttTopicTreeModel::node_of(const QModelIndex& index) const {
  // An invalid index stands for the root, as Qt's models have it, so top-level rows need no
  // special case in index() and rowCount().
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex MqttTopicTreeModel::index_of_node(const Node* node, int column) const {
  if (!node || node == root_.get()) return {};
  return createIndex(node->row, column, const_cast<Node*>(node));
}

QModelIndex MqttTopicTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* owner = node_of(parent);
  if (row < 0 || column < 0 || column >= COLUMN_COUNT ||
      row >= static_cast<int>(owner->children.size()))
    return {};
  return createIndex(row, column, owner->children[static_cast<size_t>(row)].get());
}

QModelIndex MqttTopicTreeModel::parent(const QModelIndex& child) const {
  const Node* node = node_of(child);
  if (!node || node == root_.get()) return {};
  // Parents are given in the topic column, the only one for which rowCount() reports children; the
  // two must agree.
  return index_of_node(node->parent, TOPIC_COLUMN);
}

int MqttTopicTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != TOPIC_COLUMN) return 0;
  return static_cast<int>(node_of(parent)->children.size());
}

int MqttTopicTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant MqttTopicTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = node_of(index);
  if (!index.isValid() || !node) return {};
  if (role == PATH_ROLE) return node->path;
  if (index.column() == TOPIC_COLUMN && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
    return role == Qt::DisplayRole ? node->name : node->path;
  if (index.column() == MESSAGES_COLUMN) {
    // A level no message has named shows an empty cell, not 0.
    if (role == Qt::DisplayRole) return node->count > 0 ? QVariant(node->count) : QVariant();
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  }
  return {};
}

QVariant MqttTopicTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == TOPIC_COLUMN) return tr("Topic");
  if (section == MESSAGES_COLUMN) return tr("Messages");
  return {};
}

}  // namespace corvexa::eventbus
