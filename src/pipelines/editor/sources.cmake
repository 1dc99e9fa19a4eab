# The pipeline editor: the pipeline file's inputs, fixed values and rules,
# the input check and the values its lists offer.
list(APPEND PIPELINES_SOURCES
  editor/pipeline_default_values_and_rules.cpp editor/pipeline_default_values_and_rules.h
  editor/pipeline_inputs_check.cpp editor/pipeline_inputs_check.h
  editor/pipeline_offered_values.cpp editor/pipeline_offered_values.h
  editor/pipeline_right_panel.h
  editor/pipeline_sources.cpp editor/pipeline_sources.h
)
