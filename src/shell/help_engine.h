#pragma once
// The program's help collections: the address of each help page and the
// engines that index them, one per instance name, each with its own cache in
// the settings folder that is rebuilt from scratch whenever the engine is made.
// Event-loop thread only.

#include <QString>
#include <QStringList>
#include <QUrl>

class QHelpEngine;
class QObject;

namespace corvexa::shell {

// The namespace of the collection compiled from app/help.
inline constexpr const char* HELP_NAMESPACE = "com.corvexa.console";

inline constexpr const char* HELP_INDEX = "index";
inline constexpr const char* HELP_WELCOME = "welcome";
inline constexpr const char* HELP_SYSTEM_USERS = "system_users";
inline constexpr const char* HELP_SYSTEM_NETWORK = "system_network";
inline constexpr const char* HELP_SYSTEM_SERVICES = "system_services";
inline constexpr const char* HELP_SYSTEM_VIDEO = "system_video";
inline constexpr const char* HELP_SYSTEM_PIPELINES = "system_pipelines";
inline constexpr const char* HELP_SYSTEM_PIPELINES_ANALYTICS = "system_pipelines_analytics";
inline constexpr const char* HELP_SYSTEM_PIPELINES_MODEL = "system_pipelines_model";
inline constexpr const char* HELP_ARCHIVE_VIDEO = "archive_video";
inline constexpr const char* HELP_LIVE_VIDEO = "live_video";
inline constexpr const char* HELP_ONLINE_INVENTORY = "online_inventory";
inline constexpr const char* HELP_ONLINE_INVENTORY_CUSTOMER_DATA = "online_inventory_customer_data";
inline constexpr const char* HELP_CONNECTION = "system_device";
inline constexpr const char* HELP_SYSTEM_EVENTBUS_NOTIFICATIONS = "system_eventbus_notifications";
inline constexpr const char* HELP_SYSTEM_EVENTBUS_ALERTS = "system_eventbus_alerts";
inline constexpr const char* HELP_IMAGE_TOOL = "image_tool";
inline constexpr const char* HELP_IMAGE_TOOL_CODEFORMER = "image_tool_codeformer";
inline constexpr const char* HELP_ALERTS_DASHBOARD = "alerts_dashboard";
inline constexpr const char* HELP_TAMPERING = "tampering";

// The engine every embedded help page reads, and the help window's own.
inline constexpr const char* HELP_ENGINE_MAIN = "main";
inline constexpr const char* HELP_ENGINE_WINDOW = "hwindow";

// "qthelp://<namespace>/doc/<key>.html"
QUrl help_source(const QString& key);

// Where collections are looked for, relative to the working folder: the
// program's app/help, and help/ where a build compiles its collection.
QStringList default_help_folders();

// Deletes and recreates the settings folder's help_cache_<instance name>,
// sets an engine up on qthelp.qhc in it and registers every .qch file under
// `folders` (subfolders included) whose namespace it does not know yet; one
// that cannot be registered is skipped with a warning. The caller owns the
// engine (or its parent does). An engine of the instance "main" becomes the
// main help engine for as long as it lives.
QHelpEngine* create_help_engine(const QString& instance_name, QObject* parent = nullptr,
                                const QStringList& folders = default_help_folders());

// The most recent live engine of the instance "main", or none.
QHelpEngine* main_help_engine();

// http and https links (any case) belong to the desktop's browser.
bool is_web_address(const QUrl& url);

}  // namespace corvexa::shell
