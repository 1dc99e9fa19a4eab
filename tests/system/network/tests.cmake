# The network tab's logic: address checks, the static-settings check, the
# network file's interfaces, and the overview's and firewall's texts.
corvexa_add_test(NAME system_network_tests LABELS unit
  DEPENDS corvexa::system corvexa::config corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/network_overview_test.cpp)
# The Firewall tab's button and its journaled enable.
corvexa_add_test(NAME system_firewall_tab_tests LABELS gui
  DEPENDS corvexa::system corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firewall_tab_test.cpp)
