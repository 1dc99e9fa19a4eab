# The alerts dashboard window: header and status, the alert areas with their
# table, details and attachment player, the configuration panel, the
# notification sound and the window class the shell opens it by.
list(APPEND DASHBOARDS_SOURCES
  alerts/alert_area.cpp alerts/alert_area.h
  alerts/alert_columns.cpp alerts/alert_columns.h
  alerts/alert_details_widget.cpp alerts/alert_details_widget.h
  alerts/alert_record_view.cpp alerts/alert_record_view.h
  alerts/alert_table_delegate.cpp alerts/alert_table_delegate.h
  alerts/alerts_dashboard_header.cpp alerts/alerts_dashboard_header.h
  alerts/alerts_dashboard_main_widget.cpp alerts/alerts_dashboard_main_widget.h
  alerts/alerts_dashboard_options.cpp alerts/alerts_dashboard_options.h
  alerts/alerts_dashboard_window_class.cpp alerts/alerts_dashboard_window_class.h
  alerts/attachment_player.cpp alerts/attachment_player.h
  alerts/dashboard_config_panel.cpp alerts/dashboard_config_panel.h
  alerts/dashboard_settings.cpp alerts/dashboard_settings.h
  alerts/device_status_model.cpp alerts/device_status_model.h
  alerts/device_status_table.cpp alerts/device_status_table.h
  alerts/devices_selection_tree.cpp alerts/devices_selection_tree.h
  alerts/notification_sound_player.cpp alerts/notification_sound_player.h
  alerts/overall_status.cpp alerts/overall_status.h
)
