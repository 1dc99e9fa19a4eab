# The alerts dashboard: the overall status and the record texts as tables of
# cases; the window over a real alerts store in a temporary folder, with a
# connection manager over a small registry that never connects, a stand-in
# mini player and dialogs and openers answered by the tests.
corvexa_add_test(NAME dashboards_alerts_unit_tests LABELS unit
  DEPENDS corvexa::dashboards
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_dashboard_logic_test.cpp)
corvexa_add_test(NAME dashboards_alerts_window_tests LABELS gui
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_dashboard_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/alerts_dashboard_fixture.h
          ${CMAKE_CURRENT_LIST_DIR}/alerts_dashboard_window_test.cpp)
# The dashboard through a real tunnel to a simulated device: its seeded
# alerts, the overall status once pull and live feed work, the items the
# video buttons open and a clip downloaded and played on selection.
corvexa_add_test(NAME dashboards_alerts_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS corvexa::dashboards corvexa::conn corvexa::api corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_dashboard_testbed_test.cpp)
