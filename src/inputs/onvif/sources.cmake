# The small ONVIF client: WS-Discovery and the SOAP calls that list a
# camera's streams. No widgets; Qt Core, Network and the HTTP layer only.
list(APPEND INPUTS_SOURCES
  onvif/camera_failure.h
  onvif/onvif_camera.cpp onvif/onvif_camera.h
  onvif/onvif_error.h
  onvif/onvif_messages.cpp onvif/onvif_messages.h
  onvif/onvif_namespaces.h
  onvif/soap_answer.cpp onvif/soap_answer.h
  onvif/soap_call.cpp onvif/soap_call.h
  onvif/soap_request.cpp onvif/soap_request.h
  onvif/username_token.cpp onvif/username_token.h
  onvif/ws_discovery.cpp onvif/ws_discovery.h
  onvif/ws_discovery_messages.cpp onvif/ws_discovery_messages.h
  onvif/xml_element.cpp onvif/xml_element.h)
