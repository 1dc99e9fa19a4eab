# Notification channels: the destinations a test send goes to and the
# section numbering; the channel window over cached files; the tester's runs
# against loopback mail and chat stand-ins reached through the settings.
corvexa_add_test(NAME eventbus_channel_logic_tests LABELS unit
  DEPENDS corvexa::eventbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_logic_test.cpp)
corvexa_add_test_library(NAME eventbus_channels_fixture
  DEPENDS corvexa::eventbus corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/channels_fixture.h)
corvexa_add_test(NAME eventbus_channels_window_tests LABELS gui
  DEPENDS corvexa::eventbus eventbus_channels_fixture corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels_window_test.cpp)
corvexa_add_test(NAME eventbus_channel_tester_tests LABELS integration
  DEPENDS corvexa::eventbus eventbus_channels_fixture corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_tester_test.cpp)
