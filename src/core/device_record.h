#pragma once
// The registry's records as values: a device or a group over the JSON object
// the registry file holds. Accessors read the known keys the one way every
// subsystem must read them; the object itself is kept whole, so keys this
// version does not know survive every edit.

#include <QJsonObject>
#include <QString>

namespace corvexa {

inline constexpr int DEFAULT_SSH_PORT = 22;

// Lengths past which a registry text is refused or cut (a hostile or broken
// file must not freeze the trees that show it).
inline constexpr int MAX_NAME_LENGTH = 256;
inline constexpr int MAX_SERIAL_NUMBER_LENGTH = 128;

struct SshAddress {
  QString host;
  int port = DEFAULT_SSH_PORT;
};

// The record's `ip` is "host" or "host:port"; text after a second colon is
// ignored. A missing or unusable port means 22.
SshAddress ssh_address(const QJsonObject& device);

// A record without `auto_reconnect` is reconnected automatically.
bool auto_reconnect(const QJsonObject& device);

class RegistryRecord {
public:
  explicit RegistryRecord(QJsonObject json = {}) : json_(std::move(json)) {}

  const QJsonObject& json() const { return json_; }
  QString type() const { return text("type"); }
  QString id() const { return text("id"); }
  QString name() const { return text("name"); }
  QString group_id() const { return text("group_id"); }
  bool is_device() const;
  bool is_group() const;

  void set_name(const QString& name) { json_["name"] = name; }
  void set_group_id(const QString& group_id) { json_["group_id"] = group_id; }
  void set(const QString& key, const QJsonValue& value) { json_[key] = value; }

protected:
  QString text(const char* key) const { return json_.value(QLatin1String(key)).toString(); }
  QJsonObject json_;
};

class DeviceRecord : public RegistryRecord {
public:
  using RegistryRecord::RegistryRecord;

  QString ip() const { return text("ip"); }
  SshAddress address() const { return ssh_address(json_); }
  QString user_role() const { return text("user_role"); }
  QString key() const { return text("key"); }
  bool pageant() const { return json_.value("pageant").toBool(); }
  bool auto_reconnect() const { return corvexa::auto_reconnect(json_); }
  bool trace() const { return json_.value("trace").toBool(); }
  QString serial_number() const { return text("serial-number"); }
  QString grafana_api_key() const { return text("grafana_api_key"); }

  void set_serial_number(const QString& serial) { json_["serial-number"] = serial; }
};

class GroupRecord : public RegistryRecord {
public:
  using RegistryRecord::RegistryRecord;

  bool expanded() const { return json_.value("expanded").toBool(); }
  bool has_expanded() const { return json_.contains("expanded"); }
  void set_expanded(bool expanded) { json_["expanded"] = expanded; }
};

}  // namespace corvexa
