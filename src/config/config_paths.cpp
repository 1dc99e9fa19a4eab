/*
 * Builds relative names in the configuration tree from constants and masks, with no access to the
 * disk. Folder functions come first and the full names are joined onto them, so changing a folder
 * constant moves the files below it as well.
 */
#include "config/config_paths.h"

#include "config/config_constants.h"

namespace corvexa::config::paths {

namespace {
QString text(const char* value) { return QString::fromUtf8(value); }
}  // namespace

QString root_folder() { return text(ROOT_CONFIGS_FOLDER); }
QString limits_fullname() { return root_folder() + "/" + text(CONFIG_LIMITS_NAME); }
QString pipeline_folder(const QString& pipeline) {
  return fill_mask(PIPELINE_CONFIGS_FOLDER_MASK, pipeline);
}
QString pipeline_fullname(const QString& pipeline) {
  return pipeline_folder(pipeline) + "/" + text(CONFIG_PIPELINE_NAME);
}
QString analytics_fullname(const QString& pipeline) {
  return pipeline_folder(pipeline) + "/" + text(CONFIG_ANALYTICS_NAME);
}
QString streams_folder() { return text(STREAMS_CONFIGS_FOLDER); }
QString stream_fullname(const QString& stream) { return streams_folder() + "/" + stream; }
QString stream_background_jpg(const QString& stream) {
  return streams_folder() + "/" + fill_mask(STREAM_BACKGROUND_MASK_JPG, stream);
}
QString stream_background_png(const QString& stream) {
  return streams_folder() + "/" + fill_mask(STREAM_BACKGROUND_MASK_PNG, stream);
}
QString models_folder() { return text(MODELS_CONFIGS_FOLDER); }
QString eventbus_folder() { return fill_mask(EVENTBUS_CONFIGS_FOLDER_MASK, "base"); }
// Yields the same name as notif_channels(), since both read one constant.
QString eventbus_fullname() { return text(NOTIF_CHANNELS_MASK); }
QString notif_channels() { return text(NOTIF_CHANNELS_MASK); }
QString notif_failed() { return text(NOTIF_FAILED_MASK); }
QString notif_folder() { return text(NOTIF_FOLDER_MASK); }
QString alert_folder() { return text(ALERT_CONFIGS_FOLDER_MASK); }
QString alert_fullname(const QString& alert) { return alert_folder() + "/" + alert; }
QString network_settings() { return text(NETWORK_MASK); }
// No "/" is added here or in network_fullname(), because the folder's constant has to end with
// one.
QString network_settings_files() { return network_settings() + "network.*"; }
QString network_fullname() { return network_settings() + text(NETWORK); }

bool is_inside(const QString& name, const QString& folder) {
  // Trailing slashes go, so "etc/ai/backend/" and "etc/ai/backend" give the same answer. An empty
  // folder leaves "/" as the prefix, and no relative name starts with that.
  QString prefix = folder;
  while (prefix.endsWith('/')) prefix.chop(1);
  return name == prefix || name.startsWith(prefix + "/");
}

}  // namespace corvexa::config::paths
