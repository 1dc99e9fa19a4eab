# The synchroniser's device table and job-start rule on their own (unit); the
# shared listeners against a local mosquitto (integration).
corvexa_add_test(NAME dashboards_sync_rules_tests LABELS unit
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_rules_test.cpp)
corvexa_add_test(NAME dashboards_sync_listener_tests LABELS integration
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_listener_table_test.cpp)
# The whole synchroniser through real tunnels to two simulated devices.
corvexa_add_test(NAME dashboards_sync_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS corvexa::dashboards corvexa::conn corvexa::api corvexa_test_support Qt6::Sql
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_data_sync_testbed_test.cpp)
