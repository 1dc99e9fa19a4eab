/*
 * Keeps a device's configuration as files in a scratch folder and as documents opened from them on
 * demand. A download lists paths, fetches files, writes them to the folder and announces the
 * reload; an upload serialises the open documents or reads raw bytes back. Documents enter the map
 * through put_in_cache, and the map, cache_order_ and ini_stand_ins_ have to change together
 * because they describe the same names. Callbacks the manager creates for itself hold a QPointer,
 * so an answer arriving after its destruction is dropped.
 */
#include "config/configuration_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QTextStream>
#include <algorithm>

#include "config/cache_listings.h"
#include "config/config_constants.h"
#include "config/config_error.h"
#include "config/config_paths.h"
#include "config/manager_logging.h"
#include "config/upload_assembly.h"
#include "config/upload_report.h"
#include "core/worker_signals.h"

namespace corvexa::config {

namespace {

// A number is accepted as well as a string, since toVariant() turns 7 into "7"; a missing or null
// id becomes empty and throws. The call sits in the constructor's initialiser list, so no manager
// comes into being without an id.
QString checked_id(const QJsonObject& config) {
  const QString id = config.value("id").toVariant().toString();
  if (id.isEmpty()) throw std::invalid_argument(R"(config["id"] must exists)");
  return id;
}

// A device name that would land outside the cache ("..") is refused.
bool escapes_cache(const QString& relative) {
  // Whole path components are compared: "a/../b" is refused while "a/b..c" passes. An empty name
  // is refused too, as it names no file.
  return relative.isEmpty() || relative.split('/').contains(QStringLiteral(".."));
}

// Uploads use the form without spaces around delimiters, "key=value" rather than "key = value".
QString written_text(const ConfigDocument& document) { return document.to_string(false); }

}  // namespace

// Members are initialised in the order the class declares them, not the order written here. Both
// config_tool and clocks_.seconds go into local_cache_, so clocks_ must stay declared ahead of
// local_cache_.
ConfigurationManager::ConfigurationManager(const QJsonObject& config,
                                           api::ApiOperAsyncComunicator* api,
                                           const QString& config_tool,
                                           StatusMessagesView* status_messaages_view,
                                           api::ApiAdminAsyncComunicator* api_admin,
                                           const QString& instance, QObject* parent, Clocks clocks)
    : QObject(parent),
      config_(config),
      api_(api),
      api_admin_(api_admin),
      config_tool_(config_tool),
      status_messaages_view_(status_messaages_view),
      clocks_(std::move(clocks)),
      local_cache_(checked_id(config), config_tool, instance, clocks_.seconds) {
  if (!clocks_.utc_now) clocks_.utc_now = [] { return QDateTime::currentDateTimeUtc(); };
  // Files left from an earlier run would otherwise be opened as if they had just been downloaded.
  local_cache_.clear();
}

// The documents are children: they go with the manager.
ConfigurationManager::~ConfigurationManager() = default;

// -- documents

template <class Document>
Document* ConfigurationManager::cached_as(const QString& name) const {
  // Null means either that nothing is open under the name or that the open document is of the
  // other kind; callers that need to tell the two apart ask contains() afterwards.
  return qobject_cast<Document*>(cached_configurations_.value(name));
}

// Reads into a document that is not in the cache yet, so a failure leaves the cache as it was. By
// read()'s contract a file that cannot be opened gives an empty document and no exception; an
// exception is what leads to the journal, to `failure` being filled and to null.
template <class Document>
std::unique_ptr<Document> ConfigurationManager::read_from_cache(const QString& name,
                                                                ReadFailure* failure) {
  auto document = std::make_unique<Document>(name);
  try {
    document->read(local_cache_.absolute(name), DEFAULT_ENCODING);
  } catch (const std::exception& error) {
    // The user sees it in the journal: the window's controls stay empty.
    const QString text =
        QStringLiteral("cannot open %1: %2").arg(name, QString::fromUtf8(error.what()));
    qCWarning(LOG_CONFIG_MANAGER).noquote() << text;
    add_status_message("Error " + text);
    if (failure) {
      // The second field becomes true for text that was decoded but broke the INI rules. That is
      // the case in which the same file can still be opened as plain text; encoding errors and
      // foreign exceptions leave it false.
      const auto* config_error = dynamic_cast<const ConfigError*>(&error);
      *failure = {text, config_error && config_error->kind() != ConfigError::Kind::Encoding};
    }
    return nullptr;
  }
  return document;
}

template <class Document>
Document* ConfigurationManager::open_from_cache(const QString& name, ReadFailure* failure) {
  std::unique_ptr<Document> document = read_from_cache<Document>(name, failure);
  if (!document) return nullptr;
  // Ownership is given up before the call because put_in_cache takes it over at once through
  // setParent(), and retires the document itself if a listener throws.
  Document* opened = document.release();
  put_in_cache(name, opened);
  return opened;
}

template <class Document>
Document* ConfigurationManager::opened_or_nothing(const QString& name, ReadFailure* failure) {
  // A listener of the announcement that fails must not take the caller (a
  // control reloading, the expert editor) down with it.
  try {
    return open_from_cache<Document>(name, failure);
  } catch (...) {
    // By the time the exception gets here put_in_cache has already restored the earlier state, so
    // null also means that the name still has whatever document it had before.
    qCCritical(LOG_CONFIG_MANAGER).noquote()
        << JobError::from_current_exception("Opening " + name).trace;
    return nullptr;
  }
}

// Takes ownership of `document`, makes it the current one for the name and announces it. The
// insertion precedes the signal because listeners fetch the document by name while reacting. The
// earlier document stays alive until the announcement has succeeded, which is what makes the way
// back in the catch block possible. The exception is passed on after the rollback.
void ConfigurationManager::put_in_cache(const QString& name, ConfigDocument* document,
                                        std::optional<bool> stand_in) {
  document->setParent(this);
  connect(document, &ConfigDocument::changed, this, &ConfigurationManager::configuration_changed);
  ConfigDocument* const earlier = cached_configurations_.value(name);
  const std::optional<bool> earlier_stand_in = ini_stand_in_edited(name);
  // A replaced document keeps its place: with a, b, c open, loading b again leaves the order a, b,
  // c.
  if (!earlier) cache_order_.append(name);
  cached_configurations_.insert(name, document);
  set_stand_in(name, stand_in);
  try {
    Q_EMIT configuration_file_loaded(name);
  } catch (...) {
    // The listeners before the failing one show the new document, those after
    // it never saw it: with the earlier one back and announced again, all of
    // them show the same document.
    forget(document);
    set_stand_in(name, earlier_stand_in);
    if (earlier) {
      cached_configurations_.insert(name, earlier);
      // A second exception must not leave this block, or the original one would never be rethrown
      // below.
      announce_logging_failures(name);
    } else {
      cached_configurations_.remove(name);
      cache_order_.removeAll(name);
    }
    throw;
  }
  // Retired last, when the listeners have been told about its successor.
  if (earlier) forget(earlier);
}

void ConfigurationManager::announce_logging_failures(const QString& name) {
  try {
    Q_EMIT configuration_file_loaded(name);
  } catch (...) {
    qCCritical(LOG_CONFIG_MANAGER).noquote()
        << JobError::from_current_exception("Announcing " + name).trace;
  }
}

// The mark has three states: absent for an ordinary document, false for text opened because the
// file was not valid INI, and true once the user's own text has replaced it. upload_content
// decides by it whether such a file is sent.
void ConfigurationManager::set_stand_in(const QString& name, std::optional<bool> stand_in) {
  if (stand_in)
    ini_stand_ins_.insert(name, *stand_in);
  else
    ini_stand_ins_.remove(name);
}

std::optional<bool> ConfigurationManager::ini_stand_in_edited(const QString& name) const {
  const auto it = ini_stand_ins_.constFind(name);
  if (it == ini_stand_ins_.constEnd()) return std::nullopt;
  return *it;
}

// Disconnecting first keeps late edits of a retired document from being relayed as changes of the
// current one. Deletion waits for the event loop, because a listener further up the call stack may
// still be working with the object.
void ConfigurationManager::forget(ConfigDocument* document) {
  disconnect(document, &ConfigDocument::changed, this,
             &ConfigurationManager::configuration_changed);
  document->deleteLater();
}

RawConfigParserNotifable* ConfigurationManager::get_configuration(const QString& name) {
  if (name.isEmpty()) {
    qCWarning(LOG_CONFIG_MANAGER) << "A configuration without a name was asked for";
    return nullptr;
  }
  if (auto* cached = cached_as<RawConfigParserNotifable>(name)) return cached;
  // One name holds one kind of document at a time, so an open text document is not replaced by an
  // INI one behind its users' backs.
  if (cached_configurations_.contains(name)) {
    // A stand-in was journaled when it was opened; every control asks.
    if (!is_ini_stand_in(name))
      qCWarning(LOG_CONFIG_MANAGER).noquote() << name << "is open as a text document";
    return nullptr;
  }
  ReadFailure failure;
  if (auto* ini = opened_or_nothing<RawConfigParserNotifable>(name, &failure)) return ini;
  // Its text goes to the expert editor, where the user can mend it. Bytes
  // that are no text cannot stand in as text either.
  if (failure.dialect) open_stand_in(name);
  return nullptr;
}

// The mirror of get_configuration without a fallback: a file that cannot be read as text has no
// other kind to stand in for it, so no failure details are requested.
TextConfigNotifable* ConfigurationManager::get_text_configuration(const QString& name) {
  if (name.isEmpty()) {
    qCWarning(LOG_CONFIG_MANAGER) << "A text configuration without a name was asked for";
    return nullptr;
  }
  if (auto* cached = cached_as<TextConfigNotifable>(name)) return cached;
  if (cached_configurations_.contains(name)) {
    qCWarning(LOG_CONFIG_MANAGER).noquote() << name << "is open as an INI document";
    return nullptr;
  }
  return opened_or_nothing<TextConfigNotifable>(name);
}

ConfigDocument* ConfigurationManager::get_ini_or_stand_in(const QString& name) {
  if (ConfigDocument* cached = cached_configurations_.value(name)) return cached;
  if (auto* ini = get_configuration(name)) return ini;
  return cached_configurations_.value(name);
}

TextConfigNotifable* ConfigurationManager::open_stand_in(const QString& name) {
  std::unique_ptr<TextConfigNotifable> text = read_from_cache<TextConfigNotifable>(name);
  if (!text) return nullptr;
  TextConfigNotifable* opened = text.release();
  try {
    // False marks the text as the device's own, not yet touched by the user.
    put_in_cache(name, opened, false);
  } catch (...) {
    qCCritical(LOG_CONFIG_MANAGER).noquote()
        << JobError::from_current_exception("Opening " + name).trace;
    return nullptr;
  }
  return opened;
}

bool ConfigurationManager::is_ini_stand_in(const QString& name) const {
  return ini_stand_ins_.contains(name);
}

// Parses the open text in a throwaway document that is neither cached nor connected, so nobody is
// notified. An empty result has two meanings: the text is valid INI, or no text document is open
// under the name. Exceptions other than ConfigError pass through.
std::optional<QString> ConfigurationManager::ini_error(const QString& name) const {
  const auto* text = cached_as<TextConfigNotifable>(name);
  if (!text) return std::nullopt;
  RawConfigParserNotifable probe(name);
  try {
    probe.read_string(text->data());
  } catch (const ConfigError& error) {
    return error.message();
  }
  return std::nullopt;
}

// Unlike opening by name, this lets exceptions reach the caller, both a parse error and a failing
// listener's; in the second case put_in_cache has already brought the earlier document back.
RawConfigParserNotifable* ConfigurationManager::load_configuration_from_str(const QString& name,
                                                                            const QString& text) {
  auto document = std::make_unique<RawConfigParserNotifable>(name);
  document->read_string(text);  // a parse error leaves the cache untouched
  RawConfigParserNotifable* loaded = document.release();
  put_in_cache(name, loaded);
  return loaded;
}

TextConfigNotifable* ConfigurationManager::load_text_configuration_from_str(const QString& name,
                                                                            const QString& text) {
  auto* document = new TextConfigNotifable(name);
  document->set_data(text);
  // The user's own text for a file that was not INI: it goes up as written.
  put_in_cache(name, document,
               is_ini_stand_in(name) ? std::optional<bool>(true) : std::optional<bool>());
  return document;
}

// Names are announced in the order in which they entered the cache. One that a listener removes
// during the loop is still announced, since the loop runs over a copy.
void ConfigurationManager::re_notify_on_all_cached_configurations() {
  const QStringList names = cache_order_;  // a listener may load more
  for (const QString& name : names) Q_EMIT configuration_file_loaded(name);
}

void ConfigurationManager::re_notify_on_cached_configuration(const QString& name) {
  Q_EMIT configuration_file_loaded(name);
}

// Reads the file in the cache folder, not the open document, so edits held in memory do not show.
// An empty file gives an empty string, whereas nullopt means it could not be opened.
std::optional<QString> ConfigurationManager::get_text_file(const QString& name) const {
  QFile file(local_cache_.absolute(name));
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(LOG_CONFIG_MANAGER).noquote()
        << "Cannot read" << file.fileName() << ":" << file.errorString();
    return std::nullopt;
  }
  return QString::fromLocal8Bit(file.readAll());
}

QString ConfigurationManager::get_binary_absolute_filename(const QString& name) const {
  return local_cache_.absolute(name);
}

// -- files created and deleted locally

void ConfigurationManager::local_file_created(const QString& name, bool is_binary, bool is_text) {
  // Recorded before the binary check, because clear_cached_configs must delete binary files as
  // well although no document is opened for them.
  local_new_files_.insert(name);
  if (is_binary) return;
  // Reopened from the file just written, replacing any earlier document.
  if (ConfigDocument* earlier = cached_configurations_.take(name)) {
    cache_order_.removeAll(name);
    forget(earlier);
  }
  set_stand_in(name, std::nullopt);
  if (is_text)
    opened_or_nothing<TextConfigNotifable>(name);
  else
    opened_or_nothing<RawConfigParserNotifable>(name);
}

void ConfigurationManager::local_file_deleted(const QString& name) {
  const QString path = local_cache_.absolute(name);
  if (QFileInfo::exists(path) && !QFile::remove(path))
    qCWarning(LOG_CONFIG_MANAGER).noquote() << "Cannot delete" << path;
  // Queued for the next conf_batch_upload_with_delete even if there was no local copy or it could
  // not be removed, since the deletion on the device is a separate matter.
  local_deleted_files_.insert(name);
  if (ConfigDocument* document = cached_configurations_.take(name)) {
    cache_order_.removeAll(name);
    forget(document);
  }
  set_stand_in(name, std::nullopt);
  // Sent last, so that listeners find neither the document nor its mark.
  Q_EMIT configuration_file_deleted(name);
}

// Drops the open documents and deletes the files recorded by local_file_created. Other files stay
// in the folder and can be opened again, and deletions waiting for the device stay queued.
void ConfigurationManager::clear_cached_configs() {
  for (ConfigDocument* document : std::as_const(cached_configurations_)) forget(document);
  cached_configurations_.clear();
  cache_order_.clear();
  ini_stand_ins_.clear();
  for (const QString& name : std::as_const(local_new_files_)) {
    const QString path = local_cache_.absolute(name);
    if (QFileInfo::exists(path) && !QFile::remove(path))
      qCWarning(LOG_CONFIG_MANAGER).noquote() << "Cannot delete" << path;
  }
  local_new_files_.clear();
}

// -- download

void ConfigurationManager::reload_local_cache_async(const QStringList& paths,
                                                    const QStringList& files) {
  // Emptied before the check for api_, so without operator operations the folder ends up empty.
  // Documents already open are not affected.
  local_cache_.clear();
  if (!api_) {
    qCWarning(LOG_CONFIG_MANAGER) << "No operator operations: nothing downloaded";
    return;
  }
  QPointer<ConfigurationManager> self(this);
  // The download runs as a chain: this answer goes to on_paths_listed, which asks for the files,
  // and their answer goes to on_files_fetched, which emits local_cache_reloaded.
  api_->conf_list_paths(
      [self](const api::ConfPaths& listed) {
        if (self) self->on_paths_listed(listed);
      },
      config_, paths, files);
}

void ConfigurationManager::on_paths_listed(const api::ConfPaths& listed) {
  // Folders are created from the listing itself, so those that hold no files exist in the cache
  // too.
  for (const QString& folder : listed.dirs) {
    const QString relative = relative_device_path(folder);
    if (escapes_cache(relative)) continue;
    if (!QDir().mkpath(local_cache_.absolute(relative)))
      add_status_message("Error cannot create folder " + relative);
  }
  QStringList files(listed.files.cbegin(), listed.files.cend());
  std::sort(files.begin(), files.end());
  // With nothing to fetch the chain still has to reach its last step, or listeners would wait for
  // local_cache_reloaded in vain.
  if (files.isEmpty()) {
    on_files_fetched({});
    return;
  }
  QPointer<ConfigurationManager> self(this);
  api_->conf_files_get(
      [self](const api::FetchedFiles& fetched) {
        if (self) self->on_files_fetched(fetched);
      },
      config_, files);
}

void ConfigurationManager::on_files_fetched(const api::FetchedFiles& fetched) {
  // QMap iterates in ascending text order.
  for (auto it = fetched.files.cbegin(); it != fetched.files.cend(); ++it) {
    const QString relative = relative_device_path(it.key());
    // A file that cannot be written is reported and the loop goes on with the next one.
    if (const auto error = write_cache_file(relative, it.value())) {
      add_status_message("Error " + *error);
      qCWarning(LOG_CONFIG_MANAGER).noquote() << "Download of" << it.key() << ":" << *error;
    } else {
      add_status_message("OK downloaded " + relative);
    }
  }
  // The window opens without them, as it would with a file missing on the device.
  for (auto it = fetched.failed.cbegin(); it != fetched.failed.cend(); ++it) {
    add_status_message(
        QStringLiteral("Error not downloaded %1: %2").arg(relative_device_path(it.key()), *it));
  }
  // Emitted once per finished download, whatever failed above.
  Q_EMIT local_cache_reloaded(QString::fromLatin1(CACHE_CONFIG_DIR));
}

// The result is an error text, so nullopt means success.
std::optional<QString> ConfigurationManager::write_cache_file(const QString& name,
                                                              const QByteArray& bytes) {
  if (escapes_cache(name)) return QStringLiteral("refused file name %1").arg(name);
  const QString path = local_cache_.absolute(name);
  if (!QDir().mkpath(QFileInfo(path).path()))
    return QStringLiteral("cannot create the folder of %1").arg(path);
  // The cache is a scratch copy, cleared at every download and every start:
  // it needs no syncing to disk, which cost about a millisecond a file.
  QFile file(path);
  // A short write counts as a failure, and flush() brings out errors that buffering would hide,
  // such as a full disk.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    // Taken before close(), which resets the error text.
    const QString error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    file.close();
    // Half a file must not pass for the device's.
    QFile::remove(path);
    return error;
  }
  return std::nullopt;
}

// -- upload

std::optional<QByteArray> ConfigurationManager::upload_content(const QString& name,
                                                               UploadForm form) {
  // There are three outcomes: bytes to send, nullopt for a file left out with a status message, or
  // an UploadAssemblyError that stops the whole batch.
  const auto text_of = [](const ConfigDocument* document) {
    return written_text(*document).toUtf8();
  };
  // The device has that very file already; sending it back would gain
  // nothing, and blocking the batch for it would keep the user from saving
  // anything else.
  const auto left_out = [this, &name]() -> std::optional<QByteArray> {
    add_status_message(QStringLiteral("Error not sent %1: %2; edit it in the expert editor to "
                                      "send it")
                           .arg(name, ini_error(name).value_or(QStringLiteral("not INI"))));
    return std::nullopt;
  };
  ReadFailure failure;
  switch (form) {
    case UploadForm::BINARY: {
      // Binary files have no document, so their bytes come straight from the cache folder.
      QFile file(local_cache_.absolute(name));
      if (!file.open(QIODevice::ReadOnly))
        throw UploadAssemblyError(QStringLiteral("Cannot read %1: %2")
                                      .arg(file.fileName(), file.errorString())
                                      .toStdString());
      return file.readAll();
    }
    case UploadForm::TEXT:
      // An open document is preferred to the file, so unsaved edits go up. At most one of the two
      // casts can succeed, and an INI document is accepted as text by serialising it.
      if (auto* text = cached_as<TextConfigNotifable>(name)) return text_of(text);
      if (auto* ini = cached_as<RawConfigParserNotifable>(name)) return text_of(ini);
      if (auto* text = opened_or_nothing<TextConfigNotifable>(name, &failure)) return text_of(text);
      break;
    case UploadForm::INI:
      if (auto* ini = cached_as<RawConfigParserNotifable>(name)) return text_of(ini);
      if (auto* text = cached_as<TextConfigNotifable>(name)) {
        if (ini_stand_in_edited(name) == false && text->changes() == 0) return left_out();
        return text_of(text);
      }
      if (auto* ini = opened_or_nothing<RawConfigParserNotifable>(name, &failure))
        return text_of(ini);
      if (failure.dialect && open_stand_in(name)) return left_out();
      break;
  }
  // The failure text is empty when reading succeeded but a listener failed, because
  // opened_or_nothing logs that case without filling `failure`.
  const QString reason =
      failure.text.isEmpty() ? QStringLiteral("No document for %1").arg(name) : failure.text;
  throw UploadAssemblyError(reason.toStdString());
}

api::FilesToUpload ConfigurationManager::assemble_upload_files(const QStringList& names) {
  return assemble_upload(
      names, [this](const QString& name, UploadForm form) { return upload_content(name, form); });
}

// Every file is assembled before the request is made, so an UploadAssemblyError means that nothing
// was sent. Callers have to catch it, also for missing operator operations. `names` is copied into
// the callback for the report.
void ConfigurationManager::conf_batch_upload(const QStringList& names,
                                             const api::ServicesToOperate& services) {
  if (!api_) throw UploadAssemblyError("No operator operations to upload with");
  const api::FilesToUpload files = assemble_upload_files(names);
  QPointer<ConfigurationManager> self(this);
  api_->conf_upload_batch(
      [self, names](const api::BatchUploadResult& result) {
        if (self) self->on_batch_uploaded(names, result);
      },
      config_, files, services);
}

void ConfigurationManager::conf_batch_upload_with_delete(const QStringList& names,
                                                         const api::ServicesToOperate& services) {
  if (!api_) throw UploadAssemblyError("No operator operations to upload with");
  const api::FilesToUpload files = assemble_upload_files(names);
  // A sorted snapshot of the queue: the request does not depend on the set's order, and the set
  // itself is kept until the device has answered.
  QStringList deletions(local_deleted_files_.cbegin(), local_deleted_files_.cend());
  std::sort(deletions.begin(), deletions.end());
  QPointer<ConfigurationManager> self(this);
  api_->conf_upload_batch_with_delete(
      [self, names](const api::BatchUploadWithDeleteResult& result) {
        if (self) self->on_batch_with_delete_uploaded(names, result);
      },
      config_, files, deletions, services);
}

void ConfigurationManager::on_batch_uploaded(const QStringList& names,
                                             const api::BatchUploadResult& result) {
  try {
    for (const QString& line : batch_upload_report(names, result)) add_status_message(line);
    journal_service_outputs(result.service_results);
  } catch (const std::exception& error) {
    qCCritical(LOG_CONFIG_MANAGER) << "Reporting the upload failed:" << error.what();
  }
  // Outside the try block, so a failure in reporting does not keep listeners from learning that
  // the upload has ended.
  Q_EMIT configuration_uploaded(result.all_succeeded);
}

void ConfigurationManager::on_batch_with_delete_uploaded(
    const QStringList& names, const api::BatchUploadWithDeleteResult& result) {
  try {
    for (const QString& line : batch_upload_with_delete_report(names, result))
      add_status_message(line);
    for (auto it = result.delete_statuses.cbegin(); it != result.delete_statuses.cend(); ++it) {
      // A name leaves the queue when the answer has an entry for it. Names without an entry stay
      // and go out again with the next batch that carries deletions.
      if (!local_deleted_files_.remove(it.key()))
        qCInfo(LOG_CONFIG_MANAGER).noquote()
            << it.key() << "was deleted on the device but is no longer pending";
    }
    journal_service_outputs(result.service_results);
  } catch (const std::exception& error) {
    qCCritical(LOG_CONFIG_MANAGER) << "Reporting the upload failed:" << error.what();
  }
  Q_EMIT configuration_uploaded(result.all_succeeded);
}

// Asks for the output of each service whose action was accepted. Nothing waits for the answers, so
// configuration_uploaded does not depend on them. api_ is not checked because the upload functions
// that lead here have already refused a null one.
void ConfigurationManager::journal_service_outputs(
    const QMap<QString, api::ServiceActionResult>& results) {
  QPointer<ConfigurationManager> self(this);
  for (const auto& [service, request_id] : accepted_service_outputs(results)) {
    api_->service_output(
        [self](const std::optional<QJsonValue>& output) {
          if (self) self->journal_output(output);
        },
        config_, request_id);
  }
}

void ConfigurationManager::journal_output(const std::optional<QJsonValue>& output) {
  add_status_message(service_output_text(output));
}

// Candidates are the open documents, changed or not, in the order they entered the cache. A file
// that lies in the folder but was never opened is not listed, as it cannot differ through an edit
// here.
QStringList ConfigurationManager::get_configuration_pipeline_upload_filenames() const {
  const QString folder = get_configuration_pipeline_folder();
  QStringList names;
  for (const QString& name : cache_order_)
    if (paths::is_inside(name, folder)) names << name;
  return names;
}

QStringList ConfigurationManager::get_configuration_streams_upload_filenames() const {
  QStringList names;
  for (const QString& name : cache_order_)
    if (paths::is_inside(name, paths::streams_folder())) names << name;
  return names;
}

// -- the device configuration tree

QString ConfigurationManager::get_configuration_root_folder() const { return paths::root_folder(); }
QString ConfigurationManager::get_configuration_limits_fullname() const {
  return paths::limits_fullname();
}
// A numeric value works like a string. A missing key gives an empty string and no exception, so
// the paths built from it then have an empty pipeline part.
QString ConfigurationManager::get_configuration_pipeline_id() const {
  return config_.value(PIPELINE_KEY).toVariant().toString();
}
QString ConfigurationManager::get_configuration_pipeline_folder() const {
  return paths::pipeline_folder(get_configuration_pipeline_id());
}
QString ConfigurationManager::get_configuration_pipeline_fullname() const {
  return paths::pipeline_fullname(get_configuration_pipeline_id());
}
QString ConfigurationManager::get_configuration_pipeline_fullname_for_pipeline(
    const QString& pipeline) const {
  return paths::pipeline_fullname(pipeline);
}
QString ConfigurationManager::get_configuration_analytics_fullname() const {
  return paths::analytics_fullname(get_configuration_pipeline_id());
}
QString ConfigurationManager::get_configuration_analytics_fullname_for_pipeline(
    const QString& pipeline) const {
  return paths::analytics_fullname(pipeline);
}
QString ConfigurationManager::get_configuration_streams_folder() const {
  return paths::streams_folder();
}
QString ConfigurationManager::get_configuration_stream_fullname(const QString& stream) const {
  return paths::stream_fullname(stream);
}
std::optional<ProposedFile> ConfigurationManager::get_configuration_stream_local_proposed_filename(
    const QString& stream) {
  return proposed_in(paths::stream_fullname(stream), paths::streams_folder());
}
QString ConfigurationManager::get_configuration_models_folder() const {
  return paths::models_folder();
}
QString ConfigurationManager::get_configuration_eventbus_folder() const {
  return paths::eventbus_folder();
}
QString ConfigurationManager::get_configuration_eventbus_fullname() const {
  return paths::eventbus_fullname();
}
QString ConfigurationManager::get_configuration_notif_channels() const {
  return paths::notif_channels();
}
QString ConfigurationManager::get_configuration_notif_failed() const {
  return paths::notif_failed();
}
QString ConfigurationManager::get_configuration_notif_folder() const {
  return paths::notif_folder();
}
QString ConfigurationManager::get_configuration_alert_folder() const {
  return paths::alert_folder();
}
QString ConfigurationManager::get_configuration_alert_fullname(const QString& alert) const {
  return paths::alert_fullname(alert);
}
QString ConfigurationManager::get_network_settings() const { return paths::network_settings(); }
QString ConfigurationManager::get_network_settings_files() const {
  return paths::network_settings_files();
}
QString ConfigurationManager::get_network_fullname() const { return paths::network_fullname(); }

// Creates the folder so that the caller can write to the proposed path straight away; the file
// itself is not created. The result pairs the name relative to the device tree with the absolute
// local path.
std::optional<ProposedFile> ConfigurationManager::proposed_in(const QString& relative,
                                                              const QString& folder) {
  const QString local_folder = local_cache_.absolute(folder);
  if (!QDir().mkpath(local_folder)) {
    add_status_message("Error cannot create folder " + local_folder);
    return std::nullopt;
  }
  return ProposedFile{relative, local_cache_.absolute(relative)};
}

// -- listings of the cache

QStringList ConfigurationManager::get_configuration_streams_all_names() const {
  // The listings work on the folder's path, so documents that exist in memory alone do not appear.
  return listings::stream_ids(local_cache_.real_path);
}
QStringList ConfigurationManager::get_configuration_pipelines_all() const {
  return listings::pipeline_ids(local_cache_.real_path);
}
QStringList ConfigurationManager::get_configuration_detectors_model_names(
    bool pipeline_custom) const {
  return listings::model_names(local_cache_.real_path, get_configuration_pipeline_id(),
                               DETECTORS_FOLDER, pipeline_custom);
}
QStringList ConfigurationManager::get_configuration_classifiers_model_names(
    bool pipeline_custom) const {
  return listings::model_names(local_cache_.real_path, get_configuration_pipeline_id(),
                               CLASSIFIERS_FOLDER, pipeline_custom);
}
QStringList ConfigurationManager::get_configuration_alerts_all_names() const {
  return listings::alert_names(local_cache_.real_path);
}

// Here the pair is a bare name without extension and the absolute folder, not a relative name and
// a full path as in proposed_in. The time in the name is UTC, so it does not depend on the local
// time zone.
std::optional<ProposedFile> ConfigurationManager::get_configuration_alert_proposed_filename() {
  const QString name =
      "alert-" + clocks_.utc_now().toUTC().toString(QString::fromLatin1(DT_FORMAT_ALERT));
  const QString folder = local_cache_.absolute(paths::alert_folder());
  if (!QDir().mkpath(folder)) {
    add_status_message("Error cannot create folder " + folder);
    return std::nullopt;
  }
  return ProposedFile{name, folder};
}

// Takes the name without its extension: "a" is looked up as "a.json" in the alert folder. The text
// comes from the open document, so edits not yet uploaded count. Empty text is not valid JSON and
// gives nullopt like any other parse error.
std::optional<QJsonValue> ConfigurationManager::get_configuration_alert_json(
    const QString& file_name) {
  auto* document = get_text_configuration(paths::alert_fullname(file_name) + ".json");
  if (!document) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument parsed = QJsonDocument::fromJson(document->data().toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    qCWarning(LOG_CONFIG_MANAGER).noquote()
        << "Alert" << file_name << "is not JSON:" << error.errorString() << "at" << error.offset;
    return std::nullopt;
  }
  return parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
}

// For alert "a" and kind "txt" this is "a.txt" in the alert folder if that exists, otherwise plain
// "a". The map is checked besides the disk because a document loaded from a string may have no
// file.
QString ConfigurationManager::get_configuration_alert_template_name(const QString& alert,
                                                                    const QString& kind) const {
  const QString template_name = paths::alert_fullname(alert) + "." + kind;
  if (cached_configurations_.contains(template_name) ||
      QFileInfo::exists(local_cache_.absolute(template_name)))
    return template_name;
  return paths::alert_fullname(alert);
}

// -- stream backgrounds

void ConfigurationManager::stream_background_grab(const QString& stream) {
  if (!api_) {
    add_status_message(QStringLiteral("Error background for %1 not grabbed").arg(stream));
    return;
  }
  QPointer<ConfigurationManager> self(this);
  api_->streams_img_background_grab(
      [self](const api::GrabbedImage& grabbed) {
        if (!self) return;
        // An empty picture counts as none, so an existing background is not overwritten with
        // nothing.
        if (!grabbed.image || grabbed.image->isEmpty()) {
          self->add_status_message(
              QStringLiteral("Error background for %1 not grabbed").arg(grabbed.stream));
          return;
        }
        const QString relative = paths::stream_background_jpg(grabbed.stream);
        if (const auto error = self->write_cache_file(relative, *grabbed.image)) {
          self->add_status_message("Error " + *error);
          return;
        }
        self->add_status_message("OK saved " + relative);
        // Images share the signal with documents although none is cached here; listeners have to
        // recognise them by name.
        Q_EMIT self->configuration_file_loaded(relative);
      },
      config_, stream);
}

std::optional<ProposedFile> ConfigurationManager::stream_background_local_proposed_filename(
    const QString& stream) {
  return proposed_in(paths::stream_background_jpg(stream), paths::streams_folder());
}

// Returns an absolute path and prefers the JPG when both formats exist. The manager comes in as a
// pointer so that a caller without one gets nullopt.
std::optional<QString> ConfigurationManager::get_configuration_stream_background_name(
    const ConfigurationManager* manager, const QString& stream) {
  if (!manager) {
    qCWarning(LOG_CONFIG_MANAGER) << "No manager to find a stream background with";
    return std::nullopt;
  }
  for (const QString& relative :
       {paths::stream_background_jpg(stream), paths::stream_background_png(stream)}) {
    const QString path = manager->local_cache_.absolute(relative);
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

// -- forwarded operations

void ConfigurationManager::operator_service_status(const QString& service,
                                                   Callback<api::ServiceStatus> callback) {
  // Without operator operations the callback runs at once, inside this call, with an empty result.
  // Otherwise it is handed on as it is, with no QPointer around it, so the caller must guard
  // whatever it captures. The functions below follow the same pattern.
  if (!api_) return callback({});
  api_->service_status(std::move(callback), config_, service);
}

void ConfigurationManager::operator_service_status_long(const QString& service,
                                                        Callback<QString> callback) {
  if (!api_) return callback({});
  api_->service_status_long(std::move(callback), config_, service);
}

void ConfigurationManager::operator_service_action(const QString& service, const QString& action) {
  if (!api_) return;
  QPointer<ConfigurationManager> self(this);
  // Two requests in a row: the action's answer carries the request id with which its output is
  // fetched and journaled. A missing id is sent as an empty string.
  api_->service_action(
      [self](const api::ServiceActionResult& result) {
        if (!self) return;
        // The output is fetched whatever the status: a refusal explains itself there.
        self->api_->service_output(
            [self](const std::optional<QJsonValue>& output) {
              if (self) self->journal_output(output);
            },
            self->config_, result.request_id.value_or(QString()));
      },
      config_, service, action);
}

void ConfigurationManager::operator_service_action_with_output(const QString& service,
                                                               const QString& action,
                                                               Callback<QJsonValue> callback) {
  if (!api_) return callback({});
  api_->service_action_with_output(std::move(callback), config_, service, action);
}

void ConfigurationManager::get_camera_streams(Callback<QJsonObject> callback,
                                              const QString& address, const QString& user,
                                              const QString& password) {
  if (!api_) return callback({});
  api_->camera_streams(std::move(callback), config_, address, user, password);
}

void ConfigurationManager::admin_reload_all_users(Callback<api::UsersAll> callback) {
  if (!api_admin_) return callback({});
  api_admin_->users_all(std::move(callback), config_);
}

void ConfigurationManager::admin_users_delete(Callback<api::UserResult> callback,
                                              const QString& user, const QString& role) {
  // The user's name is returned with the empty result, so the caller can tell which user the
  // answer belongs to.
  if (!api_admin_) return callback({std::nullopt, user});
  api_admin_->users_delete(std::move(callback), config_, user, role);
}

void ConfigurationManager::admin_users_enable(Callback<api::UserResult> callback,
                                              const QString& user, const QString& role,
                                              bool enable) {
  if (!api_admin_) return callback({std::nullopt, user});
  api_admin_->users_enable(std::move(callback), config_, user, role, enable);
}

void ConfigurationManager::admin_users_add(Callback<api::UserResult> callback, const QString& user,
                                           const QString& role, const QString& access_key,
                                           bool enable) {
  if (!api_admin_) return callback({std::nullopt, user});
  api_admin_->users_add(std::move(callback), config_, user, role, access_key, enable);
}

void ConfigurationManager::admin_users_change_key(Callback<api::UserResult> callback,
                                                  const QString& user, const QString& role,
                                                  const QString& access_key) {
  if (!api_admin_) return callback({std::nullopt, user});
  api_admin_->users_change_key(std::move(callback), config_, user, role, access_key);
}

void ConfigurationManager::get_onvif_discovery(Callback<QJsonObject> callback) {
  if (!api_admin_) return callback({});
  api_admin_->onvif_discovery(std::move(callback), config_);
}

void ConfigurationManager::admin_network_conf_get(Callback<std::optional<QJsonValue>> callback) {
  // nullopt stands for no answer at all, which differs from an answer holding JSON null.
  if (!api_admin_) return callback(std::nullopt);
  api_admin_->network_conf_get(std::move(callback), config_);
}

void ConfigurationManager::admin_network_ufw_get(Callback<std::optional<QJsonValue>> callback) {
  if (!api_admin_) return callback(std::nullopt);
  api_admin_->network_ufw_get(std::move(callback), config_);
}

void ConfigurationManager::admin_network_conf_apply(Callback<std::optional<QString>> callback) {
  if (!api_admin_) return callback(std::nullopt);
  api_admin_->network_conf_apply(std::move(callback), config_);
}

void ConfigurationManager::admin_network_ufw_enable(Callback<api::StatusItems> callback) {
  if (!api_admin_) return callback({});
  api_admin_->network_ufw_enable(std::move(callback), config_);
}

void ConfigurationManager::add_status_message(const QString& text) {
  // The view is optional; without one, messages are dropped.
  if (!text.isEmpty() && status_messaages_view_) status_messaages_view_->add_status_message(text);
}

}  // namespace corvexa::config
