/*
 * Holds the one definition of the category its header declares.
 */
#include "playback/players/players_logging.h"

Q_LOGGING_CATEGORY(LOG_PLAYERS, "app.playback.players")
