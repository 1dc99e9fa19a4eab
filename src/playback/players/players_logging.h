#pragma once
// The players' logging category, "app.playback.players".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(LOG_PLAYERS)
