# The MQTT viewer: the topic tree with its counts, one page of messages per
# topic filter, and the payload text that is safe for any bytes.
list(APPEND EVENTBUS_SOURCES
  mqtt/mqtt_filter_page.cpp mqtt/mqtt_filter_page.h
  mqtt/mqtt_message_list_model.cpp mqtt/mqtt_message_list_model.h
  mqtt/mqtt_payload_text.cpp mqtt/mqtt_payload_text.h
  mqtt/mqtt_topic_tree_model.cpp mqtt/mqtt_topic_tree_model.h
  mqtt/mqtt_viewer.cpp mqtt/mqtt_viewer.h
)
