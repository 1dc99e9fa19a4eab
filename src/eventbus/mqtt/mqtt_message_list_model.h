#pragma once
// The messages of one MQTT viewer page, newest on top, in a ring of fixed
// capacity: however fast messages come, the page never holds more than the
// capacity, and adding or trimming moves no stored message.
// Event-loop thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <vector>

namespace corvexa::eventbus {

struct MqttMessageEntry {
  QString topic;
  QString line;        // as the list shows it
  QByteArray payload;  // the first bytes of the payload (see MQTT_KEPT_PAYLOAD_MAX_BYTES)
  qsizetype size = 0;  // of the whole payload
  bool truncated() const { return size > payload.size(); }
};

class MqttMessageListModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit MqttMessageListModel(qsizetype capacity, QObject* parent = nullptr);

  // Drops all but the `count` newest messages.
  void keep_newest(qsizetype count);
  // Adds messages given oldest first, so the newest ends on row 0; when the
  // ring is full the oldest stored ones make room.
  void add_oldest_first(std::vector<MqttMessageEntry> entries);

  qsizetype capacity() const { return static_cast<qsizetype>(ring_.size()); }
  qsizetype size() const { return size_; }
  // Row 0 is the newest.
  const MqttMessageEntry& entry(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  qsizetype slot_of_row(qsizetype row) const;
  void drop_oldest(qsizetype count);

  std::vector<MqttMessageEntry> ring_;
  qsizetype oldest_ = 0;  // slot of the oldest stored message
  qsizetype size_ = 0;
};

}  // namespace corvexa::eventbus
