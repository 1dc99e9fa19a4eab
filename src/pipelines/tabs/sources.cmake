# The pipeline editor's settings tabs on the right of its window, and the
# service panel of the Config tab.
list(APPEND PIPELINES_SOURCES
  tabs/classifier_box.cpp tabs/classifier_box.h
  tabs/classifier_class_list.cpp tabs/classifier_class_list.h
  tabs/classifier_sections.cpp tabs/classifier_sections.h
  tabs/pipeline_analytics_tab.cpp tabs/pipeline_analytics_tab.h
  tabs/pipeline_classifiers_tab.cpp tabs/pipeline_classifiers_tab.h
  tabs/pipeline_config_tab.cpp tabs/pipeline_config_tab.h
  tabs/pipeline_detections_tab.cpp tabs/pipeline_detections_tab.h
  tabs/pipeline_inputs_tab.cpp tabs/pipeline_inputs_tab.h
  tabs/pipeline_outputs_tab.cpp tabs/pipeline_outputs_tab.h
  tabs/pipeline_right_navigation.cpp tabs/pipeline_right_navigation.h
  tabs/pipeline_right_tabs_widget.cpp tabs/pipeline_right_tabs_widget.h
  tabs/pipeline_tab_page.cpp tabs/pipeline_tab_page.h
  tabs/pipeline_tab_values.cpp tabs/pipeline_tab_values.h
  tabs/selected_inputs_list.cpp tabs/selected_inputs_list.h
  tabs/service_widget_detailed.cpp tabs/service_widget_detailed.h
  tabs/stream_analytics_item.cpp tabs/stream_analytics_item.h
  tabs/stream_analytics_list.cpp tabs/stream_analytics_list.h
)
