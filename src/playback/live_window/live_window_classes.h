#pragma once
// The live view window's entry in the window-class registry: one class name
// for both variants, the variant chosen from the `live_alternative_player`
// setting when each window is made (so a change reaches only windows opened
// afterwards). Event-loop thread only.

#include <QJsonObject>
#include <QString>

namespace corvexa::playback {

// "<name> <stream> - live".
QString live_window_title(const QJsonObject& record);

void register_live_window_classes();

}  // namespace corvexa::playback
