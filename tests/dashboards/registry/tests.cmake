# The dashboards registry over a dashboards folder of the test's own: the
# written configuration files, listing, deleting, the ids, the sounds.
corvexa_add_test(NAME dashboards_registry_unit_tests LABELS unit
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_manager_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/notification_sounds_test.cpp)
# The dashboards tree in a small main window with a stand-in dashboard
# window, its questions answered by the tests.
corvexa_add_test(NAME dashboards_registry_tree_tests LABELS gui
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree_dashboards_test.cpp)
