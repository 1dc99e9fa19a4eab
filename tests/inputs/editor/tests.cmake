# The inputs editor over a cache the tests fill, with a stand-in mini player.
corvexa_add_test(NAME inputs_editor_tests LABELS gui
  DEPENDS corvexa::inputs
  SOURCES editor/inputs_editor_test.cpp editor/editor_test_support.cpp
    editor/editor_test_support.h)
