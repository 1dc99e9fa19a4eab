# The embedded libVLC players (Player, PlayerMini, FullScreenPlayer) and the
# bridge that feeds them RTSP through libavformat where libVLC has no RTSP
# client of its own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLAYERS_VLC REQUIRED IMPORTED_TARGET libvlc)
pkg_check_modules(PLAYERS_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
list(APPEND VIDEO_SOURCES
  players/players_logging.cpp players/players_logging.h
  players/player_constants.cpp players/player_constants.h
  players/vlc_options.cpp players/vlc_options.h
  players/view_geometry.cpp players/view_geometry.h
  players/drag_pan.cpp players/drag_pan.h
  players/media_records.cpp players/media_records.h
  players/chunk_queue.cpp players/chunk_queue.h
  players/rtsp_capability.cpp players/rtsp_capability.h
  players/rtsp_bridge.cpp players/rtsp_bridge.h
  players/vlc_event_relay.cpp players/vlc_event_relay.h
  players/vlc_playback.cpp players/vlc_playback.h
  players/memory_frame_sink.cpp players/memory_frame_sink.h
  players/video_window.cpp players/video_window.h
  players/video_surface.cpp players/video_surface.h
  players/vlc_player_widget.cpp players/vlc_player_widget.h
  players/player_status_bar.cpp players/player_status_bar.h
  players/player.cpp players/player.h
  players/player_mini.cpp players/player_mini.h
  players/full_screen_player.cpp players/full_screen_player.h
  players/mini_player_adaptor.cpp players/mini_player_adaptor.h
)
list(APPEND VIDEO_DEPENDS PkgConfig::PLAYERS_VLC PkgConfig::PLAYERS_AV)
