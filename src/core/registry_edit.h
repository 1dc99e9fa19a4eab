#pragma once
// The registry's records while one edit runs under the registry lock: the
// file as it is now, changed in memory by the editing code and written back
// whole by the registry. Every change keeps the keys of a record it does not
// know, and keeps the registry in the device tree's pre-order (each group
// before everything inside it).

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/device_record.h"

namespace corvexa {

// Where one record goes when the records are arranged anew.
struct RegistryPlacement {
  QString id;
  QString group_id;  // "" = top level
};

class RegistryEdit {
public:
  explicit RegistryEdit(const QJsonArray& records);

  const QList<QJsonObject>& records() const { return records_; }
  QJsonArray to_array() const;
  bool changed() const { return changed_; }
  // Written back even if nothing changed (an explicit save).
  void mark_changed() { changed_ = true; }

  std::optional<QJsonObject> find(const QString& id) const;

  // A record with a new id goes to the end of its group (the end of the
  // registry at the top level); one with a known id replaces the stored one,
  // whose keys the new record does not name are kept.
  void put(const QJsonObject& record);
  bool rename(const QString& id, const QString& name);
  bool set_serial_number(const QString& id, const QString& serial);
  // A device, or a group whose records move up to its parent in its place.
  bool remove(const QString& id);
  // Records in the order given, each under its given group. Records the
  // order does not name (another console added them meanwhile) follow in
  // their stored order; names no longer stored are skipped.
  void arrange(const QList<RegistryPlacement>& pre_order);
  void set_expanded(const QHash<QString, bool>& group_states);
  // `group_name` is "" in every record the device tree writes.
  void clear_group_names();

private:
  int index_of(const QString& id) const;
  int end_of_group(const QString& group_id) const;
  bool is_inside(const QJsonObject& record, const QString& group_id) const;
  void set_value(int index, const QString& key, const QJsonValue& value);

  QList<QJsonObject> records_;
  bool changed_ = false;
};

}  // namespace corvexa
