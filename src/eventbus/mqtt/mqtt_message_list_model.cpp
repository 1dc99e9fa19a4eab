/*
 * Stores messages in a circular vector and shows them to Qt views in reverse order of age. The
 * stored ones fill size_ slots from oldest_ on, wrapping at the vector's end. Trimming and making
 * room both go through drop_oldest(), which takes rows off the bottom.
 */
#include "eventbus/mqtt/mqtt_message_list_model.h"

#include <algorithm>

namespace corvexa::eventbus {

MqttMessageListModel::MqttMessageListModel(qsizetype capacity, QObject* parent)
    : QAbstractListModel(parent), ring_(static_cast<size_t>(std::max<qsizetype>(capacity, 1))) {}

qsizetype MqttMessageListModel::slot_of_row(qsizetype row) const {
  // With capacity 5, oldest_ 3 and size_ 4, row 0 is slot 6 % 5 = 1 and row 3 is slot 3.
  return (oldest_ + size_ - 1 - row) % capacity();
}

const MqttMessageEntry& MqttMessageListModel::entry(int row) const {
  return ring_[static_cast<size_t>(slot_of_row(row))];
}

void MqttMessageListModel::keep_newest(qsizetype count) {
  if (count < size_) drop_oldest(size_ - std::max<qsizetype>(count, 0));
}

void MqttMessageListModel::drop_oldest(qsizetype count) {
  if (count <= 0) return;
  beginRemoveRows({}, static_cast<int>(size_ - count), static_cast<int>(size_ - 1));
  for (qsizetype i = 0; i < count; ++i) {
    ring_[static_cast<size_t>(oldest_)] = {};  // frees the payload now
    oldest_ = (oldest_ + 1) % capacity();
  }
  size_ -= count;
  endRemoveRows();
}

void MqttMessageListModel::add_oldest_first(std::vector<MqttMessageEntry> entries) {
  if (entries.empty()) return;
  const qsizetype given = static_cast<qsizetype>(entries.size());
  // A batch larger than the ring loses its own oldest entries: the loop starts at given - added.
  const qsizetype added = std::min(given, capacity());
  // With capacity 5, 4 stored and 3 added, 2 are dropped; zero or less drops nothing.
  drop_oldest(size_ + added - capacity());
  beginInsertRows({}, 0, static_cast<int>(added - 1));
  for (qsizetype i = given - added; i < given; ++i) {
    ring_[static_cast<size_t>((oldest_ + size_) % capacity())] =
        std::move(entries[static_cast<size_t>(i)]);
    ++size_;
  }
  endInsertRows();
}

int MqttMessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(size_);
}

QVariant MqttMessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= size_) return {};
  if (role == Qt::DisplayRole) return entry(index.row()).line;
  if (role == Qt::ToolTipRole) return entry(index.row()).topic;
  return {};
}

}  // namespace corvexa::eventbus
