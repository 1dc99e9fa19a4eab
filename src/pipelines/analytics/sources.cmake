# The analytics editor: replication of the operator's rules to the device's
# stream positions, the rule counts, and the drawing editor with its pages.
list(APPEND PIPELINES_SOURCES
  analytics/abstract_active_manipulator.cpp analytics/abstract_active_manipulator.h
  analytics/active_class_list.cpp analytics/active_class_list.h
  analytics/active_direction_manipulator.cpp analytics/active_direction_manipulator.h
  analytics/active_lc_manipulator.cpp analytics/active_lc_manipulator.h
  analytics/active_poly_roi_manipulator.cpp analytics/active_poly_roi_manipulator.h
  analytics/analytics_constants.cpp analytics/analytics_constants.h
  analytics/analytics_coordinates.cpp analytics/analytics_coordinates.h
  analytics/analytics_dialogs.cpp analytics/analytics_dialogs.h
  analytics/analytics_editor_context.h
  analytics/analytics_host.h
  analytics/analytics_kind_page.cpp analytics/analytics_kind_page.h
  analytics/analytics_management.cpp analytics/analytics_management.h
  analytics/analytics_palette.cpp analytics/analytics_palette.h
  analytics/analytics_replication.cpp analytics/analytics_replication.h
  analytics/analytics_rules.cpp analytics/analytics_rules.h
  analytics/analytics_shape.cpp analytics/analytics_shape.h
  analytics/class_id_selection.cpp analytics/class_id_selection.h
  analytics/direction_detection_widget.cpp analytics/direction_detection_widget.h
  analytics/graphics_widget.cpp analytics/graphics_widget.h
  analytics/line_crossing_widget.cpp analytics/line_crossing_widget.h
  analytics/poly_line_roi_customized.cpp analytics/poly_line_roi_customized.h
  analytics/roi_filtering_widget.cpp analytics/roi_filtering_widget.h
  analytics/roi_overcrowding_widget.cpp analytics/roi_overcrowding_widget.h
  analytics/rule_names.cpp analytics/rule_names.h
  analytics/segment_shape.cpp analytics/segment_shape.h
  analytics/shape_handle.cpp analytics/shape_handle.h
)
