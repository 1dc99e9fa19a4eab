#pragma once
// Opening the main area's windows from tree items: each opener computes the
// window's id from the item and the window class, brings an open window to
// the front, or creates one through the window-class registry and adds it as
// a tab. Failures are logged; the main area stays as it was.
// Event-loop thread only.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "shell/app_services.h"

namespace corvexa::shell {

class MainAreaWindow;

// dict_hash of the record with "w_type" set to the class name. Throws
// std::invalid_argument for a record holding arrays or objects.
double unique_id_candidate(const QJsonObject& config, const QString& window_class);

// Windows register their factory under their class name (as window_class()
// spells it), so that openers and layout restore can make them. A factory
// hands the window the services it uses.
using WindowFactory = std::function<MainAreaWindow*(
    const AppServices& services, const QJsonObject& config, const QString& icon)>;
void register_window_class(const QString& window_class, WindowFactory factory);  // replaces
bool has_window_class(const QString& window_class);
// None for an unregistered class. A factory that throws passes it on.
MainAreaWindow* create_window(const AppServices& services, const QString& window_class,
                              const QJsonObject& config, const QString& icon);

void open_live_window(const QJsonObject& item);
void open_archive_window(const QJsonObject& item);
// Opens (or brings to the front) the item's archive window and moves it to
// that moment.
void open_archive_window_at(const QJsonObject& item, const QDateTime& time);
void open_settings_window(const QJsonObject& item);
void open_inventory_window();
void open_help_window();
// With both a folder and a file, the main window announces
// image_snapshot_taken(folder, file) 100 ms later, open before or not.
void open_image_tool(const QString& folder = {}, const QString& file = {});
// A dashboard's window is found by its type and instance alone: its name
// can change while it is open.
QJsonObject alerts_dashboard_identity(const QJsonObject& item);
void open_alerts_dashboard(const QJsonObject& item);
// Whether the dashboard's window is open; an open one is brought to the front.
bool is_alerts_dashboard_opened(const QJsonObject& item);

// For an editor record ("pipeline", "streams" or "eventbus"), one line per
// open editor of another of those kinds on the same device.
QStringList detection_potential_configuration_collisions(const QJsonObject& editor_config);

// The device's Grafana address for the desktop's browser, as given by the
// installed hook. The web windows live above the shell and install it when
// they register; without a hook (or without an address) an external-browser
// Grafana item does nothing.
QUrl grafana_external_address(const QJsonObject& item);
using GrafanaAddressHook =
    std::function<QUrl(const AppServices& services, const QJsonObject& item)>;
void set_grafana_address_hook(GrafanaAddressHook hook);  // replaces; none removes it

// Window classes the openers make.
inline constexpr const char* LIVE_WINDOW_CLASS = "LiveStreamFiltered";
inline constexpr const char* ARCHIVE_WINDOW_CLASS = "ArchiveStreamFiltered";
inline constexpr const char* GRAFANA_WINDOW_CLASS = "GrafanaWindow";
inline constexpr const char* TAMPERING_WINDOW_CLASS = "TamperingWindow";
inline constexpr const char* PIPELINE_WINDOW_CLASS = "PipelineManagement";
inline constexpr const char* SYSTEM_WINDOW_CLASS = "SystemManagement";
inline constexpr const char* INPUTS_WINDOW_CLASS = "InputsManagement";
inline constexpr const char* EVENTBUS_WINDOW_CLASS = "EventbusManagementWindow";
inline constexpr const char* INVENTORY_WINDOW_CLASS = "InventoryManagementWindow";
inline constexpr const char* HELP_WINDOW_CLASS = "HelpWindow";
inline constexpr const char* IMAGE_TOOL_WINDOW_CLASS = "ImageTool";
inline constexpr const char* ALERTS_DASHBOARD_WINDOW_CLASS = "AlertsDashboardMainWidget";

}  // namespace corvexa::shell
