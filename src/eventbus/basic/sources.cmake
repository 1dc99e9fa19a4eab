# The basic-mode rule builder: situations, pipelines, regions, streams,
# lines, directions, classes and quantities chosen without writing JsonLogic.
list(APPEND EVENTBUS_SOURCES
  basic/basic_rule_builder.h
)
