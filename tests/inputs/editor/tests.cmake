# The inputs editor over a cache the tests fill, with a stand-in mini player.
corvexa_add_test(NAME inputs_editor_tests LABELS gui
  DEPENDS corvexa::inputs
  SOURCES editor/inputs_editor_test.cpp editor/editor_test_support.cpp
    editor/editor_test_support.h)
# Saving and refreshing against the device simulator.
corvexa_add_test(NAME inputs_editor_devsim_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::inputs corvexa_test_devsim
  SOURCES editor/inputs_editor_devsim_test.cpp editor/editor_test_support.cpp
    editor/editor_test_support.h)
# The whole round trip through a real ssh tunnel to the device test bed.
corvexa_add_test(NAME inputs_editor_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS corvexa::inputs corvexa::conn
  SOURCES editor/inputs_editor_testbed_test.cpp editor/editor_test_support.cpp
    editor/editor_test_support.h)
