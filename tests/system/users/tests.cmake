# Access keys made on this PC: the key pair checked by OpenSSH's and PuTTY's
# own tools, the files and their modes, and the converter failing.
corvexa_add_test(NAME system_users_tests LABELS unit
  DEPENDS corvexa::system corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/access_keys_test.cpp)
# The users tab against a recording stand-in for the device's operations.
corvexa_add_test(NAME system_users_tab_tests LABELS gui
  DEPENDS corvexa::system corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/users_management_test.cpp)
