# The rule editor's formatting, the schedule summary and the tester's run.
corvexa_add_test(NAME eventbus_alerts_unit_tests LABELS unit
  DEPENDS corvexa::eventbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_logic_test.cpp)
# The alerts window over a configuration manager whose cache the tests fill,
# with a stand-in basic-mode builder and dialogs answered by the tests.
corvexa_add_test(NAME eventbus_alerts_window_tests LABELS gui
  DEPENDS corvexa::eventbus corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_window_test.cpp)
