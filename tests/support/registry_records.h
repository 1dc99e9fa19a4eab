#pragma once
// Registry records for tests: a device or a group with exactly the keys a
// test gives it, so each test states the values it relies on and nothing
// else sneaks into a record it compares.
//   test::RecordBuilder::device("d1", "gate").in_group("g1").role("admin")

#include <QJsonObject>
#include <QString>

namespace corvexa::test {

class RecordBuilder {
public:
  // {type, id, name, group_id ""}
  static RecordBuilder device(const QString& id, const QString& name);
  static RecordBuilder group(const QString& id, const QString& name);

  RecordBuilder& in_group(const QString& group_id) { return set("group_id", group_id); }
  RecordBuilder& ip(const QString& ip) { return set("ip", ip); }
  RecordBuilder& role(const QString& role) { return set("user_role", role); }
  RecordBuilder& key(const QString& path) { return set("key", path); }
  RecordBuilder& expanded(bool expanded) { return set("expanded", expanded); }
  // `group_name` as the device tree writes it: always "".
  RecordBuilder& with_group_name() { return set("group_name", ""); }
  RecordBuilder& set(const QString& key, const QJsonValue& value) {
    record_[key] = value;
    return *this;
  }

  QJsonObject json() const { return record_; }
  operator QJsonObject() const { return record_; }  // NOLINT: builders read as records

private:
  RecordBuilder(const char* type, const QString& id, const QString& name);
  QJsonObject record_;
};

}  // namespace corvexa::test
