# Model references, class attributes and customised copies over a cache the
# tests fill.
corvexa_add_test(NAME pipelines_models_unit_tests LABELS unit
  DEPENDS corvexa::pipelines
  SOURCES models/models_logic_test.cpp models/models_test_support.cpp
    models/models_test_support.h)
# The model and class widgets on the offscreen platform, with a stand-in
# pipeline editor.
corvexa_add_test(NAME pipelines_models_gui_tests LABELS gui
  DEPENDS corvexa::pipelines
  SOURCES models/models_widgets_test.cpp models/models_test_support.cpp
    models/models_test_support.h)
