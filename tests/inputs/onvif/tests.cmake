# The small ONVIF client: its XML, token and probe handling on their own
# (unit), and the camera calls and the search against in-process fakes on
# loopback (integration: real sockets and time-outs of a second or two).
if(NOT TARGET PkgConfig::TEST_HTTPLIB)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

corvexa_add_test_library(NAME inputs_onvif_fakes
  DEPENDS corvexa_test_support PkgConfig::TEST_HTTPLIB Qt6::Network Qt6::Xml
  SOURCES
    onvif/fake_camera.cpp onvif/fake_camera.h
    onvif/fake_discovery_responder.cpp onvif/fake_discovery_responder.h)

corvexa_add_test(NAME inputs_onvif_unit_tests LABELS unit
  DEPENDS corvexa::inputs Qt6::Xml
  SOURCES onvif/soap_messages_test.cpp)

corvexa_add_test(NAME inputs_onvif_tests LABELS integration
  DEPENDS corvexa::inputs inputs_onvif_fakes
  SOURCES onvif/onvif_camera_test.cpp onvif/ws_discovery_test.cpp)
