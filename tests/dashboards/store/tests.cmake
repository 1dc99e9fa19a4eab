# The alerts store on a temporary folder: records, schema, busy and corrupt
# databases, attachment files, and the dashboards' table model (filters,
# paging, search, marks, coalesced reloads).
corvexa_add_test(NAME dashboards_store_tests LABELS unit
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_store_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/alerts_model_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_fixture.h)
# Pulls, live alerts and attachment downloads against simulated devices
# through real ssh tunnels.
corvexa_add_test(NAME dashboards_store_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS corvexa::dashboards corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_sync_testbed_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_fixture.h)
