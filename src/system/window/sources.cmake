# The system window: its configuration manager, header, tabs and loading.
list(APPEND SYSTEM_SOURCES
  window/system_management.cpp window/system_management.h
)
