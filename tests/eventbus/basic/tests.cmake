# The basic-mode builder over a configuration cache the tests fill: rules,
# topics, summaries, warnings and restoring saved choices.
corvexa_add_test(NAME eventbus_basic_mode_tests LABELS gui
  DEPENDS corvexa::eventbus corvexa_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_mode_widget_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/basic_mode_test_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/basic_mode_test_support.h)
