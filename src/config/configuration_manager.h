#pragma once
// One configuration window's view of one device: a private local cache filled
// through the operator API, the cached files open as notifiable documents,
// files created and deleted locally, batch uploads with their service actions,
// and the service, user, network and camera operations the window forwards.
//
// Threads: created, called and destroyed on the event-loop thread; every
// document and every cache file is touched there only. The requests run on the
// communicators' pools and their answers come back to this thread. Answers that
// arrive after the manager is gone are dropped. Replaced and forgotten
// documents are deleted later by the event loop: callers ask again after
// configuration_file_loaded instead of keeping a document.
//
// Putting a document in the cache is all or nothing: when a listener of its
// announcement throws, the earlier document is put back and announced again,
// so every part of the window shows the same document, and the error goes on
// to the caller.
//
// A cache file of an INI name that breaks the INI rules is held as a text
// document instead (an "INI stand-in"), so the expert editor can show it with
// its parse error and the user can mend it there. An unedited stand-in is
// never uploaded: it is what the device has already. Once the user replaced
// its text it is uploaded as that text, or as INI if the text now parses.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "config/local_config_dir.h"
#include "config/raw_config_parser_notifable.h"
#include "config/status_messages_view.h"
#include "config/text_config_notifable.h"
#include "config/upload_assembly.h"

namespace corvexa::config {

// A name proposed for a new local file: the relative name and its local path
// (for alerts: the new alert's name and the local alert folder).
struct ProposedFile {
  QString relative;
  QString absolute;
};

// Raised by the uploads when a listed file cannot be assembled; nothing was sent.
class UploadAssemblyError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class ConfigurationManager : public QObject {
  Q_OBJECT

public:
  template <class T>
  using Callback = std::function<void(const T&)>;
  // Seconds since 1970 (UTC) and the current UTC time; tests fix them.
  struct Clocks {
    LocalConfigDir::Clock seconds;
    std::function<QDateTime()> utc_now;
  };

  // Throws std::invalid_argument "config["id"] must exists" for a record with
  // an empty id. The cache folder starts empty.
  ConfigurationManager(const QJsonObject& config, api::ApiOperAsyncComunicator* api,
                       const QString& config_tool, StatusMessagesView* status_messaages_view,
                       api::ApiAdminAsyncComunicator* api_admin = nullptr,
                       const QString& instance = QString(), QObject* parent = nullptr,
                       Clocks clocks = {});
  ~ConfigurationManager() override;

  const QJsonObject& config() const { return config_; }
  const QString& config_tool() const { return config_tool_; }
  const LocalConfigDir& local_cache() const { return local_cache_; }
  // Cached names in the order they were first loaded.
  const QStringList& cached_names() const { return cache_order_; }

  // -- documents

  // The cached INI document, else one read from the cache file (a missing file
  // gives an empty one). Nothing (after logging) for an empty name, a file that
  // breaks the INI rules or is not UTF-8 (also journaled), a name cached as a
  // text document, or when a listener of the new document's announcement
  // failed (the document is then not cached). A file that breaks the INI rules
  // is cached and announced as an INI stand-in instead, for the expert editor.
  RawConfigParserNotifable* get_configuration(const QString& name);
  // The same for a text document.
  TextConfigNotifable* get_text_configuration(const QString& name);
  // What the expert editor shows for an INI name: the cached document of
  // either kind, else get_configuration's document or the stand-in it made.
  ConfigDocument* get_ini_or_stand_in(const QString& name);
  // Whether the name is held as an INI stand-in (edited or not).
  bool is_ini_stand_in(const QString& name) const;
  // Whether its text was replaced since it was opened; nothing when the name
  // is not held as an INI stand-in.
  std::optional<bool> ini_stand_in_edited(const QString& name) const;
  // Why an INI name held as text does not parse as INI; nothing when it is
  // not held as text or its text parses.
  std::optional<QString> ini_error(const QString& name) const;
  // A new document from the text in place of any cached one. Throws ConfigError
  // for text that is not INI, leaving the cached document as it was; throws
  // what a listener of the announcement threw, the earlier document back in
  // place and announced again.
  RawConfigParserNotifable* load_configuration_from_str(const QString& name, const QString& text);
  // An INI stand-in replaced this way counts as edited.
  TextConfigNotifable* load_text_configuration_from_str(const QString& name, const QString& text);
  void re_notify_on_all_cached_configurations();
  void re_notify_on_cached_configuration(const QString& name);
  // The cache file as text in the local 8-bit encoding; nothing on any error.
  std::optional<QString> get_text_file(const QString& name) const;
  QString get_binary_absolute_filename(const QString& name) const;

  // -- files created and deleted locally

  void local_file_created(const QString& name, bool is_binary = false, bool is_text = false);
  void local_file_deleted(const QString& name);
  const QSet<QString>& local_files_created() const { return local_new_files_; }
  const QSet<QString>& local_deleted_files() const { return local_deleted_files_; }
  void clear_cached_configs();

  // -- download and upload

  // Clears the cache folder and fills it with the listed folders' files and
  // the single files; local_cache_reloaded("remote") when written.
  void reload_local_cache_async(const QStringList& paths, const QStringList& files = {});
  // Sends the named documents and files in order, then the services; ends with
  // configuration_uploaded. An INI file that breaks the INI rules and was not
  // edited is left out (journaled, then reported "not sent"). Throws
  // UploadAssemblyError before sending anything when a file has no content at
  // all (a missing picture, a file that is not UTF-8).
  void conf_batch_upload(const QStringList& names, const api::ServicesToOperate& services);
  // The same after the device deleted the pending local deletions.
  void conf_batch_upload_with_delete(const QStringList& names,
                                     const api::ServicesToOperate& services);
  // What an upload of `names` sends, in order (pictures as cached, documents
  // written without blanks around "=", unedited INI stand-ins left out).
  // Throws UploadAssemblyError.
  api::FilesToUpload assemble_upload_files(const QStringList& names);
  QStringList get_configuration_pipeline_upload_filenames() const;
  QStringList get_configuration_streams_upload_filenames() const;

  // -- the device configuration tree

  QString get_configuration_root_folder() const;
  QString get_configuration_limits_fullname() const;
  QString get_configuration_pipeline_id() const;
  QString get_configuration_pipeline_folder() const;
  QString get_configuration_pipeline_fullname() const;
  QString get_configuration_pipeline_fullname_for_pipeline(const QString& pipeline) const;
  QString get_configuration_analytics_fullname() const;
  QString get_configuration_analytics_fullname_for_pipeline(const QString& pipeline) const;
  QString get_configuration_streams_folder() const;
  QString get_configuration_stream_fullname(const QString& stream) const;
  std::optional<ProposedFile> get_configuration_stream_local_proposed_filename(
      const QString& stream);
  QString get_configuration_models_folder() const;
  QString get_configuration_eventbus_folder() const;
  QString get_configuration_eventbus_fullname() const;
  QString get_configuration_notif_channels() const;
  QString get_configuration_notif_failed() const;
  QString get_configuration_notif_folder() const;
  QString get_configuration_alert_folder() const;
  QString get_configuration_alert_fullname(const QString& alert) const;
  QString get_network_settings() const;
  QString get_network_settings_files() const;
  QString get_network_fullname() const;

  // -- listings of the cache

  QStringList get_configuration_streams_all_names() const;
  // Throws std::runtime_error when the cache has no pipelines folder.
  QStringList get_configuration_pipelines_all() const;
  QStringList get_configuration_detectors_model_names(bool pipeline_custom) const;
  QStringList get_configuration_classifiers_model_names(bool pipeline_custom) const;
  QStringList get_configuration_alerts_all_names() const;
  std::optional<ProposedFile> get_configuration_alert_proposed_filename();
  // Nothing when the document is not JSON (logged).
  std::optional<QJsonValue> get_configuration_alert_json(const QString& file_name);
  QString get_configuration_alert_template_name(const QString& alert, const QString& kind) const;

  // -- stream backgrounds

  void stream_background_grab(const QString& stream);
  std::optional<ProposedFile> stream_background_local_proposed_filename(const QString& stream);
  static std::optional<QString> get_configuration_stream_background_name(
      const ConfigurationManager* manager, const QString& stream);

  // -- forwarded operations (the callbacks get the operations' results unchanged)

  void operator_service_status(const QString& service, Callback<api::ServiceStatus> callback);
  void operator_service_status_long(const QString& service, Callback<QString> callback);
  // The action's output is journaled.
  void operator_service_action(const QString& service, const QString& action);
  void operator_service_action_with_output(const QString& service, const QString& action,
                                           Callback<QJsonValue> callback);
  void get_camera_streams(Callback<QJsonObject> callback, const QString& address,
                          const QString& user, const QString& password);
  // Without administrator operations each of these calls back at once with an
  // empty result (the user operations: with the user name) and sends nothing.
  void admin_reload_all_users(Callback<api::UsersAll> callback);
  void admin_users_delete(Callback<api::UserResult> callback, const QString& user,
                          const QString& role);
  void admin_users_enable(Callback<api::UserResult> callback, const QString& user,
                          const QString& role, bool enable);
  void admin_users_add(Callback<api::UserResult> callback, const QString& user, const QString& role,
                       const QString& access_key, bool enable);
  void admin_users_change_key(Callback<api::UserResult> callback, const QString& user,
                              const QString& role, const QString& access_key);
  void get_onvif_discovery(Callback<QJsonObject> callback);
  void admin_network_conf_get(Callback<std::optional<QJsonValue>> callback);
  void admin_network_ufw_get(Callback<std::optional<QJsonValue>> callback);
  void admin_network_conf_apply(Callback<std::optional<QString>> callback);
  void admin_network_ufw_enable(Callback<api::StatusItems> callback);

  // Passes a non-empty text to the journal view, when there is one.
  void add_status_message(const QString& text);

Q_SIGNALS:
  void configuration_file_loaded(const QString& name);
  void configuration_changed(const QString& name, const QString& section, QObject* origin);
  void local_cache_reloaded(const QString& folder);
  void configuration_uploaded(bool success);
  void configuration_file_deleted(const QString& name);

private:
  // Why a cache file could not be read as a document.
  struct ReadFailure {
    QString text;          // as journaled
    bool dialect = false;  // it is text, but breaks the INI rules
  };

  template <class Document>
  Document* cached_as(const QString& name) const;
  // Reads the cache file into a new document; nothing on a parse or encoding
  // error, which is logged, journaled and handed to `failure`.
  template <class Document>
  std::unique_ptr<Document> read_from_cache(const QString& name, ReadFailure* failure = nullptr);
  // read_from_cache, then put_in_cache (which throws a listener's failure).
  template <class Document>
  Document* open_from_cache(const QString& name, ReadFailure* failure = nullptr);
  // open_from_cache with a listener's failure logged: nothing then.
  template <class Document>
  Document* opened_or_nothing(const QString& name, ReadFailure* failure = nullptr);
  // Puts the document in the cache in place of any earlier one, with its
  // stand-in mark (none: not a stand-in; false: unedited; true: edited), then
  // announces it; on a listener's failure puts everything back and rethrows.
  void put_in_cache(const QString& name, ConfigDocument* document,
                    std::optional<bool> stand_in = std::nullopt);
  void set_stand_in(const QString& name, std::optional<bool> stand_in);
  void forget(ConfigDocument* document);
  // Announces a name whose listeners may fail; their failure is only logged.
  void announce_logging_failures(const QString& name);
  // The cache file of an INI name as a text document standing in for it.
  TextConfigNotifable* open_stand_in(const QString& name);

  void on_paths_listed(const api::ConfPaths& listed);
  void on_files_fetched(const api::FetchedFiles& fetched);
  // Writes bytes to a cache file; the error text on failure.
  std::optional<QString> write_cache_file(const QString& name, const QByteArray& bytes);
  std::optional<ProposedFile> proposed_in(const QString& relative, const QString& folder);

  // Nothing for an unedited INI stand-in (journaled).
  std::optional<QByteArray> upload_content(const QString& name, UploadForm form);
  void journal_service_outputs(const QMap<QString, api::ServiceActionResult>& results);
  void journal_output(const std::optional<QJsonValue>& output);
  void on_batch_uploaded(const QStringList& names, const api::BatchUploadResult& result);
  void on_batch_with_delete_uploaded(const QStringList& names,
                                     const api::BatchUploadWithDeleteResult& result);

  const QJsonObject config_;
  api::ApiOperAsyncComunicator* const api_;
  api::ApiAdminAsyncComunicator* const api_admin_;
  const QString config_tool_;
  StatusMessagesView* const status_messaages_view_;
  Clocks clocks_;
  LocalConfigDir local_cache_;
  QHash<QString, ConfigDocument*> cached_configurations_;  // owned; order in cache_order_
  QStringList cache_order_;
  QSet<QString> local_new_files_;
  QSet<QString> local_deleted_files_;
  QHash<QString, bool> ini_stand_ins_;  // name → edited since it was opened
};

}  // namespace corvexa::config
