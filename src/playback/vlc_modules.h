#pragma once
// Where libVLC's modules are and whether its RTSP client (the live555
// module) is among them, found without loading libVLC: the console looks
// once at start-up and logs which way RTSP will reach the standard player,
// and the video library takes the same answer when its first player opens.
// Any thread.

#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::playback {

// The folders libVLC loads its modules from: those of VLC_PLUGIN_PATH, then
// the ones beside the libVLC library in `libvlc_folder` ("vlc/plugins",
// "plugins").
QStringList libvlc_plugin_folders(const QString& libvlc_folder);

// Whether the live555 module is in one of the folders (searched below
// them); none when none of the folders exists, so the caller must ask
// libVLC itself.
std::optional<bool> live555_module_in(const QStringList& folders, QString* found_at = nullptr);

// The folder of the libVLC this console was built with.
QString built_libvlc_folder();

// The answer for the libVLC in `libvlc_folder`, looked up once per process
// and logged once; none when its module folders are not there.
std::optional<bool> rtsp_module_present(const QString& libvlc_folder = built_libvlc_folder());

}  // namespace corvexa::playback
