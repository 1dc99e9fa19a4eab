# The live view window in both variants (the libVLC player, or the painted
# FFmpeg path), its timeline and side panel, and its window-class entry.
list(APPEND VIDEO_SOURCES
  live_window/live_picture.h
  live_window/live_stream_filtered.cpp live_window/live_stream_filtered.h
  live_window/live_window_classes.cpp live_window/live_window_classes.h
  live_window/live_window_logging.cpp live_window/live_window_logging.h
  live_window/live_window_options.h
  live_window/painted_live_picture.cpp live_window/painted_live_picture.h
  live_window/vlc_live_picture.cpp live_window/vlc_live_picture.h)
