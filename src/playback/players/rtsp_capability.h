#pragma once
// Whether the libVLC this process loaded can open rtsp:// addresses itself.
// Builds without the live555 module (Debian's, for one) cannot; the players
// then feed RTSP through the in-process bridge instead.
// Any thread; the answer is found once per process and logged once.

#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::playback {

bool libvlc_plays_rtsp();

// The folders libVLC loads its modules from: those of VLC_PLUGIN_PATH, then
// the ones beside the loaded libVLC library ("vlc/plugins", "plugins").
QStringList libvlc_plugin_folders();

// Whether the live555 module is in one of the folders (searched below
// them); none when none of the folders exists, so the caller must ask
// libVLC itself.
std::optional<bool> live555_module_in(const QStringList& folders, QString* found_at = nullptr);

}  // namespace corvexa::playback
