#pragma once
// What the status bars of the live and archive windows share: the buffering
// bar under the player and the text for a device without a tunnel.

class QProgressBar;
class QWidget;

namespace corvexa::playback {

inline constexpr int BUFFERING_PROGRESS_WIDTH = 120;
inline constexpr int BUFFERING_PROGRESS_HEIGTH = 18;
inline constexpr const char* BUFFERING_PROGRESS_FORMAT = "Buffering %p%";
inline constexpr const char* STATUS_NOT_CONNECTED = "Not connected";

// An empty bar of the fixed size that says "Buffering <n>%".
QProgressBar* make_buffering_bar(QWidget* parent);

}  // namespace corvexa::playback
