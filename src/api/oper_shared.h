#pragma once
// What the operator and administrator communicators have in common: the plain
// values their operations give, and the requests both APIs answer alike
// (service status) or read alike (documents, their `_status` and `_items`).
//
// Threads: the functions run on pool threads inside the blocking halves of the
// operations; they only touch the communicator through its thread-safe
// members (getCon, format_err_response, addLogText).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

#include "api/authenticated_conn.h"

namespace corvexa::api {

class GenericAsyncComunicator;

// Files to upload in the order the caller wants them sent: configuration path
// (as written, "\" allowed) and content.
using FilesToUpload = QList<QPair<QString, QByteArray>>;
// Service name and action ("restart", "stop", ...), operated in this order.
using ServicesToOperate = QList<QPair<QString, QString>>;

// `_status` and `_items` of a document; both none when the device refused the
// request with a status other than 200.
struct StatusItems {
  std::optional<QString> status;
  std::optional<QJsonValue> items;
  friend bool operator==(const StatusItems&, const StatusItems&) = default;
};

// A service action's answer: its `_status` and the id of its output request.
struct ServiceActionResult {
  std::optional<QString> status;
  std::optional<QString> request_id;
  friend bool operator==(const ServiceActionResult&, const ServiceActionResult&) = default;
};

struct ServiceStatus {
  QString active;   // "active", "inactive", "unknown" or "api error"
  QString enabled;  // "enabled", "disabled", "unknown" or "" after an api error
  friend bool operator==(const ServiceStatus&, const ServiceStatus&) = default;
};

// The answer of a user operation: the document's `_status` (none when the
// device refused) and the user it was about, so that callers running several
// at once can tell them apart.
struct UserResult {
  std::optional<QString> status;
  QString user;
  friend bool operator==(const UserResult&, const UserResult&) = default;
};

struct ConfPaths {
  QSet<QString> dirs;
  QSet<QString> files;
};

// What a batched download got: the bytes of every file the device gave, and
// for each other file why it did not come ("404 Not Found", "answer larger
// than the limit of … bytes"). Both by the path as the caller wrote it.
struct FetchedFiles {
  QMap<QString, QByteArray> files;
  QMap<QString, QString> failed;
};

struct GrabbedImage {
  QString stream;
  std::optional<QByteArray> image;  // JPEG or PNG bytes; none when the device gave no picture
};

struct BatchUploadResult {
  bool all_succeeded = false;
  QMap<QString, int> upload_statuses;  // by path with "/"
  QMap<QString, ServiceActionResult> service_results;
};

struct BatchUploadWithDeleteResult {
  bool all_succeeded = false;
  QMap<QString, int> upload_statuses;  // by path with "/"
  QMap<QString, int> delete_statuses;  // by path as the caller wrote it
  QMap<QString, ServiceActionResult> service_results;
};

struct UsersAll {
  std::optional<QJsonArray> admins;
  std::optional<QJsonArray> operators;
  std::optional<QJsonArray> viewers;
};

// Output polling of service actions: a device answers `_status` other than
// "OK" until the action's output is ready. Tests shorten the pause.
struct OutputPolling {
  std::chrono::milliseconds pause{300};
  int output_tries = 10;  // service_output
  int action_tries = 20;  // service_action_with_output
};

inline const QString OUTPUT_TIMEOUT_TEXT =
    QStringLiteral("Timeout reading requested action output");

namespace oper_detail {

// The configuration path as the device wants it: "/" between the folders.
QString conf_path(QString path);

// The answer of a request that said 200 as a document's object; BadAnswerError
// naming the device and the request when it is not JSON.
QJsonObject document_of(const ApiResponse& response, const QJsonObject& device,
                        const QString& request);

// `_status` of a document, none when it has none.
std::optional<QString> status_of(const QJsonObject& document);

// is-active, then is-enabled; each gives the first line of its `out`, or
// "unknown" when refused. Any other failure folds into ("api error", "").
ServiceStatus service_status(GenericAsyncComunicator& comunicator, int api_port,
                             const QJsonObject& device, const QString& service);

// The long status text, or the body of a refusal as text.
QString service_status_long(GenericAsyncComunicator& comunicator, int api_port,
                            const QJsonObject& device, const QString& service);

}  // namespace oper_detail
}  // namespace corvexa::api
