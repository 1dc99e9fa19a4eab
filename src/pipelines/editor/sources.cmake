# The pipeline editor: the pipeline file's inputs, fixed values and rules,
# the input check and the values its lists offer; the window with its
# header, status polling and overview of the steps.
list(APPEND PIPELINES_SOURCES
  editor/pipeline_default_values_and_rules.cpp editor/pipeline_default_values_and_rules.h
  editor/pipeline_editor_options.cpp editor/pipeline_editor_options.h
  editor/pipeline_header.cpp editor/pipeline_header.h
  editor/pipeline_inputs_check.cpp editor/pipeline_inputs_check.h
  editor/pipeline_management.cpp editor/pipeline_management.h
  editor/pipeline_management_editor_widget.cpp editor/pipeline_management_editor_widget.h
  editor/pipeline_offered_values.cpp editor/pipeline_offered_values.h
  editor/pipeline_overview_widget.cpp editor/pipeline_overview_widget.h
  editor/pipeline_right_panel.h
  editor/pipeline_sources.cpp editor/pipeline_sources.h
  editor/pipeline_status_polling.cpp editor/pipeline_status_polling.h
  editor/pipeline_step_widget.cpp editor/pipeline_step_widget.h
  editor/pipeline_window_class.cpp editor/pipeline_window_class.h
)
