# The dashboards registry: dashboard kinds, their folders and configuration
# files, the notification sounds, and the dashboards tree of the navigation
# pane.
list(APPEND DASHBOARDS_SOURCES
  registry/dashboard_manager.cpp registry/dashboard_manager.h
  registry/dashboard_types.cpp registry/dashboard_types.h
  registry/dashboards_local_dir.cpp registry/dashboards_local_dir.h
  registry/notification_sounds.cpp registry/notification_sounds.h
  registry/tree_dashboards.cpp registry/tree_dashboards.h
  registry/tree_dashboards_options.cpp registry/tree_dashboards_options.h
)
