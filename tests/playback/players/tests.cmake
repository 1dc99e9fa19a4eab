# The libVLC players: the pure parts, the widgets on the offscreen platform
# (libVLC's pictures in memory), live RTSP through the bridge from a local
# RTSP server, the native video window on a private Xvfb display, and the
# test bed's streams and recordings through real tunnels.
corvexa_add_test_library(NAME playback_players_fixture
  DEPENDS corvexa_test_support corvexa::video
  SOURCES players/players_fixture.cpp players/players_fixture.h)

corvexa_add_test(NAME playback_players_unit_tests LABELS unit
  DEPENDS corvexa::video
  SOURCES players/vlc_options_test.cpp players/view_geometry_test.cpp
          players/chunk_queue_test.cpp players/media_records_test.cpp
          players/rtsp_capability_test.cpp)

corvexa_add_test(NAME playback_players_widget_tests LABELS gui
  DEPENDS playback_players_fixture corvexa::video
  SOURCES players/player_test.cpp players/player_mini_test.cpp)

corvexa_add_test(NAME playback_players_rtsp_tests LABELS integration USES_DEVSIM
  DEPENDS playback_players_fixture corvexa::video
  SOURCES players/player_rtsp_test.cpp)

corvexa_add_test(NAME playback_players_window_tests LABELS integration USES_DEVSIM XVFB
  DEPENDS playback_players_fixture corvexa::video
  SOURCES players/player_window_test.cpp)

corvexa_add_test(NAME playback_players_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM XVFB
  DEPENDS playback_players_fixture corvexa::video
  SOURCES players/player_testbed_test.cpp)
