#pragma once
// The notification sounds delivered with the program (app/sounds/notifications),
// by name: a sound's name is its file name without extension. Any thread
// (reads the folder each call).

#include <QMap>
#include <QString>

namespace corvexa::dashboards {

inline constexpr const char* DEFAULT_NOTIFICATION_SOUND = "call-to-attention";

// Name -> absolute path of every sound file, sorted by name.
QMap<QString, QString> notification_sounds();
// The sound of that name, else the default sound; empty when neither is
// installed.
QString sound_path(const QString& name);

}  // namespace corvexa::dashboards
