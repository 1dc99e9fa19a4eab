# The alerts management window ("Situation analysis"): the rule list, the
# creation dialog with its examples, the settings, template and schedule
# editors and the expert's rule tester.
list(APPEND EVENTBUS_SOURCES
  alerts/alert_code_editor.cpp alerts/alert_code_editor.h
  alerts/alert_condition_editor.cpp alerts/alert_condition_editor.h
  alerts/alert_creation_dialog.cpp alerts/alert_creation_dialog.h
  alerts/alert_list_model.cpp alerts/alert_list_model.h
  alerts/alert_list_panel.cpp alerts/alert_list_panel.h
  alerts/alert_settings_tab.cpp alerts/alert_settings_tab.h
  alerts/alert_template_tab.cpp alerts/alert_template_tab.h
  alerts/alert_test_run.cpp alerts/alert_test_run.h
  alerts/alert_tester_tab.cpp alerts/alert_tester_tab.h
  alerts/alerts_management_options.cpp alerts/alerts_management_options.h
  alerts/alerts_management_widget.cpp alerts/alerts_management_widget.h
  alerts/example_alert_picker.cpp alerts/example_alert_picker.h
  alerts/jsonlogic_formatter.cpp alerts/jsonlogic_formatter.h
  alerts/schedule_widget.cpp alerts/schedule_widget.h
)
