# The pipeline file's rules over a cache the tests fill: inputs, fixed
# values, the detection rule, the input check and the offered values.
corvexa_add_test(NAME pipelines_editor_unit_tests LABELS unit
  DEPENDS corvexa::pipelines
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_file_rules_test.cpp)
# The editor window over a cache the tests fill, with stand-in settings tabs,
# and the header's status polling with short times.
corvexa_add_test(NAME pipelines_editor_window_tests LABELS gui
  DEPENDS corvexa::pipelines
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_window_test.cpp)
# Saving against the device simulator.
corvexa_add_test(NAME pipelines_editor_devsim_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::pipelines corvexa_test_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_window_devsim_test.cpp)
