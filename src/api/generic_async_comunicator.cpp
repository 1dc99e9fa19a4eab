/*
 * Finds the connection for a device's API and carries the reports of jobs to the sinks. getCon
 * first settles the local port, from the record itself in developer mode or else from the
 * connection lookup, and takes the mutex only for the cache. The reporting methods all pass their
 * text through addLogText, which moves to the communicator's own thread before it calls a sink.
 */
#include "api/generic_async_comunicator.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "api/api_logging.h"

namespace corvexa::api {

namespace {
// Helpers of batches running at the same time (several windows, several
// devices); a batch that finds them all taken runs with fewer.
constexpr int REQUEST_HELPERS = 4 * GenericAsyncComunicator::MAX_BATCH_WIDTH;
}  // namespace

GenericAsyncComunicator::GenericAsyncComunicator(ComunicatorHooks hooks, int max_size,
                                                 QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), max_size_(max_size) {
  // This makes 64 threads: enough for four batches of the widest setting, 16, each of which uses
  // at most 15 helpers beside its own thread.
  request_helpers_.setMaxThreadCount(REQUEST_HELPERS);
}

GenericAsyncComunicator::~GenericAsyncComunicator() {
  // A job that is still running may start more helpers, so the helpers' pool can only be drained
  // for good once the jobs are done.
  pool_.waitForDone();
  request_helpers_.waitForDone();
}

void GenericAsyncComunicator::set_batch_width(int width) {
  // A width of 0 becomes 1 and 40 becomes 16. Relaxed order is enough because no other data is
  // published through this value.
  batch_width_.store(std::clamp(width, 1, MAX_BATCH_WIDTH), std::memory_order_relaxed);
}

QString GenericAsyncComunicator::now_text() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm local{};
  // The reentrant form is needed because format_err_response calls this on pool threads as well.
  localtime_r(&seconds, &local);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  // The microseconds are padded to six digits: 1234 gives ".001234", not ".1234".
  return QString::fromLatin1(text, qsizetype(length)) +
         QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
}

std::shared_ptr<AuthenticatedConn> GenericAsyncComunicator::getCon(const QJsonObject& device,
                                                                   int api_port,
                                                                   bool allow_exceptions) {
  if (device.isEmpty()) return {};
  const QString id = device.value(QStringLiteral("id")).toString();
  int local_port = 0;
  // The key's presence decides, not its value: a record with `developer_mode` set to false also
  // takes this branch.
  if (device.contains(QStringLiteral("developer_mode"))) {
    // The record's api_port may have been typed in as text.
    local_port = device.value(QStringLiteral("api_port")).toVariant().toInt();
    // A missing api_port and text that is not a number both convert to 0 and end here.
    if (local_port <= 0) {
      if (allow_exceptions)
        throw ApiError(
            QStringLiteral("Device %1 is in developer mode without an api_port").arg(id));
      return {};
    }
  } else {
    // Without a lookup hook the result is empty, which the next test treats like a device that is
    // not connected.
    const std::optional<ConnectionPorts> ports =
        hooks_.get_connection ? hooks_.get_connection(id) : std::optional<ConnectionPorts>();
    if (!ports || ports->status != QLatin1String(STATUS_CONNECTED)) {
      if (allow_exceptions) throw ApiError(QStringLiteral("Device %1 is not connected").arg(id));
      return {};
    }
    switch (api_port) {
      case GUEST_API_PORT: local_port = ports->guest; break;
      case OPER_API_PORT: local_port = ports->oper; break;
      case ADMIN_API_PORT: local_port = ports->admin; break;
      default:
        if (allow_exceptions)
          throw ApiError(QStringLiteral("Unknown api_port %1 requested").arg(api_port));
        return {};
    }
  }
  // The local port is part of the key, so a tunnel that comes back on another port gets a new
  // connection instead of the one bound to the old port. Device d1, API 3300 and local port 40001
  // give "d1_3300_40001".
  const QString key = QStringLiteral("%1_%2_%3").arg(id).arg(api_port).arg(local_port);
  std::lock_guard lock(mutex_);
  // operator[] inserts a null pointer for a new key. The lock is held until that pointer is
  // filled, so two jobs asking for the same key share one connection, and conn_options_ is read
  // under the same lock.
  auto& connection = device_connections_[key];
  if (!connection) {
    connection = std::make_shared<AuthenticatedConn>(QStringLiteral("localhost"), local_port,
                                                     max_size_, conn_options_, id);
  }
  return connection;
}

void GenericAsyncComunicator::set_conn_options(const ConnOptions& options) {
  std::lock_guard lock(mutex_);
  conn_options_ = options;
}

ConnOptions GenericAsyncComunicator::conn_options() const {
  std::lock_guard lock(mutex_);
  return conn_options_;
}

qsizetype GenericAsyncComunicator::cached_connections() const {
  std::lock_guard lock(mutex_);
  return device_connections_.size();
}

void GenericAsyncComunicator::addLogText(const QString& text) {
  if (QThread::currentThread() != thread()) {
    // The lambda holds its own copy of the text. With `this` as the context object, Qt drops the
    // queued call if the communicator is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, text] { addLogText(text); }, Qt::QueuedConnection);
    return;
  }
  if (hooks_.log_window) hooks_.log_window(text);
  if (hooks_.status_window) hooks_.status_window(text);
}

void GenericAsyncComunicator::start_info(const QString& name) {
  addLogText(QStringLiteral("%1 - %2 - request starting\n").arg(now_text(), name));
  if (hooks_.start_inidicator) hooks_.start_inidicator();
}

void GenericAsyncComunicator::finish_info(const QString& name) {
  addLogText(QStringLiteral("%1 - %2 - request finished\n").arg(now_text(), name));
  if (hooks_.stop_inidicator) hooks_.stop_inidicator();
}

void GenericAsyncComunicator::error_info(const corvexa::JobError& error) {
  qCCritical(LOG_API).noquote() << error.trace;
  addLogText(QStringLiteral("%1 - %2 - %3\n").arg(now_text(), error.name, error.trace));
}

QString GenericAsyncComunicator::format_err_response(const ApiResponse& response) {
  QString text;
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(response.body, &parse_error);
  const QJsonObject body = document.object();
  // Only a JSON object with both fields counts as the API's own error report; otherwise the HTTP
  // reason is shown.
  if (parse_error.error == QJsonParseError::NoError && document.isObject() &&
      body.contains(QStringLiteral("_status")) && body.contains(QStringLiteral("_error"))) {
    qCCritical(LOG_API).noquote() << QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    QString description = body.value(QStringLiteral("_error")).toVariant().toString();
    // The pair goes first so that it becomes one space; replacing the single characters first
    // would leave two. The report thus stays on one line.
    description.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    description.replace(QLatin1Char('\n'), QLatin1Char(' '));
    description.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Passing the three texts in one arg call keeps a "%1" inside the description from being taken
    // for a placeholder.
    text = QStringLiteral("%1 Http status %2 error %3\n")
               .arg(now_text(), body.value(QStringLiteral("_status")).toVariant().toString(),
                    description);
  } else {
    const QString reason = QString::fromUtf8(response.reason);
    qCCritical(LOG_API).noquote() << reason;
    text = QStringLiteral("%1 - %2\n").arg(now_text(), reason);
  }
  addLogText(text);
  return text;
}

}  // namespace corvexa::api
