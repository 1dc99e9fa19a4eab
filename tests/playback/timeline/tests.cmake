# The timeline: its arithmetic on its own, and the widget fed by a stand-in
# data provider on the offscreen platform.
corvexa_add_test(NAME playback_timeline_arithmetic_tests LABELS unit
  DEPENDS corvexa::playback
  SOURCES timeline/timeline_arithmetic_test.cpp timeline/local_zone.h)
corvexa_add_test(NAME playback_timeline_widget_tests LABELS gui
  DEPENDS corvexa::playback
  SOURCES timeline/timeline_widget_test.cpp timeline/fake_data_provider.h timeline/local_zone.h)
