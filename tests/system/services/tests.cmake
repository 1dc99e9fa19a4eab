# The services table: states and their colours, the state filters and
# sorting by name or by state.
corvexa_add_test(NAME system_services_tests LABELS gui
  DEPENDS corvexa::system corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_table_test.cpp)
