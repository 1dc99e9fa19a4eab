# The live view window: both players with a tunnel of the test's own (gui),
# a tunnel that comes up later with a local RTSP server (integration), and
# the whole window through the test bed's real tunnels (integration).
corvexa_add_test_library(NAME playback_live_window_fixture
  DEPENDS corvexa_test_support corvexa::video playback_live_test_support
  SOURCES live_window/live_window_fixture.cpp live_window/live_window_fixture.h)

corvexa_add_test(NAME playback_live_window_tests LABELS gui
  DEPENDS playback_live_window_fixture playback_live_test_support corvexa::video
  SOURCES live_window/live_window_test.cpp)

# Through real tunnels to a simulated device.
corvexa_add_test(NAME playback_live_window_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS playback_live_window_fixture playback_live_test_support corvexa::video corvexa::conn
  SOURCES live_window/live_window_testbed_test.cpp)
