#pragma once
// What the embedded players share: playback state codes and their texts, the
// refresh and panning steps, button sizes, the full-screen overlay and the
// built-in libVLC option lists with the files that replace them.

#include <QString>
#include <QStringList>

namespace corvexa::playback {

// Playback state codes sent with state_changed_code (PlayerMini uses the same).
inline constexpr int STATE_STOPED = 0;
inline constexpr int STATE_PLAYING = 1;
inline constexpr int STATE_OPENING = 2;
inline constexpr int STATE_PAUSED = 3;
inline constexpr int STATE_END = 4;

// "Stopped", "Playing ...", "Opening ...", "Paused", "End of segment"; empty
// for a code outside the table.
QString state_text(int state_code);

inline constexpr int UPDATE_TIMER_MSEC = 750;  // user-interface refresh
inline constexpr int MOVE_OFFSET = 25;         // source pixels per arrow key
inline constexpr int MEDIA_INFO_DELAY_MSEC = 1500;
inline constexpr int DEFAULT_STOP_DELAY_MSEC = 10;

struct ButtonSizes {
  int small;
  int medium;
  int play;
};
inline constexpr ButtonSizes PLAYER_BUTTON_SIZES{24, 32, 37};
inline constexpr ButtonSizes PLAYER_MINI_BUTTON_SIZES{18, 24, 29};

inline constexpr int PLAYER_FULLSCREEN_OVERLAY_TEXT_SIZE = 24;
inline constexpr int PLAYER_FULLSCREEN_OVERLAY_TEXT_COLOR = 15619413;  // 238, 85, 85
inline constexpr int PLAYER_FULLSCREEN_OVERLAY_TEXT_POS = 6;           // libVLC's top-right

// Instance options of every player.
inline const QStringList VLC_OPTIONS_INITIAL = {"--quiet",
                                                "--drop-late-frames",
                                                "--avcodec-skip-frame=1",
                                                "--avcodec-hw=any",
                                                "--http-reconnect",
                                                "--no-avcodec-hurry-up",
                                                "--no-avcodec-corrupted",
                                                "--avcodec-error-resilience=4"};
// Added to the instance options when the media is RTSP.
inline const QStringList VLC_OPTIONS_LIVE = {"--network-caching=1500", "--clock-synchro=1",
                                             "--rtsp-tcp", "--rtsp-frame-buffer-size=60000000"};
// Added to every media.
inline const QStringList MEDIA_OPTIONS = {};

// Files in the settings folder that replace the lists above when present.
inline constexpr const char* VLC_OPTIONS_INITIAL_FILENAME = "config_vlc.txt";
inline constexpr const char* VLC_OPTIONS_LIVE_FILENAME = "config_vlc_live.txt";
inline constexpr const char* VLC_OPTIONS_MEDIA_FILENAME = "config_vlc_media.txt";

}  // namespace corvexa::playback
