#pragma once
// The MQTT viewer's topic tree: one item per topic level, carrying the path
// up to it, and at the item of a full topic the number of messages seen.
// Counting is cheap and silent; flush_counts() announces the counts that
// changed, so a bus of thousands of messages a second costs the views one
// repaint per refresh instead of one per message. Items are only ever added.
// Event-loop thread only.

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace corvexa::eventbus {

class MqttTopicTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { TOPIC_COLUMN = 0, MESSAGES_COLUMN = 1, COLUMN_COUNT = 2 };
  static constexpr int PATH_ROLE = Qt::UserRole + 1;

  explicit MqttTopicTreeModel(QObject* parent = nullptr);
  ~MqttTopicTreeModel() override;

  // One more message on the topic; missing levels are added (and announced)
  // at once. True when items were added.
  bool count_message(const QString& topic);
  // Announces the counts changed since the last flush.
  void flush_counts();

  // -1 when there is no item for the topic, 0 for a level no message named.
  int message_count(const QString& topic) const;
  QModelIndex index_of(const QString& path, int column = TOPIC_COLUMN) const;
  // What choosing the item subscribes to: its path, or with children
  // path + "/#".
  QString filter_for(const QModelIndex& index) const;
  qsizetype item_count() const { return by_path_.size(); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  struct Node {
    QString name;
    QString path;
    int count = 0;
    int row = 0;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
  };

  Node* node_of(const QModelIndex& index) const;
  QModelIndex index_of_node(const Node* node, int column) const;
  Node* add_child(Node* parent, const QString& name, const QString& path);

  std::unique_ptr<Node> root_;
  QHash<QString, Node*> by_path_;
  QSet<Node*> changed_;
};

}  // namespace corvexa::eventbus
