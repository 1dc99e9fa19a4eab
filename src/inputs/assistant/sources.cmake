# The camera setup assistant: the dialog, its manual and ONVIF panels, the
# URL text work and the product sheet reader.
list(APPEND INPUTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/browse.cpp ${CMAKE_CURRENT_LIST_DIR}/browse.h
  ${CMAKE_CURRENT_LIST_DIR}/camera_url.cpp ${CMAKE_CURRENT_LIST_DIR}/camera_url.h
  ${CMAKE_CURRENT_LIST_DIR}/device_onvif_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_camera_edit.cpp ${CMAKE_CURRENT_LIST_DIR}/help_camera_edit.h
  ${CMAKE_CURRENT_LIST_DIR}/onvif_backend.h
  ${CMAKE_CURRENT_LIST_DIR}/onvif_external.cpp ${CMAKE_CURRENT_LIST_DIR}/onvif_external.h
  ${CMAKE_CURRENT_LIST_DIR}/onvif_local.cpp ${CMAKE_CURRENT_LIST_DIR}/onvif_local.h
  ${CMAKE_CURRENT_LIST_DIR}/onvif_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/onvif_panel.h
  ${CMAKE_CURRENT_LIST_DIR}/product_sheet.cpp ${CMAKE_CURRENT_LIST_DIR}/product_sheet.h)
# The PC side runs on the area's ONVIF client once that part is in the build;
# without it the assistant says so when the operator searches from the PC.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../onvif/onvif_camera.h")
  list(APPEND INPUTS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/onvif_backend_default.cpp)
else()
  list(APPEND INPUTS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/onvif_backend_missing.cpp)
endif()
