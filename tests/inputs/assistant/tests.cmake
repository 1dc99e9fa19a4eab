# The camera setup assistant: the URL text work and the delivered product
# sheet (unit), the dialog and its panels with stand-in ONVIF backends and a
# stand-in preview player (gui, offscreen, no libVLC).
corvexa_add_test(NAME inputs_assistant_unit_tests LABELS unit
  DEPENDS corvexa::inputs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_url_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_sheet_test.cpp)
corvexa_add_test(NAME inputs_assistant_gui_tests LABELS gui
  DEPENDS corvexa::inputs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_camera_edit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assistant_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assistant_test_support.h)
# The "via device" panel over the real request layer and a simulated device.
corvexa_add_test(NAME inputs_assistant_devsim_tests LABELS integration USES_DEVSIM
  DEPENDS corvexa::inputs corvexa_test_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/assistant_devsim_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assistant_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assistant_test_support.h)
