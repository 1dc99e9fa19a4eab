# Rule documents read with their defaults and written in their key order,
# and the vocabulary of categories, modes and event types.
corvexa_add_test(NAME eventbus_rules_tests LABELS unit
  DEPENDS corvexa::eventbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alert_rule_document_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rule_vocabulary_test.cpp)
# Creating, cloning and deleting rules in a configuration manager's cache.
corvexa_add_test(NAME eventbus_rule_store_tests LABELS unit
  DEPENDS corvexa::eventbus corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alert_rule_store_test.cpp)
