/*
 * Keeps each dashboard as a folder holding a config.ini, and creates, lists, reads, saves and
 * deletes these. A manager stands for one dashboard at a time and reads its document on first use.
 * When that document announces a change, the manager writes it to disk, emits its own event and
 * then tells the shell window. Type and instance id become parts of a path, so they are checked
 * before a folder is created, read or removed.
 */
#include "dashboards/registry/dashboard_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>
#include <stdexcept>

#include "config/config_error.h"
#include "core/utilities.h"
#include "dashboards/dashboards_logging.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/registry/notification_sounds.h"
#include "eventbus/rules/alert_categories.h"
#include "shell/shell_window.h"

namespace corvexa::dashboards {
namespace {

constexpr const char* CONFIG_FILE = "config.ini";
constexpr const char* NAME_NOT_DEFINED = "Name not defined";

// Types and instance ids become folder names: one plain path component each,
// so that no id can name a folder beside or above the type folder.
bool is_single_folder_name(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QChar(0));
}

// Throws std::invalid_argument, for callers that must not go on with a bad name; the reading and
// deleting methods log a warning and return instead.
void require_folder_name(const QString& what, const QString& name) {
  if (!is_single_folder_name(name))
    throw std::invalid_argument(
        QStringLiteral("Invalid dashboard %1: \"%2\"").arg(what, name).toStdString());
}

// Only joins the parts, without checking them; callers test the names before they open the result.
QString config_path(const QString& dashboard_type, const QString& instance_id) {
  return LocalConfigDir::dashboards_folder(dashboard_type) + '/' + instance_id + '/' + CONFIG_FILE;
}

QString all_alert_type_keys() {
  QStringList keys;
  for (const eventbus::AlertCategory& category : eventbus::alert_types())
    keys.append(QString::fromLatin1(category.key));
  return keys.join(',');
}

// The dashboards' own dialect: no spaces around "=", UTF-8, and written
// whole through a temporary file so a crash never leaves half a file.
void write_configuration(const config::RawConfigParserNotifable& document, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(
        QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
  QTextStream stream(&file);
  stream.setEncoding(QStringConverter::Utf8);
  document.write(stream, false);
  // The stream buffers its text, so it must be flushed before its status means anything and before
  // commit() puts the file in place. If the status is bad, commit() is not reached and the old
  // file remains.
  stream.flush();
  if (stream.status() != QTextStream::Ok || !file.commit())
    throw std::runtime_error(
        QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

// Whether the folder really is a child of the type folder: after symbolic
// links are resolved, and not itself a link (removing through a link would
// empty whatever it points at).
bool lies_inside(const QString& instance_folder, const QString& type_folder) {
  const QFileInfo instance(instance_folder);
  if (instance.isSymLink()) return false;
  // Both paths are resolved, so a type folder that is itself reached through a link still compares
  // equal. canonicalFilePath() is empty for a path that does not exist, which makes the answer
  // false. With the type folder at /d/alerts, /d/alerts/x passes and /d/alerts/x/y does not.
  const QString canonical_type = QFileInfo(type_folder).canonicalFilePath();
  const QString canonical_instance = instance.canonicalFilePath();
  if (canonical_type.isEmpty() || canonical_instance.isEmpty()) return false;
  return QFileInfo(canonical_instance).absolutePath() == canonical_type;
}

}  // namespace

DashboardManager::DashboardManager(QString dashboard_type, QString instance_id, QObject* parent)
    : QObject(parent),
      dashboard_type_(std::move(dashboard_type)),
      instance_id_(std::move(instance_id)) {}

DashboardManager::~DashboardManager() = default;

QString DashboardManager::dashboard_type() const { return dashboard_type_; }

QString DashboardManager::instance_id() const { return instance_id_; }

// The returned document belongs to the manager and is destroyed by forget_configuration(), so
// callers must not keep the pointer across a switch. It is null when the file could not be read.
config::RawConfigParserNotifable* DashboardManager::get_configuration() {
  if (!configuration_read_) {
    // Set before reading, so a failed read is remembered too and is not tried again until the
    // configuration is forgotten.
    configuration_read_ = true;
    auto [document, path] = get_configuration_for_instance(dashboard_type_, instance_id_);
    configuration_ = std::move(document);
    configuration_path_ = path;
    if (configuration_)
      connect(configuration_.get(), &config::ConfigDocument::changed, this,
              [this](const QString&, const QString& section, QObject* origin) {
                on_configuration_changed(section, origin);
              });
  }
  return configuration_.get();
}

// Emits nothing and reads nothing; the next get_configuration() loads the new dashboard's file.
// The old document is dropped first, so that none of its changes can be saved under the new ids.
void DashboardManager::switch_to_dashboard(const QString& dashboard_type,
                                           const QString& instance_id) {
  forget_configuration();
  dashboard_type_ = dashboard_type;
  instance_id_ = instance_id;
}

void DashboardManager::forget_configuration() {
  if (configuration_) configuration_->disconnect(this);
  configuration_.reset();
  configuration_path_.clear();
  configuration_read_ = false;
}

// Saving comes first, so listeners that read the file again find the new values. The origin is
// passed on unchanged, which lets a listener recognise a change it made itself.
void DashboardManager::on_configuration_changed(const QString& section, QObject* origin) {
  try {
    write_configuration(*configuration_, configuration_path_);
  } catch (const std::runtime_error& error) {
    // The document keeps the change; what is on disk stays as it was, so
    // nobody is told that it changed.
    qCCritical(LOG_DASHBOARDS).noquote() << error.what();
    return;
  }
  Q_EMIT dashboard_configuration_event(section, origin, Operation::MODIFIED);
  global_notify_dashboard_changed(dashboard_type_, instance_id_);
}

// Writes a complete starting configuration and returns the id, generated when none was given. An
// existing config.ini of that id is replaced. The manager's own dashboard stays the current one,
// and no change is announced here. Throws on a bad name or a failed write.
QString DashboardManager::create_new_dashboard_instance(const QString& dashboard_type,
                                                        const QString& name,
                                                        const std::optional<QString>& instance_id) {
  require_folder_name("type", dashboard_type);
  const QString id = instance_id.value_or(track_uuid());
  require_folder_name("instance id", id);
  // Built only after both names have passed the check, since they become its path.
  const LocalConfigDir folder(dashboard_type, id);

  config::RawConfigParserNotifable document(CONFIG_FILE);
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  document.set(section, "name", name);
  document.set(section, "notification-play", "1");
  document.set(section, "notification-sound", DEFAULT_NOTIFICATION_SOUND);
  document.set(section, "notification-volume", "100");
  // Only this type gets the categories key, which starts with every known category selected.
  if (dashboard_type == QLatin1String(ALERTS_DASHBOARD_TYPE))
    document.set(section, "alert_types", all_alert_type_keys());
  write_configuration(document, folder.real_path + '/' + CONFIG_FILE);
  return id;
}

// Refuses the default instance with an exception, but only logs when the names or the folder do
// not fit, which includes a folder that does not exist. The change is announced only once the
// folder is gone.
void DashboardManager::delete_dashboard_instance(const QString& dashboard_type,
                                                 const QString& instance_id) {
  if (instance_id == QLatin1String(DEFAULT_INSTANCE))
    throw std::runtime_error("Removal of default instance is not allowed");
  const QString type_folder = LocalConfigDir::dashboards_folder(dashboard_type);
  const QString instance_folder = type_folder + '/' + instance_id;
  // The name checks stand first so that an id such as ".." is turned down before the disk is
  // consulted. Removal is recursive, so this test must stay ahead of it.
  if (!is_single_folder_name(dashboard_type) || !is_single_folder_name(instance_id) ||
      !lies_inside(instance_folder, type_folder)) {
    qCWarning(LOG_DASHBOARDS).noquote() << "Something is wrong with " + instance_folder;
    return;
  }
  if (!QDir(instance_folder).removeRecursively())
    throw std::runtime_error(
        QStringLiteral("Cannot remove the dashboard folder %1").arg(instance_folder).toStdString());
  global_notify_dashboard_changed(dashboard_type, instance_id);
}

// Gives a null document for bad names, a file that cannot be read or one that cannot be parsed.
// The path is returned in each case so that callers can name it in their messages.
std::pair<std::unique_ptr<config::RawConfigParserNotifable>, QString>
DashboardManager::get_configuration_for_instance(const QString& dashboard_type,
                                                 const QString& instance_id) {
  const QString path = config_path(dashboard_type, instance_id);
  if (!is_single_folder_name(dashboard_type) || !is_single_folder_name(instance_id)) {
    qCWarning(LOG_DASHBOARDS).noquote() << "Something is wrong with " + path;
    return {nullptr, path};
  }
  auto document = std::make_unique<config::RawConfigParserNotifable>(CONFIG_FILE);
  try {
    if (!document->read(path)) return {nullptr, path};
  } catch (const config::ConfigError& error) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Cannot read %1: %2").arg(path, error.message());
    return {nullptr, path};
  }
  return {std::move(document), path};
}

// Maps instance ids to display names, ordered by id. A folder without a readable name is still
// listed, under a placeholder, so one damaged dashboard does not hide the others.
QMap<QString, QString> DashboardManager::get_all_dashboards(const QString& dashboard_type,
                                                            bool create_default,
                                                            const QString& default_name) {
  require_folder_name("type", dashboard_type);
  const QString type_folder = LocalConfigDir::dashboards_folder(dashboard_type);
  // Makes sure the type folder exists before it is listed, as on a first start.
  QDir().mkpath(type_folder);
  QMap<QString, QString> dashboards;
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  const QStringList instances =
      QDir(type_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QString& instance_id : instances) {
    auto [document, path] = get_configuration_for_instance(dashboard_type, instance_id);
    if (!document || !document->has_option(section, "name")) {
      qCWarning(LOG_DASHBOARDS).noquote() << "Dashboard name cannot be read from " + path;
      dashboards.insert(instance_id, NAME_NOT_DEFINED);
      continue;
    }
    dashboards.insert(instance_id, document->get(section, "name"));
  }
  // A default whose file exists but cannot be read is listed as it is: making
  // it again would overwrite what the user had.
  if (create_default && !QFileInfo::exists(config_path(dashboard_type, DEFAULT_INSTANCE))) {
    create_new_dashboard_instance(dashboard_type, default_name, QString(DEFAULT_INSTANCE));
    // Replaces the placeholder when the default's folder was there without a config.ini, and adds
    // the entry otherwise.
    dashboards.insert(DEFAULT_INSTANCE, default_name);
  }
  return dashboards;
}

// Emits the signal on the shell window's behalf, so listeners need no link to this manager;
// without a shell window nothing happens.
void DashboardManager::global_notify_dashboard_changed(const QString& dashboard_type,
                                                       const QString& instance_id) {
  if (shell::ShellWindow* shell = shell::find_shell_window())
    Q_EMIT shell->dashboard_changed(dashboard_type, instance_id);
}

}  // namespace corvexa::dashboards
