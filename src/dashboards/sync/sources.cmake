# The shared data synchroniser: which devices the open dashboards follow, one
# event-bus listener per followed device, the scheduled and on-connection
# pulls and the live alerts, all through the alerts store on a pool of its own.
list(APPEND DASHBOARDS_SOURCES
  sync/job_starter.cpp sync/job_starter.h
  sync/shared_data_sync.cpp sync/shared_data_sync.h
  sync/sync_device_table.cpp sync/sync_device_table.h
  sync/sync_listener_table.cpp sync/sync_listener_table.h
)
