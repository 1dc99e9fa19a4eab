# The archive playback window: recorded segments chosen by time on the
# timeline and played one after another through the guest API.
list(APPEND VIDEO_SOURCES
  archive_window/segment_lookup.cpp archive_window/segment_lookup.h
  archive_window/archive_stream_filtered.cpp archive_window/archive_stream_filtered.h)
