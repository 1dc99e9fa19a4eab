# The event-bus window over a cache the tests fill, with stand-in tabs.
corvexa_add_test(NAME eventbus_window_tests LABELS gui
  DEPENDS corvexa::eventbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventbus_window_test.cpp)
# Opening and saving against the device simulator.
corvexa_add_test(NAME eventbus_window_devsim_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::eventbus corvexa_test_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventbus_window_devsim_test.cpp)
