/*
 * Wraps QtKeychain's asynchronous jobs as blocking calls. Each operation builds its job on the
 * stack, passes it through prepare() and run_job(), then reads the job's error code. A missing
 * entry is told apart from a failing store, and failures are logged and returned as text.
 */
#include "devices/credential_store.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QJsonObject>
#include <QLoggingCategory>
#include <memory>

namespace corvexa::devices {

namespace {

Q_LOGGING_CATEGORY(lc_secrets, "app.devices.secrets")

// Runs a job to its end inside a local event loop. The job may finish
// before exec() would start, so completion is tracked by a flag too.
void run_job(QKeychain::Job& job) {
  bool done = false;
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  job.start();
  // User input is held back while waiting, but timers and queued signals still run, so other code
  // on this thread may execute before the call returns.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void prepare(QKeychain::Job& job, const QString& key) {
  // The jobs live on the stack and are read after they finish; automatic deletion would delete an
  // object that was never on the heap.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(key);
}

QString describe(const QKeychain::Job& job, const QString& action) {
  QString reason = job.errorString();
  if (job.error() == QKeychain::NoBackendAvailable)
    reason = QStringLiteral("no credential service is running (%1)").arg(reason);
  else if (job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser)
    reason = QStringLiteral("access to the credential service was denied (%1)").arg(reason);
  // Both values are filled in by one arg() call, so a "%1" inside the reason is not replaced. The
  // action "read from" gives "Could not read from the credential store: ...".
  return QStringLiteral("Could not %1 the credential store: %2").arg(action, reason);
}

}  // namespace

CredentialStore::CredentialStore(QString service) : service_(std::move(service)) {}

CredentialReadResult CredentialStore::read(const QString& key) const {
  QKeychain::ReadPasswordJob job(service_);
  prepare(job, key);
  run_job(job);
  if (job.error() == QKeychain::NoError) return {job.textData(), {}};
  // No value and no error: nothing is stored under this key, which is not a failure and is not
  // logged.
  if (job.error() == QKeychain::EntryNotFound) return {std::nullopt, {}};
  const QString error = describe(job, QStringLiteral("read from"));
  qCWarning(lc_secrets).noquote() << error;
  return {std::nullopt, error};
}

CredentialResult CredentialStore::write(const QString& key, const QString& value) const {
  QKeychain::WritePasswordJob job(service_);
  prepare(job, key);
  job.setTextData(value);
  run_job(job);
  if (job.error() == QKeychain::NoError) return {true, {}};
  const QString error = describe(job, QStringLiteral("write to"));
  qCWarning(lc_secrets).noquote() << error;
  return {false, error};
}

CredentialResult CredentialStore::remove(const QString& key) const {
  QKeychain::DeletePasswordJob job(service_);
  prepare(job, key);
  run_job(job);
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
    return {true, {}};
  const QString error = describe(job, QStringLiteral("remove from"));
  qCWarning(lc_secrets).noquote() << error;
  return {false, error};
}

QString grafana_api_key_for(const QJsonObject& device, const CredentialStore& store) {
  const QString id = device.value("id").toString();
  if (!id.isEmpty()) {
    const CredentialReadResult stored = store.read(id);
    // Presence decides, not content: a stored empty key is returned as it is. A missing entry, a
    // failed read or a record without an id falls through to the record's own key.
    if (stored.value) return *stored.value;
  }
  return device.value("grafana_api_key").toString();
}

}  // namespace corvexa::devices
