# The inputs editor: the window, its tile list and right tabs, the settings
# pages of the input types, and the tile and selection popup the pipeline
# editor reuses.
list(APPEND INPUTS_SOURCES
  editor/busy_push_button.cpp editor/busy_push_button.h
  editor/camera_assistant_request.h
  editor/checked_field_colours.cpp editor/checked_field_colours.h
  editor/input_constants.cpp editor/input_constants.h
  editor/input_local_test_right_tab.cpp editor/input_local_test_right_tab.h
  editor/input_management_right_tab.cpp editor/input_management_right_tab.h
  editor/input_management_right_tabs.cpp editor/input_management_right_tabs.h
  editor/input_select_widget.cpp editor/input_select_widget.h
  editor/input_small_widget.cpp editor/input_small_widget.h
  editor/input_tile_data.cpp editor/input_tile_data.h
  editor/input_type_page.cpp editor/input_type_page.h
  editor/input_type_pages.cpp editor/input_type_pages.h
  editor/input_type_rtsp.cpp editor/input_type_rtsp.h
  editor/inputs_editor_header.cpp editor/inputs_editor_header.h
  editor/inputs_editor_options.cpp editor/inputs_editor_options.h
  editor/inputs_list_widget.cpp editor/inputs_list_widget.h
  editor/inputs_management.cpp editor/inputs_management.h
  editor/inputs_management_editor_widget.cpp editor/inputs_management_editor_widget.h
  editor/url_validator.cpp editor/url_validator.h
)
