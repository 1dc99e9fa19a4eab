# The local alerts store: the database, its synchronisation with the devices
# (pulls, live alerts, attachment downloads) and the dashboards' table models.
list(APPEND DASHBOARDS_SOURCES
  store/alert_attachment_status.cpp store/alert_attachment_status.h
  store/alert_row_builder.cpp store/alert_row_builder.h
  store/alerts_data_sync.cpp store/alerts_data_sync.h
  store/alerts_database.cpp store/alerts_database.h
  store/alerts_model.cpp store/alerts_model.h
  store/attachment_file.cpp store/attachment_file.h
  store/sqlite_statement.cpp store/sqlite_statement.h
  store/sync_status.cpp store/sync_status.h
)
