# The basic-mode rule builder: situations, pipelines, regions, streams,
# lines, directions, classes and quantities chosen without writing JsonLogic.
list(APPEND EVENTBUS_SOURCES
  basic/basic_rule_builder.h
  basic/basic_mode_options.h
  basic/basic_mode_sources.cpp basic/basic_mode_sources.h
  basic/basic_mode_widget.cpp basic/basic_mode_widget.h
  basic/basic_page.cpp basic/basic_page.h
  basic/basic_page_recipes.cpp basic/basic_page_recipes.h
  basic/basic_part.cpp basic/basic_part.h
  basic/basic_status_line.cpp basic/basic_status_line.h
  basic/item_choice_part.cpp basic/item_choice_part.h
  basic/make_basic_mode_builder.cpp basic/make_basic_mode_builder.h
  basic/pipeline_choice_part.cpp basic/pipeline_choice_part.h
  basic/quantity_range_part.cpp basic/quantity_range_part.h
  basic/quantity_settings.cpp basic/quantity_settings.h
  basic/rule_shapes.cpp basic/rule_shapes.h
  basic/single_threshold_part.cpp basic/single_threshold_part.h
)
