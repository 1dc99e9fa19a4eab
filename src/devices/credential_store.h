#pragma once
// Secrets the user enters (Grafana access keys and the like) kept in the
// desktop's credential store, never in a file of ours.
//
// QtKeychain answers through jobs and signals; the operations here run each
// job in a local event loop and return when it ended, so callers on the
// event-loop thread can treat them as plain calls. The store never falls back
// to clear text: without a credential service every operation fails with a
// message saying so. Event-loop thread only (the jobs need its event loop).

#include <QJsonObject>
#include <QString>
#include <optional>

namespace corvexa::devices {

inline constexpr const char* CREDENTIAL_SERVICE = "corvexa-gui";

// How one operation ended. `error` is empty on success and a sentence the
// user can read otherwise.
struct CredentialResult {
  bool ok = false;
  QString error;
};

struct CredentialReadResult {
  std::optional<QString> value;  // none: no entry under that key, or a failure
  QString error;                 // empty unless the store itself failed
};

class CredentialStore {
public:
  CredentialStore() : CredentialStore(QString::fromLatin1(CREDENTIAL_SERVICE)) {}
  explicit CredentialStore(QString service);

  CredentialReadResult read(const QString& key) const;
  CredentialResult write(const QString& key, const QString& value) const;
  // Removing an entry that does not exist counts as success.
  CredentialResult remove(const QString& key) const;

  const QString& service() const { return service_; }

private:
  QString service_;
};

// The device's Grafana access key: the one stored under its id, else the
// record's own `grafana_api_key` (records from before the store was used).
QString grafana_api_key_for(const QJsonObject& device, const CredentialStore& store = {});

}  // namespace corvexa::devices
