/*
 * Holds compile-time constants only, so including it brings in no code to run and no changeable
 * state. Being inline, each constant is one object shared by all sources that include the header.
 * Colours are "#RRGGBB" text, not colour objects.
 */
#pragma once
// Shared sizes, colours and icon file names. Icon names are base names looked
// up in the current theme (get_stylable_path).

namespace corvexa {

inline constexpr int MARGIN = 2;
inline constexpr int CONFIG_MARGIN = 8;
inline constexpr int SVG_BUTTON_SIZE = 24;

inline constexpr const char* GROUP_ICON_NAME = "group.svg";
inline constexpr const char* GROUP_ICON_NAME_ADD = "group-add.svg";
inline constexpr const char* GROUP_ICON_DISCOVERY = "search_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* DEVICE_ICON_NAME = "iot.svg";
// The suffixes of constants and files do not line up: _OK uses the "-con" file, while _CON uses
// "-wrk". Go by the constant when choosing an icon.
inline constexpr const char* DEVICE_ICON_NAME_OK = "iot-con.svg";
inline constexpr const char* DEVICE_ICON_NAME_ERR = "iot-err.svg";
inline constexpr const char* DEVICE_ICON_NAME_CON = "iot-wrk.svg";
inline constexpr const char* DEVICE_ICON_NAME_ADD = "iot-add.svg";
inline constexpr const char* STREAM_ICON_NAME = "crop_free_FILL0_wght300_GRAD0_opsz48.svg";
// The running and down icons are separate files whose names add "-green" and "-red" to the plain
// stream icon's name, so a new base icon needs all three.
inline constexpr const char* STREAM_ICON_NAME_RUNNING =
    "crop_free_FILL0_wght300_GRAD0_opsz48-green.svg";
inline constexpr const char* STREAM_ICON_NAME_DOWN = "crop_free_FILL0_wght300_GRAD0_opsz48-red.svg";
// Unlike the other stream states, this one takes its file from the "iot" family.
inline constexpr const char* STREAM_ICON_NAME_DISCOVERED = "iot-new.svg";
inline constexpr const char* STREAM_ARCH_ICON_NAME = "videocam_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* DAY_ARCH_ICON_NAME = "date_range_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* LIVE_ICON = "view_in_ar_FILL0_wght300_GRAD0_opsz48.svg";
// In decimal this is red 3, green 192, blue 60.
inline constexpr const char* LIVE_COLOR = "#03C03C";
inline constexpr const char* ARCHIVE_ICON = "format_shapes_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ARCHIVE_COLOR = "#579ABE";
inline constexpr const char* GRAFANA_ICON = "grafana-svgrepo-com.svg";
inline constexpr const char* GRAFANA_COLOR = "#976ED7";
inline constexpr const char* SETTINGS_ICON = "settings_applications_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* SETTINGS_COLOR = "#AD3335";
inline constexpr const char* EVENTBUS_ICON = "hub_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* DASHBOARDS_ICON = "apps_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* DASHBOARDS_COLOR = "#F7B868";
inline constexpr const char* TAMPERING_ICON = "zone_person_urgent_FILL0_wght400_GRAD0_opsz48.svg";
// An alias: a new file for TAMPERING_ICON changes this one too.
inline constexpr const char* ALERT_DASHBOARD_ICON = TAMPERING_ICON;
inline constexpr const char* ALERT_COLOR = "#F7B868";
// Names the same file as GROUP_ICON_DISCOVERY but spells it out again, so the two can change
// independently.
inline constexpr const char* ALERT_DASHBOARD_ICON_SEARCH = "search_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* IMAGE_TOOL_ICON = "auto_fix_high_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* LAYOUTS_ICON = "flip_to_front_black_24dp.svg";
inline constexpr const char* EXPERT_ICON = "warning_red_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ONLINE_COLOR = "#F8C27D";
inline constexpr const char* HELP_COLOR = "#F7F0BA";
inline constexpr const char* DYNAMIC_TABS_DEFAULT_COLOR = "#727376";
// The attribute in which a window or tree carries its colour.
inline constexpr const char* COLOR_ATTR = "tab_color";

}  // namespace corvexa
