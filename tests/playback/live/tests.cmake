# The FFmpeg live path: pictures and the time-code reader (unit), the
# painted player and the playback fed by hand (gui), the decoding worker
# against stand-in servers and the simulated devices' RTSP server on
# loopback (integration), and the whole path through the test bed.
corvexa_add_test_library(NAME playback_live_test_support
  DEPENDS corvexa_test_support corvexa::video
  SOURCES
    live/local_rtsp_server.cpp live/local_rtsp_server.h
    live/picture_probe.cpp live/picture_probe.h
    live/process_census.cpp live/process_census.h
    live/rtsp_stand_in.cpp live/rtsp_stand_in.h
    live/worker_recorder.cpp live/worker_recorder.h
    live/yuv_picture.cpp live/yuv_picture.h)

corvexa_add_test(NAME playback_live_picture_tests LABELS unit
  DEPENDS corvexa::video playback_live_test_support
  SOURCES live/burnt_in_clock_test.cpp live/frame_converter_test.cpp)

corvexa_add_test(NAME playback_live_stream_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::video playback_live_test_support
  SOURCES live/buffered_video_worker_test.cpp live/live_playback_stream_test.cpp)

corvexa_add_test(NAME playback_live_player_tests LABELS gui
  DEPENDS corvexa::video playback_live_test_support
  SOURCES live/async_painted_widget_test.cpp live/live_playback_test.cpp
    live/player_widget_test.cpp)

# Through real tunnels to a simulated device.
corvexa_add_test(NAME playback_live_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS corvexa::video corvexa::conn playback_live_test_support
  SOURCES live/live_testbed_test.cpp)
