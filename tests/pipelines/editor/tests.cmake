# The pipeline file's rules over a cache the tests fill: inputs, fixed
# values, the detection rule, the input check and the offered values.
corvexa_add_test(NAME pipelines_editor_unit_tests LABELS unit
  DEPENDS corvexa::pipelines
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_file_rules_test.cpp)
