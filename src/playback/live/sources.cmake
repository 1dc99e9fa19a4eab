# The FFmpeg live path of the alternative live view: the decoding worker, the
# painted player and its full-screen window, and the playback that ties them.
if(NOT TARGET PkgConfig::CORVEXA_LIBAV)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CORVEXA_LIBAV REQUIRED IMPORTED_TARGET GLOBAL
    libavformat libavcodec libswscale libavutil)
endif()
list(APPEND VIDEO_SOURCES
  live/async_painted_widget.cpp live/async_painted_widget.h
  live/buffered_video_worker.cpp live/buffered_video_worker.h
  live/frame_converter.cpp live/frame_converter.h
  live/frame_times.h
  live/full_screen_player_window.cpp live/full_screen_player_window.h
  live/live_logging.cpp live/live_logging.h
  live/live_playback.cpp live/live_playback.h
  live/player_widget.cpp live/player_widget.h)
list(APPEND VIDEO_DEPENDS PkgConfig::CORVEXA_LIBAV)
