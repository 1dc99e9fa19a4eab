/*
 * Keeps the registry as a flat list of JSON objects, in which the tree exists only through each
 * record's group_id and the order of the list. Edits that name a record find it by a linear search
 * on id, then change it through set_value or insert, take out or reorder whole records. Either way
 * changed_ is set only when a value or the order differs, or when a record comes or goes.
 */
#include "core/registry_edit.h"

#include <QSet>

#include "core/settings.h"

namespace corvexa {

RegistryEdit::RegistryEdit(const QJsonArray& records) {
  records_.reserve(records.size());
  for (const QJsonValue& value : records) records_.append(value.toObject());
}

QJsonArray RegistryEdit::to_array() const {
  QJsonArray array;
  for (const QJsonObject& record : records_) array.append(record);
  return array;
}

int RegistryEdit::index_of(const QString& id) const {
  // A record without an id reads as "" in the search below, so an empty id must not match one.
  // This also lets end_of_group treat "" as the top level.
  if (id.isEmpty()) return -1;
  for (int index = 0; index < records_.size(); ++index)
    if (records_[index].value("id").toString() == id) return index;
  return -1;
}

std::optional<QJsonObject> RegistryEdit::find(const QString& id) const {
  const int index = index_of(id);
  if (index < 0) return std::nullopt;
  return records_[index];
}

// Following group_id upwards; a cycle in a broken file ends the walk.
bool RegistryEdit::is_inside(const QJsonObject& record, const QString& group_id) const {
  QSet<QString> seen;
  QString parent = record.value("group_id").toString();
  while (!parent.isEmpty() && !seen.contains(parent)) {
    if (parent == group_id) return true;
    seen.insert(parent);
    const int index = index_of(parent);
    if (index < 0) return false;
    parent = records_[index].value("group_id").toString();
  }
  return false;
}

int RegistryEdit::end_of_group(const QString& group_id) const {
  const int group = index_of(group_id);
  if (group < 0) return static_cast<int>(records_.size());
  // With G1, D1 in G1, G2 in G1, D2 in G2 and a top-level D3, the last record inside G1 is D2 at
  // index 3. The result is 4, so a new record lands just before D3.
  int end = group + 1;
  for (int index = group + 1; index < records_.size(); ++index)
    if (is_inside(records_[index], group_id)) end = index + 1;
  return end;
}

void RegistryEdit::set_value(int index, const QString& key, const QJsonValue& value) {
  // Storing an equal value leaves changed_ as it was.
  if (records_[index].value(key) == value && records_[index].contains(key)) return;
  records_[index][key] = value;
  changed_ = true;
}

void RegistryEdit::put(const QJsonObject& record) {
  const int index = index_of(record.value("id").toString());
  if (index < 0) {
    records_.insert(end_of_group(record.value("group_id").toString()), record);
    changed_ = true;
    return;
  }
  for (auto it = record.begin(); it != record.end(); ++it) set_value(index, it.key(), it.value());
}

bool RegistryEdit::rename(const QString& id, const QString& name) {
  const int index = index_of(id);
  if (index < 0) return false;
  set_value(index, "name", name);
  return true;
}

bool RegistryEdit::set_serial_number(const QString& id, const QString& serial) {
  const int index = index_of(id);
  if (index < 0) return false;
  set_value(index, "serial-number", serial);
  return true;
}

bool RegistryEdit::remove(const QString& id) {
  const int index = index_of(id);
  if (index < 0) return false;
  const QJsonObject removed = records_.takeAt(index);
  changed_ = true;
  if (removed.value("type").toString() != QLatin1String(GROUP)) return true;
  const QString parent = removed.value("group_id").toString();
  // Only direct children need a new parent, as deeper records still point at their own group. No
  // child moves in the list, so they fill the place the group had.
  for (int child = 0; child < records_.size(); ++child)
    if (records_[child].value("group_id").toString() == id) set_value(child, "group_id", parent);
  return true;
}

void RegistryEdit::arrange(const QList<RegistryPlacement>& pre_order) {
  QList<QJsonObject> arranged;
  arranged.reserve(records_.size());
  // Holds the stored indexes already placed, so an id listed twice counts once, at its first
  // position. The indexes stay valid because records_ is not touched until the new list is
  // complete.
  QSet<int> used;
  for (const RegistryPlacement& placement : pre_order) {
    const int index = index_of(placement.id);
    if (index < 0 || used.contains(index)) continue;
    used.insert(index);
    QJsonObject record = records_[index];
    record["group_id"] = placement.group_id;
    arranged.append(record);
  }
  for (int index = 0; index < records_.size(); ++index)
    if (!used.contains(index)) arranged.append(records_[index]);
  if (arranged != records_) {
    records_ = std::move(arranged);
    changed_ = true;
  }
}

void RegistryEdit::set_expanded(const QHash<QString, bool>& group_states) {
  for (int index = 0; index < records_.size(); ++index) {
    const auto state = group_states.constFind(records_[index].value("id").toString());
    if (state != group_states.constEnd() &&
        records_[index].value("type").toString() == QLatin1String(GROUP))
      set_value(index, "expanded", *state);
  }
}

void RegistryEdit::clear_group_names() {
  for (int index = 0; index < records_.size(); ++index) {
    const QString type = records_[index].value("type").toString();
    // A record that lacks the key gains it, since a missing value differs from an empty string.
    if (type == QLatin1String(GROUP) || type == QLatin1String(DEVICE))
      set_value(index, "group_name", QString());
  }
}

}  // namespace corvexa
