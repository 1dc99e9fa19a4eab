/*
 * Reads, lists, uploads and deletes a device's configuration files, grabs stream pictures,
 * operates services and asks for a camera's streams. The asynchronous operations hand an
 * underscore-named twin to communicate() under a job label; the twin talks to the device and
 * returns a plain value for the callback. Work on several files or folders goes through
 * batch_runner(), and http::first_error decides whether the whole batch has failed. Both batch
 * uploads end in upload_and_operate, which keeps a fixed order: check paths, list folders, upload,
 * then operate services. The polling settings are shared between threads under polling_mutex_.
 */
#include "api/api_oper_async_comunicator.h"

#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <exception>
#include <variant>

#include "api/api_logging.h"

namespace corvexa::api {

using oper_detail::conf_path;
using oper_detail::document_of;
using oper_detail::status_of;

namespace {

// The path is appended unchanged, so callers pass it through conf_path or trimmed_path first; a
// leading "/" would give "/api/conf//...".
QString conf_url(const QString& path) { return QStringLiteral("/api/conf/") + path; }

// The two-argument arg() fills both places in one pass, so a "%2" inside the service name is not
// replaced by the action.
QString service_url(const QString& service, const QString& action) {
  return QStringLiteral("/api/services/%1/%2").arg(service, action);
}

// Judges by the name's ending alone and never looks at the bytes: "MAP.PNG" gives image/png, while
// "cam.yaml" or a name without an extension gives text/plain.
QByteArray upload_content_type(const QString& file_name) {
  if (file_name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) return "image/png";
  if (file_name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
      file_name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
    return "image/jpeg";
  return "text/plain";
}

// Status and reason as one text for logs and failure reports, e.g. "404 Not Found".
QString status_text(const ApiResponse& response) {
  return QStringLiteral("%1 %2").arg(response.status).arg(QString::fromUtf8(response.reason));
}

// A device path as listings give it may start with "/"; requests never do.
QString trimmed_path(QString path) {
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  // "/a" and "//a" both become "a", and "/" becomes the empty path, which mark_existing takes as
  // the folder that covers all others.
  return path;
}

// A refusal's body is usually a document too; its `_status` says why.
std::optional<QString> refusal_status(const ApiResponse& response) {
  // A body that is not JSON parses to a null document, and a JSON array is no object either; both
  // give no status instead of an error.
  const QJsonDocument document = QJsonDocument::fromJson(response.body);
  return document.isObject() ? status_of(document.object()) : std::nullopt;
}

}  // namespace

// Jobs run on this object through its member functions and read polling_ under polling_mutex_.
// Waiting here, before the members are destroyed, keeps both alive until the last job has ended; a
// wait left to the base class destructor would come too late.
ApiOperAsyncComunicator::~ApiOperAsyncComunicator() { pool().waitForDone(); }

// May be called while jobs run. A poll already under way keeps the pause and the number of tries
// it read at its start; the new values count from the next poll.
void ApiOperAsyncComunicator::set_output_polling(const OutputPolling& polling) {
  std::lock_guard lock(polling_mutex_);
  polling_ = polling;
}

// Returns a copy, so the lock is held only for the copying and not while a job sleeps between two
// polls.
OutputPolling ApiOperAsyncComunicator::output_polling() const {
  std::lock_guard lock(polling_mutex_);
  return polling_;
}

// Configuration files ---------------------------------------------------------------------------

void ApiOperAsyncComunicator::conf_get_async(Callback<std::optional<QByteArray>> callback,
                                             const QJsonObject& device, const QString& path) {
  communicate(QStringLiteral("Get config file"), &ApiOperAsyncComunicator::_conf_get,
              std::move(callback), this, device, path);
}

// Runs the exchange on the calling thread and blocks it until the answer is there. No job stands
// in between, so an exception from the connection reaches the caller directly.
std::optional<QByteArray> ApiOperAsyncComunicator::conf_get_sync(const QJsonObject& device,
                                                                 const QString& path) {
  return _conf_get(device, path);
}

std::optional<QByteArray> ApiOperAsyncComunicator::_conf_get(const QJsonObject& device,
                                                             const QString& path) {
  const ApiResponse response = getOperCon(device)->get_request(conf_url(conf_path(path)));
  // An empty file with status 200 comes back as an empty byte array; only a refusal gives
  // std::nullopt. Callers must test the optional and not the length of the bytes.
  if (response.status != 200) {
    format_err_response(response);
    return std::nullopt;
  }
  return response.body;
}

void ApiOperAsyncComunicator::conf_list_paths(Callback<ConfPaths> callback,
                                              const QJsonObject& device, const QStringList& paths,
                                              const QStringList& files) {
  communicate(QStringLiteral("Get config paths batched"),
              &ApiOperAsyncComunicator::_conf_list_paths, std::move(callback), this, device, paths,
              files);
}

// Lists the folders as one batch and merges the answers into two sets, so a path that several
// listings name appears once. The entries of files are added as given, without asking the device
// whether they exist.
ConfPaths ApiOperAsyncComunicator::_conf_list_paths(const QJsonObject& device,
                                                    const QStringList& paths,
                                                    const QStringList& files) {
  const auto conn = getOperCon(device);
  // One folder the device cannot list must not hide the others; a broken
  // connection ends the whole listing.
  const auto listings = batch_runner().run(paths.size(), [&](qsizetype index) {
    return list_folder(*conn, device, conf_path(paths.at(index)));
  });
  // list_folder turns a refused folder into an empty optional, which is not an error here. What
  // first_error finds is therefore an exception that list_folder let through, and it fails the job
  // even if other folders were listed.
  if (const std::exception_ptr error = http::first_error(listings)) std::rethrow_exception(error);
  ConfPaths result;
  for (const auto& listing : listings) {
    // Two levels are tested: the outer value is missing when the task gave no outcome, the inner
    // one when the device refused the folder. With folders "a" and "b" and a 404 for "b", the
    // result holds just what "a" listed.
    if (!listing.value || !*listing.value) continue;
    result.dirs.unite((*listing.value)->dirs);
    result.files.unite((*listing.value)->files);
  }
  for (const QString& file : files) result.files.insert(file);
  return result;
}

namespace {

// Reads the "dirs" and "files" arrays from the "_items" object. Qt's JSON conversions give empty
// containers for missing or wrongly typed values, so an answer without "_items" yields two empty
// sets. Used by list_folder and mark_existing, which differ in how they treat a refusal.
ConfPaths listed_paths(const ApiResponse& response, const QJsonObject& device,
                       const QString& listing_path) {
  const QJsonObject items = document_of(response, device, QStringLiteral("GET ") + listing_path)
                                .value(QStringLiteral("_items"))
                                .toObject();
  ConfPaths listed;
  for (const QJsonValue& dir : items.value(QStringLiteral("dirs")).toArray())
    listed.dirs.insert(dir.toString());
  for (const QJsonValue& file : items.value(QStringLiteral("files")).toArray())
    listed.files.insert(file.toString());
  return listed;
}

}  // namespace

// Turns the failures that concern one folder, a status other than 200 or a malformed answer, into
// std::nullopt. Other exceptions are not caught, so that _conf_list_paths can end the listing on
// them.
std::optional<ConfPaths> ApiOperAsyncComunicator::list_folder(const AuthenticatedConn& conn,
                                                              const QJsonObject& device,
                                                              const QString& path) {
  const QString listing_path = conf_url(path) + QStringLiteral("/list");
  try {
    const ApiResponse response = conn.get_request(listing_path);
    if (response.status != 200) {
      format_err_response(response);
      return std::nullopt;
    }
    return listed_paths(response, device, listing_path);
  } catch (const BadAnswerError& error) {
    qCWarning(LOG_API).noquote() << error.what();
    return std::nullopt;
  }
}

void ApiOperAsyncComunicator::conf_files_get(Callback<FetchedFiles> callback,
                                             const QJsonObject& device, const QStringList& files) {
  communicate(QStringLiteral("Get config files batched"), &ApiOperAsyncComunicator::_conf_files_get,
              std::move(callback), this, device, files);
}

FetchedFiles ApiOperAsyncComunicator::_conf_files_get(const QJsonObject& device,
                                                      const QStringList& files) {
  const auto conn = getOperCon(device);
  // Either the bytes or why they did not come. A file too large for the body
  // limit is that file's problem; any other transport failure is the
  // connection's and ends the batch.
  using Fetched = std::variant<QByteArray, QString>;
  // The return type must be spelled out: the branches return QByteArray and QString, from which
  // the compiler could deduce no common type.
  const auto fetched = batch_runner().run(files.size(), [&](qsizetype index) -> Fetched {
    try {
      const ApiResponse response = conn->get_request(conf_url(conf_path(files.at(index))));
      // Success puts the QByteArray alternative into the variant, while every failure text is a
      // QString. The alternative alone later decides between files and failed, so a failure must
      // not be returned as bytes.
      if (response.status == 200) return response.body;
      format_err_response(response);
      return status_text(response);
    } catch (const BodyLimitError& error) {
      qCWarning(LOG_API).noquote() << error.what();
      return QStringLiteral("answer larger than the limit of %1 bytes")
          .arg(conn->options().max_body_bytes);
    }
  });
  if (const std::exception_ptr error = http::first_error(fetched)) std::rethrow_exception(error);
  FetchedFiles result;
  for (qsizetype i = 0; i < files.size(); ++i) {
    // No stop condition was given to run() and first_error found nothing, so each index has a
    // value to read here. Adding a stop condition above would call for a done() test first, as in
    // upload_and_operate.
    const Fetched& outcome = *fetched[size_t(i)].value;
    if (const auto* bytes = std::get_if<QByteArray>(&outcome))
      result.files.insert(files.at(i), *bytes);
    else
      result.failed.insert(files.at(i), std::get<QString>(outcome));
  }
  return result;
}

void ApiOperAsyncComunicator::streams_img_background_grab(Callback<GrabbedImage> callback,
                                                          const QJsonObject& device,
                                                          const QString& stream) {
  communicate(QStringLiteral("Grabbing stream background img"),
              &ApiOperAsyncComunicator::_streams_img_background_grab, std::move(callback), this,
              device, stream);
}

// The stream name is returned with every outcome, so a callback serving several grabs can tell
// which stream an empty picture belongs to.
GrabbedImage ApiOperAsyncComunicator::_streams_img_background_grab(const QJsonObject& device,
                                                                   const QString& stream) {
  const ApiResponse response = getOperCon(device)->get_request(
      QStringLiteral("/api/streams/streams/%1/img/background/grab").arg(stream));
  if (response.status != 200) {
    format_err_response(response);
    return {stream, std::nullopt};
  }
  const QByteArray type = response.headers.value("content-type");
  // Status 200 alone does not prove a picture came. The test ignores case and accepts parameters:
  // "Image/JPEG" and "image/png; q=1" pass, "text/html" or a missing header gives no picture.
  if (!type.toLower().contains("image")) {
    qCWarning(LOG_API).noquote()
        << QStringLiteral("Background of %1: the device sent %2 instead of a picture")
               .arg(stream, QString::fromLatin1(type.isEmpty() ? "no content type" : type));
    return {stream, std::nullopt};
  }
  return {stream, response.body};
}

// Batch uploads -----------------------------------------------------------------------------------

QList<ApiOperAsyncComunicator::PreparedUpload> ApiOperAsyncComunicator::prepare_uploads(
    const FilesToUpload& files_to_upload) {
  QList<PreparedUpload> prepared;
  prepared.reserve(files_to_upload.size());
  for (const auto& [given, bytes] : files_to_upload) {
    const QString path = conf_path(given);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
      throw ApiError(QStringLiteral("Configuration path %1 names no folder").arg(given));
    const QString name = path.mid(slash + 1);
    prepared.append({path, name, upload_content_type(name), bytes, false});
  }
  return prepared;
}

// Sets the exists flag of each prepared file by listing the folders concerned. The flag picks the
// upload method, PUT for a file that is there and POST for a new one, so a wrong flag would send
// the wrong request.
void ApiOperAsyncComunicator::mark_existing(const AuthenticatedConn& conn,
                                            const QJsonObject& device,
                                            QList<PreparedUpload>& prepared) {
  // A listing covers everything below its folder: one per folder, none for a
  // folder inside another that is listed anyway.
  QStringList folders;
  for (const PreparedUpload& file : prepared)
    folders << trimmed_path(file.path.left(file.path.lastIndexOf(QLatin1Char('/'))));
  // Sorting puts an outer folder before those inside it, because "a" is a prefix of "a/b". The
  // loop below needs this order: an inner folder met first would be listed as well.
  folders.sort();
  folders.removeDuplicates();
  QStringList covering;
  for (const QString& folder : folders) {
    // The added "/" keeps "ab" from counting as inside "a": of "a", "a/b" and "ab", the folders
    // listed are "a" and "ab". All of covering is searched, not just its last entry, since "a-b"
    // sorts between "a" and "a/b".
    const bool covered = std::any_of(covering.cbegin(), covering.cend(), [&](const QString& outer) {
      return outer.isEmpty() || folder.startsWith(outer + QLatin1Char('/'));
    });
    if (!covered) covering << folder;
  }
  // A folder the device does not have (404) holds no file yet. Any other
  // failure leaves open which method each file needs: nothing is sent then.
  const auto listings = batch_runner().run(covering.size(), [&](qsizetype index) {
    const QString listing_path = conf_url(covering.at(index)) + QStringLiteral("/list");
    const ApiResponse response = conn.get_request(listing_path);
    if (response.status == 404) return ConfPaths{};
    if (response.status != 200) {
      format_err_response(response);
      throw ApiError(QStringLiteral("Cannot tell which files exist: GET %1 answered %2")
                         .arg(listing_path, status_text(response)));
    }
    return listed_paths(response, device, listing_path);
  });
  if (const std::exception_ptr error = http::first_error(listings)) std::rethrow_exception(error);
  // Listings and prepared paths may differ in a leading "/", so both sides are trimmed before they
  // are compared. The comparison also relies on listings naming files by their path from the
  // configuration root, not relative to the listed folder.
  QSet<QString> existing;
  for (const auto& listing : listings)
    for (const QString& file : listing.value->files) existing.insert(trimmed_path(file));
  for (PreparedUpload& file : prepared) file.exists = existing.contains(trimmed_path(file.path));
}

// Fills result step by step through the reference instead of returning it. When an exception
// leaves this function, the caller still holds the statuses recorded so far. all_succeeded becomes
// true only on the last line, so each early return leaves it as it was.
void ApiOperAsyncComunicator::upload_and_operate(const AuthenticatedConn& conn,
                                                 const QJsonObject& device,
                                                 const FilesToUpload& files_to_upload,
                                                 const ServicesToOperate& services_to_operate,
                                                 BatchUploadResult& result) {
  // Every path is checked before the first request, and every existence check
  // is done before the first upload: the device's answer must not depend on
  // what this batch already changed.
  QList<PreparedUpload> prepared = prepare_uploads(files_to_upload);
  mark_existing(conn, device, prepared);
  // The first refusal stops the files not yet sent; those on their way finish
  // and are recorded as they ended.
  const auto uploads = batch_runner().run(
      prepared.size(),
      [&](qsizetype index) {
        const PreparedUpload& file = prepared.at(index);
        return conn.upload_file_request(file.exists ? "PUT" : "POST", conf_url(file.path),
                                        "config_file", file.bytes, file.name, file.content_type);
      },
      [](const ApiResponse& response) { return response.status != 200; });
  bool all_uploaded = true;
  for (qsizetype i = 0; i < prepared.size(); ++i) {
    const auto& upload = uploads[size_t(i)];
    // An upload without an outcome was either never sent, because an earlier refusal stopped the
    // batch, or ended in an exception. It gets no entry in upload_statuses, so a missing path
    // there means that no answer is known.
    if (!upload.done()) {
      all_uploaded = false;
      continue;
    }
    const ApiResponse& response = *upload.value;
    // The key is the path as conf_path returned it, which may differ from the caller's spelling;
    // delete_statuses uses the caller's own.
    result.upload_statuses.insert(prepared.at(i).path, int(response.status));
    if (response.status != 200) {
      all_uploaded = false;
      qCWarning(LOG_API).noquote()
          << QStringLiteral("Problem with upload of %1, %2, %3")
                 .arg(prepared.at(i).path, status_text(response), QString::fromUtf8(response.body));
    }
  }
  // Rethrown only after the loop above has recorded the answers that did arrive; thrown earlier,
  // they would be lost to the caller.
  if (const std::exception_ptr error = http::first_error(uploads)) std::rethrow_exception(error);
  // Services run on what the uploads left; with a file missing they would start on a broken
  // configuration, hence only after every upload went in.
  if (!all_uploaded) return;
  // Services run one after another in the given order, never as a batch, since each one starts
  // only after the one before it answered OK. An empty list is valid: complete uploads alone then
  // count as success.
  for (const auto& [service, action] : services_to_operate) {
    const QString path = service_url(service, action);
    const ApiResponse response = conn.post_request(path, QByteArray());
    ServiceActionResult action_result;
    if (response.status == 200) {
      const QJsonObject document = document_of(response, device, QStringLiteral("POST ") + path);
      // Status 200 only says that the request was taken; the document's own status decides whether
      // the service counts as done.
      action_result.status = status_of(document);
      const QJsonValue id = document.value(QStringLiteral("_items"));
      if (id.isString()) action_result.request_id = id.toString();
    } else {
      format_err_response(response);
      // The refusal's own status is kept so that the caller can show why the service did not run.
      action_result.status = refusal_status(response);
    }
    result.service_results.insert(service, action_result);
    // A missing status compares unequal to "OK" too, so an answer without one also stops the
    // remaining services. The result was inserted before this test, so the failing service shows
    // up in service_results, while those after it have no entry.
    if (action_result.status != QStringLiteral("OK")) {
      qCWarning(LOG_API).noquote()
          << QStringLiteral("Problem with %1 %2 = %3")
                 .arg(service, action, action_result.status.value_or(QStringLiteral("none")));
      return;
    }
  }
  result.all_succeeded = true;
}

void ApiOperAsyncComunicator::conf_upload_batch(Callback<BatchUploadResult> callback,
                                                const QJsonObject& device,
                                                const FilesToUpload& files_to_upload,
                                                const ServicesToOperate& services_to_operate) {
  communicate(QStringLiteral("Processing batch upload"),
              &ApiOperAsyncComunicator::_conf_upload_batch, std::move(callback), this, device,
              files_to_upload, services_to_operate);
}

BatchUploadResult ApiOperAsyncComunicator::_conf_upload_batch(
    const QJsonObject& device, const FilesToUpload& files_to_upload,
    const ServicesToOperate& services_to_operate) {
  BatchUploadResult result;
  // The caller shows which files and services went through; a failure is one more of those
  // answers, not a failed job.
  try {
    // The connection handle is a temporary that lives until the end of this statement, so the
    // reference passed on stays valid for the whole call.
    upload_and_operate(*getOperCon(device), device, files_to_upload, services_to_operate, result);
  } catch (const std::exception&) {
    // from_current_exception reads the exception being handled, so it has to be called inside this
    // handler.
    qCCritical(LOG_API).noquote()
        << JobError::from_current_exception(QStringLiteral("Processing batch upload")).trace;
    // Only the verdict is reset; the upload and service results recorded before the failure stay
    // in result and reach the callback.
    result.all_succeeded = false;
  }
  return result;
}

void ApiOperAsyncComunicator::conf_upload_batch_with_delete(
    Callback<BatchUploadWithDeleteResult> callback, const QJsonObject& device,
    const FilesToUpload& files_to_upload, const QStringList& files_to_delete,
    const ServicesToOperate& services_to_operate) {
  communicate(QStringLiteral("Processing batch upload with delete"),
              &ApiOperAsyncComunicator::_conf_upload_batch_with_delete, std::move(callback), this,
              device, files_to_upload, files_to_delete, services_to_operate);
}

// Deletes first, then runs the same upload and service steps as _conf_upload_batch. All deletions
// have ended before the folders are listed, so a file that is both deleted and uploaded is found
// missing and sent with POST.
BatchUploadWithDeleteResult ApiOperAsyncComunicator::_conf_upload_batch_with_delete(
    const QJsonObject& device, const FilesToUpload& files_to_upload,
    const QStringList& files_to_delete, const ServicesToOperate& services_to_operate) {
  BatchUploadWithDeleteResult result;
  BatchUploadResult uploads;
  try {
    const auto conn = getOperCon(device);
    // A file already gone is what the caller wanted; the uploads go on.
    const auto deletions = batch_runner().run(files_to_delete.size(), [&](qsizetype index) {
      const ApiResponse response =
          conn->delete_request(conf_url(conf_path(files_to_delete[index])));
      // A refused deletion is logged and its status returned as a normal outcome. It stops neither
      // the other deletions nor the uploads.
      if (response.status != 200) format_err_response(response);
      return int(response.status);
    });
    // Statuses are stored before the rethrow below, so deletions that were answered are reported
    // even if another one lost the connection.
    for (qsizetype i = 0; i < files_to_delete.size(); ++i) {
      if (deletions[size_t(i)].done())
        result.delete_statuses.insert(files_to_delete.at(i), *deletions[size_t(i)].value);
    }
    if (const std::exception_ptr error = http::first_error(deletions))
      std::rethrow_exception(error);
    upload_and_operate(*conn, device, files_to_upload, services_to_operate, uploads);
  } catch (const std::exception&) {
    qCCritical(LOG_API).noquote() << JobError::from_current_exception(
                                         QStringLiteral("Processing batch upload with delete"))
                                         .trace;
    uploads.all_succeeded = false;
  }
  // The verdict covers uploads and services only. A deletion answered with 404 leaves it true, so
  // callers who care must read delete_statuses.
  result.all_succeeded = uploads.all_succeeded;
  result.upload_statuses = uploads.upload_statuses;
  result.service_results = uploads.service_results;
  return result;
}

// Services --------------------------------------------------------------------------------------

void ApiOperAsyncComunicator::service_status(Callback<ServiceStatus> callback,
                                             const QJsonObject& device, const QString& service) {
  communicate(QStringLiteral("Getting service status"), &ApiOperAsyncComunicator::_service_status,
              std::move(callback), this, device, service);
}

ServiceStatus ApiOperAsyncComunicator::_service_status(const QJsonObject& device,
                                                       const QString& service) {
  return oper_detail::service_status(*this, DEFAULT_API_PORT, device, service);
}

void ApiOperAsyncComunicator::service_status_long(Callback<QString> callback,
                                                  const QJsonObject& device,
                                                  const QString& service) {
  communicate(QStringLiteral("Getting long service status"),
              &ApiOperAsyncComunicator::_service_status_long, std::move(callback), this, device,
              service);
}

QString ApiOperAsyncComunicator::_service_status_long(const QJsonObject& device,
                                                      const QString& service) {
  return oper_detail::service_status_long(*this, DEFAULT_API_PORT, device, service);
}

void ApiOperAsyncComunicator::service_action(Callback<ServiceActionResult> callback,
                                             const QJsonObject& device, const QString& service,
                                             const QString& action) {
  communicate(QStringLiteral("Doing service action"), &ApiOperAsyncComunicator::_service_action,
              std::move(callback), this, device, service, action);
}

ServiceActionResult ApiOperAsyncComunicator::_service_action(const QJsonObject& device,
                                                             const QString& service,
                                                             const QString& action) {
  const QString path = service_url(service, action);
  const ApiResponse response = getOperCon(device)->post_request(path, QByteArray());
  // A refusal gives a default result without the device's reason, unlike the service steps of
  // upload_and_operate, which read the status from the refusal's body.
  if (response.status != 200) {
    format_err_response(response);
    return {};
  }
  const QJsonObject document = document_of(response, device, QStringLiteral("POST ") + path);
  ServiceActionResult result;
  result.status = status_of(document);
  const QJsonValue id = document.value(QStringLiteral("_items"));
  // The id may come as a string or a number: 17 becomes "17". When it is absent or null,
  // request_id is left untouched, which differs from an empty id.
  if (!id.isUndefined() && !id.isNull()) result.request_id = id.toVariant().toString();
  return result;
}

// Asks for a request's output until the document's status is OK, then returns its "_items". Any
// other status in a 200 answer counts as not ready yet. A refusal ends the polling at once with
// std::nullopt and puts its body into refusal_body, as the empty optional cannot carry it. The
// calling pool thread is occupied throughout.
std::optional<QJsonValue> ApiOperAsyncComunicator::poll_output(const AuthenticatedConn& conn,
                                                               const QJsonObject& device,
                                                               const QString& request_id, int tries,
                                                               QByteArray& refusal_body) {
  const auto pause = output_polling().pause;
  const QString path = QStringLiteral("/api/services/output/") + request_id;
  for (int i = 0; i < tries; ++i) {
    const ApiResponse response = conn.get_request(path);
    if (response.status != 200) {
      format_err_response(response);
      refusal_body = response.body;
      return std::nullopt;
    }
    const QJsonObject document = document_of(response, device, QStringLiteral("GET ") + path);
    if (status_of(document) == QStringLiteral("OK"))
      return document.value(QStringLiteral("_items"));
    // The pause follows every unfinished try, the last one included: with 3 tries and a pause of
    // 500 ms, the timeout text comes after at least 1.5 s.
    QThread::msleep(static_cast<unsigned long>(pause.count()));
  }
  // Running out of tries is a normal value, not std::nullopt, so callers have to compare with
  // OUTPUT_TIMEOUT_TEXT to tell it from real output.
  return QJsonValue(OUTPUT_TIMEOUT_TEXT);
}

void ApiOperAsyncComunicator::service_output(Callback<std::optional<QJsonValue>> callback,
                                             const QJsonObject& device, const QString& request_id) {
  communicate(QStringLiteral("Getting service request output"),
              &ApiOperAsyncComunicator::_service_output, std::move(callback), this, device,
              request_id);
}

std::optional<QJsonValue> ApiOperAsyncComunicator::_service_output(const QJsonObject& device,
                                                                   const QString& request_id) {
  // Needed only to satisfy poll_output; the caller of this operation sees a refusal as
  // std::nullopt, without its text.
  QByteArray refusal_body;
  return poll_output(*getOperCon(device), device, request_id, output_polling().output_tries,
                     refusal_body);
}

void ApiOperAsyncComunicator::service_action_with_output(Callback<QJsonValue> callback,
                                                         const QJsonObject& device,
                                                         const QString& service,
                                                         const QString& action) {
  communicate(QStringLiteral("Doing service action with output"),
              &ApiOperAsyncComunicator::_service_action_with_output, std::move(callback), this,
              device, service, action);
}

// Starts the action and waits for its output on the same connection. The callback gets a single
// JSON value for every ending: a refusal's body as a string, the whole document when the action
// was not accepted, the timeout text, or the output itself.
QJsonValue ApiOperAsyncComunicator::_service_action_with_output(const QJsonObject& device,
                                                                const QString& service,
                                                                const QString& action) {
  const auto conn = getOperCon(device);
  const QString path = service_url(service, action);
  const ApiResponse response = conn->post_request(path, QByteArray());
  if (response.status != 200) {
    format_err_response(response);
    return QString::fromUtf8(response.body);
  }
  const QJsonObject document = document_of(response, device, QStringLiteral("POST ") + path);
  if (status_of(document) != QStringLiteral("OK")) return document;
  QByteArray refusal_body;
  const std::optional<QJsonValue> output =
      poll_output(*conn, device, document.value(QStringLiteral("_items")).toVariant().toString(),
                  output_polling().action_tries, refusal_body);
  // Here the refusal's body takes the place of the output, so a refusal while polling looks to the
  // caller like a refusal of the action itself.
  if (!output) return QString::fromUtf8(refusal_body);
  return *output;
}

// Cameras ---------------------------------------------------------------------------------------

void ApiOperAsyncComunicator::camera_streams(Callback<QJsonObject> callback,
                                             const QJsonObject& device, const QString& ip,
                                             const QString& user, const QString& password) {
  communicate(QStringLiteral("Camera streams"), &ApiOperAsyncComunicator::_camera_streams,
              std::move(callback), this, device, ip, user, password);
}

QJsonObject ApiOperAsyncComunicator::_camera_streams(const QJsonObject& device, const QString& ip,
                                                     const QString& user, const QString& password) {
  const QString path = QStringLiteral("/api/cams/") + ip;
  try {
    // As fields the values are percent-encoded (a password may hold "&" or "#"), and the
    // record's key order puts passwd before user.
    const ApiResponse response = getOperCon(device)->get_request(
        path, {{QStringLiteral("passwd"), password}, {QStringLiteral("user"), user}});
    if (response.status != 200) {
      format_err_response(response);
      // A body that is not a JSON object becomes an empty object, and its "message" is then
      // undefined. QJsonObject does not store undefined values, so the answer is an empty object
      // without "_status", the same as for an ApiError below.
      const QJsonObject body = QJsonDocument::fromJson(response.body).object();
      return {{QStringLiteral("_status"), body.value(QStringLiteral("message"))}};
    }
    return document_of(response, device, QStringLiteral("GET ") + path);
  } catch (const ApiError& error) {
    // The assistant waits for this answer: an unreachable device or a
    // malformed answer reaches it as an empty one.
    qCWarning(LOG_API).noquote() << error.what();
    return {};
  }
}

}  // namespace corvexa::api
