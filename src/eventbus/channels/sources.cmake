# Notification channels: the channel list and its editors over the channel
# file, the failed-notification policy, the tester that sends a test message
# from the console, and the alert category selector.
list(APPEND EVENTBUS_SOURCES
  channels/alert_types_selection_widget.cpp channels/alert_types_selection_widget.h
  channels/channel_destinations.cpp channels/channel_destinations.h
  channels/channel_list_model.cpp channels/channel_list_model.h
  channels/channel_list_widget.cpp channels/channel_list_widget.h
  channels/channel_settings_panel.cpp channels/channel_settings_panel.h
  channels/channel_settings_tab.cpp channels/channel_settings_tab.h
  channels/channel_test_run.cpp channels/channel_test_run.h
  channels/channel_tester_tab.cpp channels/channel_tester_tab.h
  channels/channel_types.cpp channels/channel_types.h
  channels/failed_notifications_tab.cpp channels/failed_notifications_tab.h
  channels/new_channel_dialog.cpp channels/new_channel_dialog.h
  channels/notifiers_management_widget.cpp channels/notifiers_management_widget.h
  channels/notifiers_options.cpp channels/notifiers_options.h
  channels/notify_settings_source.cpp channels/notify_settings_source.h
  channels/tester_log_capture.cpp channels/tester_log_capture.h
)
