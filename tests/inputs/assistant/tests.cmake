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
# Both ONVIF methods against the test bed's simulated camera, through a real
# ssh tunnel, and its stream played in the preview from the video library
# (loaded as the console loads it, finding the program's exported symbols).
corvexa_add_test(NAME inputs_assistant_testbed_tests LABELS integration
  RESOURCE_LOCK device_testbed USES_DEVSIM
  DEPENDS corvexa::inputs corvexa::conn
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/assistant_testbed_test.cpp)
set_target_properties(inputs_assistant_testbed_tests PROPERTIES ENABLE_EXPORTS ON)
# The console links whatever the library takes from it; this test uses less,
# so it takes those areas whole.
target_link_options(inputs_assistant_testbed_tests PRIVATE "LINKER:--whole-archive"
  "$<TARGET_FILE:corvexa_playback>" "$<TARGET_FILE:corvexa_shell>"
  "$<TARGET_FILE:corvexa_widgets>" "$<TARGET_FILE:corvexa_conn>" "$<TARGET_FILE:corvexa_api>"
  "$<TARGET_FILE:corvexa_core>" "LINKER:--no-whole-archive")
add_dependencies(inputs_assistant_testbed_tests corvexa_video)
target_compile_definitions(inputs_assistant_testbed_tests PRIVATE
  CORVEXA_TEST_VIDEO_LIBRARY="$<TARGET_FILE:corvexa_video>")
