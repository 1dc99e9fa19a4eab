# The local alerts store: the database, its synchronisation with the devices
# (pulls, live alerts, attachment downloads) and the dashboards' table models.
list(APPEND DASHBOARDS_SOURCES
  store/alert_attachment_status.cpp store/alert_attachment_status.h
  store/sync_status.cpp store/sync_status.h
)
