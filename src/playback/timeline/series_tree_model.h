#pragma once
// The series tree's items: one node per level of every loaded series
// (series_levels), children kept in text order. Each node carries its level's
// key, which is how the tree keeps expanded, selected and hidden states over
// a reload. Event-loop thread only.

#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "api/series_map.h"

namespace corvexa::playback {

class SeriesTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  static constexpr int KEY_ROLE = Qt::UserRole + 1;

  explicit SeriesTreeModel(QObject* parent = nullptr);
  ~SeriesTreeModel() override;

  // Replaces every item (a model reset).
  void rebuild(const api::SeriesMap& series, bool pipeline_mode);
  api::SeriesKey key(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
  struct Node;
  Node* node(const QModelIndex& index) const;
  QModelIndex index_of(Node* node) const;
  void sort_children(Node* node);

  std::unique_ptr<Node> root_;
  Qt::SortOrder order_ = Qt::AscendingOrder;
};

}  // namespace corvexa::playback
