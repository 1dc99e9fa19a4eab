# The device's operating-system services: their states and the services
# table with its filter and sorting.
list(APPEND SYSTEM_SOURCES
  services/service_state.cpp services/service_state.h
  services/services_list_widget.cpp services/services_list_widget.h
  services/services_table_model.cpp services/services_table_model.h
)
