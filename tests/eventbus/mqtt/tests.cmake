# The MQTT viewer's payload text, topic tree and message ring on their own.
corvexa_add_test(NAME eventbus_mqtt_parts_tests LABELS unit
  DEPENDS corvexa::eventbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mqtt_viewer_parts_test.cpp)
# The viewer against a local mosquitto.
corvexa_add_test(NAME eventbus_mqtt_viewer_tests LABELS integration
  DEPENDS corvexa::eventbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mqtt_viewer_broker_test.cpp)
