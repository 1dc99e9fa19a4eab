#pragma once
// The communicator of the devices' operator API (remote port 3300): its own pool and connection
// cache, and the operator's operations: configuration files (single, batched, batch uploads
// followed by service actions), services and their action output, camera probing.
//
// Every operation is a pair: `_name` blocks on the calling (pool) thread and returns a plain
// value; `name` takes the result callback and the device record first and runs `_name` as a job
// with a fixed job name, the callback getting the value on the event-loop thread. The values
// are described with their types in oper_shared.h.
//
// Batches (listings, downloads, uploads, deletions) run their independent requests
// batch_width() at a time over the device's connection pool (GenericAsyncComunicator); the
// service actions after an upload still run one after another, in order.
//
// Threads: as GenericAsyncComunicator. The blocking halves may run concurrently, and a batch's
// requests run on its job's thread and the request helpers; the polling settings are guarded
// by their own mutex. The destructor waits for running jobs before this class's members go.

#include <functional>
#include <mutex>
#include <optional>

#include "api/generic_async_comunicator.h"
#include "api/oper_shared.h"

namespace corvexa::api {

class ApiOperAsyncComunicator : public GenericAsyncComunicator {
  Q_OBJECT

public:
  static constexpr int DEFAULT_API_PORT = OPER_API_PORT;
  static constexpr int MAX_SIZE = 0;  // idle connections kept per device (0 = no limit)

  template <class T>
  using Callback = std::function<void(const T&)>;

  explicit ApiOperAsyncComunicator(ComunicatorHooks hooks, QObject* parent = nullptr)
      : GenericAsyncComunicator(std::move(hooks), MAX_SIZE, parent) {}
  ~ApiOperAsyncComunicator() override;

  std::shared_ptr<AuthenticatedConn> getOperCon(const QJsonObject& device,
                                                bool allow_exceptions = true) {
    return getCon(device, DEFAULT_API_PORT, allow_exceptions);
  }

  void set_output_polling(const OutputPolling& polling);
  OutputPolling output_polling() const;

  // Configuration files. Paths are relative to the configuration root; "\" is read as "/".

  // "Get config file": the file's bytes; none when refused.
  void conf_get_async(Callback<std::optional<QByteArray>> callback, const QJsonObject& device,
                      const QString& path);
  std::optional<QByteArray> conf_get_sync(const QJsonObject& device, const QString& path);
  std::optional<QByteArray> _conf_get(const QJsonObject& device, const QString& path);

  // "Get config paths batched": folders and files of every listing, plus `files`; a listing
  // that fails is logged and left out.
  void conf_list_paths(Callback<ConfPaths> callback, const QJsonObject& device,
                       const QStringList& paths, const QStringList& files);
  ConfPaths _conf_list_paths(const QJsonObject& device, const QStringList& paths,
                             const QStringList& files);

  // "Get config files batched": path → bytes for every file the device gave, and why each
  // other file did not come (refused, or larger than the body limit); a broken connection
  // fails the job.
  void conf_files_get(Callback<FetchedFiles> callback, const QJsonObject& device,
                      const QStringList& files);
  FetchedFiles _conf_files_get(const QJsonObject& device, const QStringList& files);

  // "Grabbing stream background img".
  void streams_img_background_grab(Callback<GrabbedImage> callback, const QJsonObject& device,
                                   const QString& stream);
  GrabbedImage _streams_img_background_grab(const QJsonObject& device, const QString& stream);

  // "Processing batch upload": every file (PUT when it exists, POST when new; one listing per
  // folder tells which exist), then, only when all went in, the service actions. The first
  // refused file stops the files not yet sent (they get no status); those already on their way
  // finish and keep theirs. The first refused action stops the others. Never fails the job.
  void conf_upload_batch(Callback<BatchUploadResult> callback, const QJsonObject& device,
                         const FilesToUpload& files_to_upload,
                         const ServicesToOperate& services_to_operate);
  BatchUploadResult _conf_upload_batch(const QJsonObject& device,
                                       const FilesToUpload& files_to_upload,
                                       const ServicesToOperate& services_to_operate);

  // "Processing batch upload with delete": the deletions first (a refused one does not stop
  // the batch), then as conf_upload_batch.
  void conf_upload_batch_with_delete(Callback<BatchUploadWithDeleteResult> callback,
                                     const QJsonObject& device,
                                     const FilesToUpload& files_to_upload,
                                     const QStringList& files_to_delete,
                                     const ServicesToOperate& services_to_operate);
  BatchUploadWithDeleteResult _conf_upload_batch_with_delete(
      const QJsonObject& device, const FilesToUpload& files_to_upload,
      const QStringList& files_to_delete, const ServicesToOperate& services_to_operate);

  // Services.

  // "Getting service status".
  void service_status(Callback<ServiceStatus> callback, const QJsonObject& device,
                      const QString& service);
  ServiceStatus _service_status(const QJsonObject& device, const QString& service);

  // "Getting long service status": the status text, or the body of a refusal.
  void service_status_long(Callback<QString> callback, const QJsonObject& device,
                           const QString& service);
  QString _service_status_long(const QJsonObject& device, const QString& service);

  // "Doing service action": `_status` and the output request id.
  void service_action(Callback<ServiceActionResult> callback, const QJsonObject& device,
                      const QString& service, const QString& action);
  ServiceActionResult _service_action(const QJsonObject& device, const QString& service,
                                      const QString& action);

  // "Getting service request output": the output once ready; none when refused;
  // OUTPUT_TIMEOUT_TEXT when it never got ready.
  void service_output(Callback<std::optional<QJsonValue>> callback, const QJsonObject& device,
                      const QString& request_id);
  std::optional<QJsonValue> _service_output(const QJsonObject& device, const QString& request_id);

  // "Doing service action with output": the output once ready; the action's document when the
  // device did not accept the action; a refusal's body as text; OUTPUT_TIMEOUT_TEXT.
  void service_action_with_output(Callback<QJsonValue> callback, const QJsonObject& device,
                                  const QString& service, const QString& action);
  QJsonValue _service_action_with_output(const QJsonObject& device, const QString& service,
                                         const QString& action);

  // Cameras.

  // "Camera streams": the device's probe of the camera at `ip`; for a refusal
  // {"_status": <its message>}; an empty record when the device could not be
  // asked or answered no JSON.
  void camera_streams(Callback<QJsonObject> callback, const QJsonObject& device, const QString& ip,
                      const QString& user, const QString& password);
  QJsonObject _camera_streams(const QJsonObject& device, const QString& ip, const QString& user,
                              const QString& password);

private:
  struct PreparedUpload {
    QString path;  // with "/"
    QString name;
    QByteArray content_type;
    QByteArray bytes;
    bool exists;  // on the device already: PUT, else POST
  };

  // The folders and files of one listing; none when refused (reported) or not a document
  // (logged). Throws TransportError.
  std::optional<ConfPaths> list_folder(const AuthenticatedConn& conn, const QJsonObject& device,
                                       const QString& path);
  // Throws ApiError for a path without a folder, before any request.
  static QList<PreparedUpload> prepare_uploads(const FilesToUpload& files_to_upload);
  // Sets `exists` from the listings of the files' folders; throws when a listing fails other
  // than with 404.
  void mark_existing(const AuthenticatedConn& conn, const QJsonObject& device,
                     QList<PreparedUpload>& prepared);
  // Polls an action's output up to `tries` times: the output once ready, the timeout text after
  // the last try, none for a refusal (whose body is left in refusal_body).
  std::optional<QJsonValue> poll_output(const AuthenticatedConn& conn, const QJsonObject& device,
                                        const QString& request_id, int tries,
                                        QByteArray& refusal_body);
  // The existence checks, uploads and service actions both batches share; `result` keeps what
  // was gathered when a step throws.
  void upload_and_operate(const AuthenticatedConn& conn, const QJsonObject& device,
                          const FilesToUpload& files_to_upload,
                          const ServicesToOperate& services_to_operate, BatchUploadResult& result);

  mutable std::mutex polling_mutex_;
  OutputPolling polling_;  // guarded by polling_mutex_
};

}  // namespace corvexa::api
