#pragma once
// Relative names of the device configuration tree as the configuration windows
// ask for them ("/" between folders, no leading slash).

#include <QString>

namespace corvexa::config::paths {

QString root_folder();                             // "etc/ai"
QString limits_fullname();                         // "etc/ai/limits.ini"
QString pipeline_folder(const QString& pipeline);  // "etc/ai/deepstream_multi/<pipeline>"
QString pipeline_fullname(const QString& pipeline);
QString analytics_fullname(const QString& pipeline);
QString streams_folder();  // "etc/ai/streams"
QString stream_fullname(const QString& stream);
QString stream_background_jpg(const QString& stream);  // in the streams folder
QString stream_background_png(const QString& stream);
QString models_folder();    // "etc/ai/models"
QString eventbus_folder();  // "etc/ai/eventbus/base"
QString eventbus_fullname();
QString notif_channels();
QString notif_failed();
QString notif_folder();
QString alert_folder();  // "etc/ai/eventbus/base/alerter/rules"
QString alert_fullname(const QString& alert);
QString network_settings();        // "etc/ai/backend/"
QString network_settings_files();  // "etc/ai/backend/network.*", a listing pattern
QString network_fullname();        // "etc/ai/backend/network.ini"

// True when `name` lies inside `folder` (or is the folder): "etc/ai/deepstream_multi/p1"
// holds "etc/ai/deepstream_multi/p1/pipeline.ini" but not ".../p10/pipeline.ini".
bool is_inside(const QString& name, const QString& folder);

}  // namespace corvexa::config::paths
