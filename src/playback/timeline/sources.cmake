# The metrics timeline: series tree, time bar, bar area and their arithmetic.
list(APPEND PLAYBACK_SOURCES
  timeline/color_groups.cpp timeline/color_groups.h
  timeline/drawable_spans.cpp timeline/drawable_spans.h
  timeline/range_arithmetic.cpp timeline/range_arithmetic.h
  timeline/series_levels.cpp timeline/series_levels.h
  timeline/series_tree.cpp timeline/series_tree.h
  timeline/series_tree_model.cpp timeline/series_tree_model.h
  timeline/snapping.cpp timeline/snapping.h
  timeline/time_bar.cpp timeline/time_bar.h
  timeline/time_scale.cpp timeline/time_scale.h
  timeline/time_text.cpp timeline/time_text.h
  timeline/timeline_constants.cpp timeline/timeline_constants.h
  timeline/timeline_data.h
  timeline/timeline_logging.cpp timeline/timeline_logging.h
  timeline/timeline_widget.cpp timeline/timeline_widget.h
  timeline/value_area.cpp timeline/value_area.h
)
