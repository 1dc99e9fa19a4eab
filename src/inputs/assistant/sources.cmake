# The camera setup assistant: the dialog, its manual and ONVIF panels, the
# URL text work and the product sheet reader.
list(APPEND INPUTS_SOURCES
  assistant/browse.cpp assistant/browse.h
  assistant/camera_url.cpp assistant/camera_url.h
  assistant/device_onvif_backend.cpp
  assistant/help_camera_edit.cpp assistant/help_camera_edit.h
  assistant/onvif_backend.h assistant/onvif_backend_default.cpp
  assistant/onvif_external.cpp assistant/onvif_external.h
  assistant/onvif_local.cpp assistant/onvif_local.h
  assistant/onvif_panel.cpp assistant/onvif_panel.h
  assistant/product_sheet.cpp assistant/product_sheet.h)
