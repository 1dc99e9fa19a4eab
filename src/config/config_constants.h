/*
 * Gives the configuration windows one shared set of compile-time names, limits and sizes, plus a
 * small function that completes path masks. The constants and the function are inline, so many
 * source files can include them without duplicate definitions. Names are plain C strings that
 * callers turn into QString; one containing "{}" is no usable path until fill_mask() has run.
 * Longer paths are spelled out in full rather than built from shorter ones, so changing a root
 * folder means changing each constant that begins with it.
 */
#pragma once
// Names of the device configuration tree, shared limits, sizes, icons and tab
// enumerations used by every device configuration window.
// Paths are relative to the device root, use "/" and have no leading slash;
// the same text names a document, its cache entry and the device API path.

#include <QSize>
#include <QString>
#include <array>

namespace corvexa::config {

// -- the device configuration tree ("{}" is filled by fill_mask)
inline constexpr const char* DEFAULT_ENCODING = "utf8";
inline constexpr const char* ROOT_CONFIGS_FOLDER = "etc/ai";
inline constexpr const char* PIPELINE_CONFIGS_FOLDER = "etc/ai/deepstream_multi";
// The pipelines folder with a place for one pipeline: filling in "p1" gives
// "etc/ai/deepstream_multi/p1".
inline constexpr const char* PIPELINE_CONFIGS_FOLDER_MASK = "etc/ai/deepstream_multi/{}";
// This and the next two are bare file names and need a folder and a "/" in front.
inline constexpr const char* CONFIG_PIPELINE_NAME = "pipeline.ini";
inline constexpr const char* CONFIG_ANALYTICS_NAME = "analytics.ini";
inline constexpr const char* CONFIG_LIMITS_NAME = "limits.ini";
inline constexpr const char* STREAMS_CONFIGS_FOLDER = "etc/ai/streams";
inline constexpr const char* STREAM_BACKGROUND_MASK_JPG = "{}_background.jpg";
inline constexpr const char* STREAM_BACKGROUND_MASK_PNG = "{}_background.png";
inline constexpr const char* MODELS_CONFIGS_FOLDER = "etc/ai/models";
// This and the next name are the values that listings::model_names() takes as its kind.
inline constexpr const char* DETECTORS_FOLDER = "detectors";
inline constexpr const char* CLASSIFIERS_FOLDER = "classifiers";
// "**" stands for any depth of sub-folders; the device's listing expands it.
inline constexpr const char* DEFAULT_MODELS_LABELS = "opt/ai/models/**/*.txt";
// A search pattern like the one above, not the path of a file that can be opened.
inline constexpr const char* PIPELINE_CONFIGS_ALL_FILES = "etc/ai/deepstream_multi/**/*.ini";
// The console only ever uses the "base" event bus.
inline constexpr const char* EVENTBUS_CONFIGS_FOLDER_MASK = "etc/ai/eventbus/{}";
// Has no "{}" despite its name, so fill_mask() returns it unchanged; the same holds for the masks
// down to NETWORK_MASK.
inline constexpr const char* ALERT_CONFIGS_FOLDER_MASK = "etc/ai/eventbus/base/alerter/rules";
inline constexpr const char* NOTIF_FOLDER_MASK = "etc/ai/eventbus/base/";
inline constexpr const char* NOTIF_CHANNELS_MASK = "etc/ai/eventbus/base/notifier_channels.ini";
inline constexpr const char* NOTIF_FAILED_MASK = "etc/ai/eventbus/base/notifier_failed.ini";
// Ends in "/", as NOTIF_FOLDER_MASK does, so a file name is appended directly: with NETWORK it
// gives "etc/ai/backend/network.ini". The folders without that ending need the "/" added.
inline constexpr const char* NETWORK_MASK = "etc/ai/backend/";
inline constexpr const char* NETWORK = "network.ini";
inline constexpr const char* PIPELINE_KEY = "pipeline";
inline constexpr const char* PIPELINE_SERVICE_NAME_MASK = "ai-deepstream@{}";

// Replaces the first "{}" of a mask by the value.
inline QString fill_mask(const char* mask, const QString& value) {
  QString text = QString::fromUtf8(mask);
  const qsizetype at = text.indexOf(QStringLiteral("{}"));
  // The 2 is the length of "{}". In "ai-deepstream@{}" it is found at 14, so "p1" gives
  // "ai-deepstream@p1". Without a placeholder the search gives -1 and the text stays as it is; a
  // second "{}" would remain.
  if (at >= 0) text.replace(at, 2, value);
  return text;
}

// -- shared limits and formats
inline constexpr int MAX_SGIE_SECTIONS = 16;  // classifier sections sgie1 .. sgie16
// A count, not the last position: loops over positions run from 0 while below 64. The classifier
// limit above is also the highest section number, because those start at 1.
inline constexpr int MAX_STREAMS = 64;        // stream positions 0 .. 63
// Both refresh limits are whole seconds; a timer that takes milliseconds needs them multiplied by
// 1000.
inline constexpr int MIN_SERVICE_REFRESH_TIME_SEC = 2;
inline constexpr int MAX_SERVICE_REFRESH_TIME_SEC = 8;
// The length must follow the list: with too few entries the rest would be size 0, with too many it
// does not compile. Not every size is present, 17 for example, so a lookup of a stored size can
// find nothing.
inline constexpr std::array<int, 18> FONT_SIZES{6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 18, 20, 22, 24, 28, 32, 36};
// Here a length larger than the list would leave null pointers at the end.
inline constexpr std::array<const char*, 3> FONT_TYPES{"Arial", "FreeSans", "FreeSerif"};
// Journal stamps, local time ("07.03 14:05").
inline constexpr const char* LOG_FORMAT_DATE_TIME = "dd.MM hh:mm";
// Stamps of new alert file names, UTC ("2024_03_07-14_05_09").
inline constexpr const char* DT_FORMAT_ALERT = "yyyy_MM_dd-hh_mm_ss";
inline constexpr const char* ACTION_MESSAGE = "This action cannot be performed";
inline constexpr const char* W_TYPE_ATTR = "w_type";

// -- sizes
inline constexpr QSize DEFAULT_SMALL_WIDGET_SIZE{148, 148};
inline constexpr QSize DEFAULT_MID_WIDGET_SIZE{164, 164};
// Equal to the mid size but independent of it, so changing one does not move the other.
inline constexpr QSize DEFAULT_EDIT_WIDGET_SIZE{164, 164};
inline constexpr QSize DEFAULT_INPUT_EDIT_WIDGET_SIZE_1{186, 186};
inline constexpr QSize DEFAULT_INPUT_EDIT_WIDGET_SIZE_2{256, 256};
inline constexpr QSize DEFAULT_INPUT_EDIT_WIDGET_SIZE_3{512, 512};
inline constexpr QSize ICON_SIZE{36, 36};
inline constexpr QSize ICON_SIZE_SMALLER{28, 28};
// The plain integers from here on limit one dimension each, unlike the QSize pairs above.
inline constexpr int MULTISELECT_WIDTH = 330;
inline constexpr int MULTISELECT_HEIGHT = 250;
inline constexpr int MULTISELECT_CLASSES_HEIGHT = 200;
inline constexpr int CONFIG_WIDGETS_MIN_WIDTH = 320;
inline constexpr int STEP_MIN_WIDTH = 150;
inline constexpr int DEFAULT_SPACE = 2;
// left, top, right, bottom
inline constexpr std::array<int, 4> RIGHT_TABS_MARGINS{5, 0, 0, 0};

// -- icons, resolved through the theme
inline constexpr const char* ICON_ALERT = "error_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_NOTIFICATION = "notifications_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_NOTIFICATION_FAILED = "problem_FILL0_wght400_GRAD0_opsz48.svg";
// The three templates share one picture, as do some other pairs below, so an icon's file name
// cannot tell which item it belongs to.
inline constexpr const char* ICON_TEMPLATE1 = "chat_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_TEMPLATE2 = "chat_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_TEMPLATE3 = "chat_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_TESTER = "alert_tester.svg";
inline constexpr const char* ICON_SCHEDULE = "schedule_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_SCENE_OCCUPATION = "schedule_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_ALERT_TIMEDB = "acute_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_RULE = "rule_FILL0_wght400_GRAD0_opsz48.svg";
// From here to ICON_TELEGRAM the text includes folders, while the other icons are bare file names.
inline constexpr const char* ICON_ORANGE = "app/img/icons/orange.svg";
inline constexpr const char* ICON_MAIL = "app/img/icons/mail.svg";
inline constexpr const char* ICON_MSTEAMS = "app/img/icons/msteams.svg";
inline constexpr const char* ICON_SLACK = "app/img/icons/slack.svg";
inline constexpr const char* ICON_DISCORD = "app/img/icons/discord.svg";
inline constexpr const char* ICON_TELEGRAM = "app/img/icons/telegram.svg";
inline constexpr const char* ICON_DASHBOARD = "dashboard_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_NAVIGATOR = "dashboard_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_INPUTS = "video_file_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_DETECTIONS = "conditions_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_CLASSIFIERS = "view_in_ar_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* DEFAULT_CLASS_ICON = "view_in_ar_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_ANALYTICS = "format_shapes_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_OUTPUT = "camera_roll_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_EVENTS = "campaign_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_CONFIG = "settings_applications_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_EXPERT = "warning_red_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_WARNING = "warning_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_SYSTEM = "browse_activity_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_MANAGE_USERS = "manage_accounts_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_USER = "person_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_USERS_GROUP = "group_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_NETWORK = "lan_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_VPN = "switch_access_shortcut_add_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* ICON_FIREWALL = "vpn_lock_FILL0_wght400_GRAD0_opsz48.svg";
inline constexpr const char* DEFAULT_INPUT_ICON = "input_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* ICON_ROI = "layers_FILL0_wght400_GRAD0_opsz40.svg";
inline constexpr const char* ICON_OVERCROWD = "layers_clear_FILL0_wght400_GRAD0_opsz40.svg";
inline constexpr const char* ICON_LC = "multiple_stop-24px.svg";
inline constexpr const char* ICON_DIRECTION = "edit_road-24px.svg";
// Differs from ICON_SCENE_LOITERING only by the "_roi" at the end of the name, so the two are
// easily confused.
inline constexpr const char* ICON_ROI_LOITERING =
    "zone_person_alert_FILL0_wght400_GRAD0_opsz48_timed_roi.svg";
inline constexpr const char* ICON_ROI_OCCUPATION = "layers_FILL0_wght400_GRAD0_opsz40_timed.svg";
inline constexpr const char* ICON_SCENE_LOITERING =
    "zone_person_alert_FILL0_wght400_GRAD0_opsz48_timed.svg";

// -- tab enumerations
enum class PipelineRightTabs {
  // Values run from 0 without gaps, so they match zero-based tab positions as long as the tabs are
  // added in this order.
  CONFIG = 0,
  INPUTS = 1,
  DETECTIONS = 2,
  CLASSIFIERS = 3,
  ANALYTICS = 4,
  OUTPUTS = 5
};
// Counts from 1, unlike the right-hand tabs, and shared names differ in value: ANALYTICS is 2 here
// and 4 there, INPUTS 5 and 1. Converting a number from one set to the other would select the
// wrong tab.
enum class PipelineLeftTabs {
  MAIN = 1,
  ANALYTICS = 2,
  DETECTION_MODEL = 3,
  CLASSIFICATION_MODEL = 4,
  INPUTS = 5,
  EXPERT = 6
};
// Starts at 1, so a zero-initialised value equals none of the named types.
enum class ModelType { DETECTION = 1, CLASSIFICATION = 2, RECOGNITION = 3 };
// Zero-based like PipelineRightTabs; a scoped enumeration, so using it as an index needs an
// explicit cast.
enum class NetworkRightTabs { CONFIG = 0, NETWORK = 1, VPN = 2, FIREWALL = 3 };

}  // namespace corvexa::config
