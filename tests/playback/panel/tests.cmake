# The side panel: range arithmetic and filter texts (pure), the panel's
# widgets on the offscreen platform, the filters against a simulated device
# with a real VictoriaMetrics, and the frame-rate charts fed through a real
# broker.
corvexa_add_test(NAME playback_panel_unit_tests LABELS unit
  DEPENDS corvexa::playback
  SOURCES panel/time_ranges_test.cpp panel/filter_texts_test.cpp)

corvexa_add_test(NAME playback_panel_gui_tests LABELS gui
  DEPENDS corvexa::playback
  SOURCES panel/time_manipulator_test.cpp panel/media_info_test.cpp panel/performance_test.cpp
          panel/search_panel_test.cpp)

corvexa_add_test(NAME playback_panel_devsim_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::playback corvexa_test_devsim
  SOURCES panel/filters_devsim_test.cpp)

corvexa_add_test(NAME playback_panel_broker_tests LABELS integration
  DEPENDS corvexa::playback
  SOURCES panel/performance_broker_test.cpp)
