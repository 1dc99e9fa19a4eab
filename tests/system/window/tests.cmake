# The system window against the device simulator: loading, a user added with
# a key made here, the last administrator kept.
corvexa_add_test(NAME system_window_devsim_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::system corvexa_test_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_window_devsim_test.cpp)
