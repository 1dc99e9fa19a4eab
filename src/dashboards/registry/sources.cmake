# The dashboards registry: dashboard kinds, their folders and configuration
# files, and the dashboards tree of the navigation pane.
list(APPEND DASHBOARDS_SOURCES
  registry/dashboard_types.cpp registry/dashboard_types.h
  registry/dashboards_local_dir.cpp registry/dashboards_local_dir.h
)
