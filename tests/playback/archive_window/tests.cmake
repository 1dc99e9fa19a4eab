# The archive window: the segment arithmetic on its own, the window on the
# offscreen platform without a device, and the window against the test bed's
# recordings through a real tunnel.
corvexa_add_test(NAME playback_archive_window_unit_tests LABELS unit
  DEPENDS corvexa::video
  SOURCES archive_window/segment_lookup_test.cpp timeline/local_zone.h)
corvexa_add_test(NAME playback_archive_window_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS playback_players_fixture corvexa::video
  SOURCES archive_window/archive_testbed_test.cpp)
corvexa_add_test(NAME playback_archive_window_gui_tests LABELS gui
  DEPENDS corvexa::video
  SOURCES archive_window/archive_window_test.cpp)
