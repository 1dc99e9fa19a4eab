# The pipeline editor's settings tabs on the offscreen platform over a cache
# the tests fill, with stand-ins for the window and the service calls.
corvexa_add_test(NAME pipelines_tabs_gui_tests LABELS gui
  DEPENDS corvexa::pipelines
  SOURCES tabs/pipeline_tabs_test.cpp)
