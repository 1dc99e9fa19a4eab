# The event-bus window: its header with "Save", the options its maker gives
# (the makers of the alerts and channels tabs) and its window class.
list(APPEND EVENTBUS_SOURCES
  window/eventbus_header.cpp window/eventbus_header.h
  window/eventbus_management_window.cpp window/eventbus_management_window.h
  window/eventbus_tab_makers.cpp window/eventbus_tab_makers.h
  window/eventbus_window_class.cpp window/eventbus_window_class.h
  window/eventbus_window_options.cpp window/eventbus_window_options.h
)
