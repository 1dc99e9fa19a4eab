# The side panel of the player windows: search filters, media information,
# detector performance, help, and the timeline's range controls.
list(APPEND PLAYBACK_SOURCES
  panel/filter_item.cpp panel/filter_item.h
  panel/filter_texts.cpp panel/filter_texts.h
  panel/filters_widget.cpp panel/filters_widget.h
  panel/flow_layout.cpp panel/flow_layout.h
  panel/media_info_widget.cpp panel/media_info_widget.h
  panel/panel_charts.cpp panel/panel_charts.h
  panel/panel_logging.cpp panel/panel_logging.h
  panel/performance_message.cpp panel/performance_message.h
  panel/pipeline_performance_widget_charted.cpp panel/pipeline_performance_widget_charted.h
  panel/search_right_navigation.cpp panel/search_right_navigation.h
  panel/time_manipulator_widget.cpp panel/time_manipulator_widget.h
  panel/time_manipulator_widget2.cpp panel/time_manipulator_widget2.h
  panel/time_ranges.cpp panel/time_ranges.h
  panel/timeline_access.h
)
# Used only by the windows of the video library, so it is built into it
# (the executable would leave it out, and the library could not find it).
list(APPEND VIDEO_SOURCES panel/panel_timeline_link.cpp panel/panel_timeline_link.h)
