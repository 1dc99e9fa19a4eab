/*
 * Maps the playback state codes to the English texts that PlayerMini shows in its state label; an
 * unknown code clears the label's text.
 */
#include "playback/players/player_constants.h"

namespace corvexa::playback {

QString state_text(int state_code) {
  switch (state_code) {
    case STATE_STOPED: return QStringLiteral("Stopped");
    case STATE_PLAYING: return QStringLiteral("Playing ...");
    case STATE_OPENING: return QStringLiteral("Opening ...");
    case STATE_PAUSED: return QStringLiteral("Paused");
    case STATE_END: return QStringLiteral("End of segment");
    default: return {};
  }
}

}  // namespace corvexa::playback
