# Helpers that keep every area's CMakeLists.txt to one call.
include_guard(GLOBAL)

set(CORVEXA_WARNINGS -Wall -Wextra -Wpedantic)

# One precompiled header, built once and reused by every target of ours. It
# holds the Qt Core headers nearly every file uses and nothing from the widget
# modules, so areas without widgets stay without them; a whole-module header
# (<QtWidgets>) made a 370 MB header that each file paid to load.
set(CORVEXA_PCH_HEADERS
  <QObject>
  <QString>
  <QStringList>
  <QByteArray>
  <QVariant>
  <QList>
  <QMap>
  <QHash>
  <QJsonArray>
  <QJsonObject>
  <QJsonValue>
  <QJsonDocument>
  <QDir>
  <QFile>
  <QFileInfo>
  <QTimer>
  <QThread>
  <QLoggingCategory>
  <QDebug>
  <QPointer>
  <atomic>
  <chrono>
  <functional>
  <memory>
  <mutex>
  <optional>
  <string>
  <vector>)

function(_corvexa_warning_settings target)
  target_compile_options(${target} PRIVATE ${CORVEXA_WARNINGS})
  if(CORVEXA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_MESSAGELOGCONTEXT)
endfunction()

if(NOT TARGET corvexa_pch)
  file(WRITE "${CMAKE_BINARY_DIR}/corvexa_pch.cpp" "// precompiled header carrier\n")
  add_library(corvexa_pch OBJECT "${CMAKE_BINARY_DIR}/corvexa_pch.cpp")
  target_link_libraries(corvexa_pch PRIVATE Qt6::Core)
  _corvexa_warning_settings(corvexa_pch)
  target_precompile_headers(corvexa_pch PRIVATE ${CORVEXA_PCH_HEADERS})
endif()

function(_corvexa_common_target_settings target)
  _corvexa_warning_settings(${target})
  target_precompile_headers(${target} REUSE_FROM corvexa_pch)
endfunction()

# Moc's own dependencies are only the headers it saw the last time it ran,
# so a header added to a target later would get no moc file until the build
# folder is cleaned. When the list of sources differs from the one of the
# previous configuration, moc's time stamp is removed and it runs again.
function(_corvexa_rerun_moc_when_sources_change target sources)
  string(SHA1 digest "${sources}")
  set(record "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1")
  set(previous "")
  if(EXISTS "${record}")
    file(READ "${record}" previous)
  endif()
  if(NOT previous STREQUAL digest)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    file(WRITE "${record}" "${digest}")
  endif()
endfunction()

# corvexa_add_library(NAME <area> DEPENDS <targets...> SOURCES <files...>)
# One static library per subsystem; DEPENDS lists everything it may use, so the
# layering is visible (conn and api never name Qt6::Widgets).
function(corvexa_add_library)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME" "DEPENDS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvexa_add_library: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "corvexa_add_library needs NAME and SOURCES")
  endif()
  set(target corvexa_${ARG_NAME})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(corvexa::${ARG_NAME} ALIAS ${target})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  _corvexa_rerun_moc_when_sources_change(${target} "${ARG_SOURCES}")
  _corvexa_common_target_settings(${target})
endfunction()

# corvexa_add_test_library(NAME <target> DEPENDS <targets...> SOURCES <files...>)
# A static library of shared test fixtures, built with the same warnings and
# precompiled header as everything else; tests name it in their DEPENDS.
function(corvexa_add_test_library)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME" "DEPENDS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvexa_add_test_library: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPENDS})
  _corvexa_common_target_settings(${ARG_NAME})
endfunction()

# corvexa_add_executable(NAME <name> DEPENDS <targets...> SOURCES <files...>)
function(corvexa_add_executable)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME" "DEPENDS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvexa_add_executable: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CORVEXA_RUNTIME_DIR}")
  _corvexa_common_target_settings(${ARG_NAME})
endfunction()

# corvexa_add_test(NAME <name> LABELS unit|gui|integration [RESOURCE_LOCK <name>]
#                  [USES_DEVSIM] [XVFB] DEPENDS ... SOURCES ...)
# One test executable per area. Each discovered test case runs in its own
# process with a fresh HOME and TMPDIR (see tests/support/test_main.cpp) and
# the offscreen Qt platform; the timeout follows the label. Tests that need a
# machine-wide resource (fixed local ports) name it in RESOURCE_LOCK so ctest
# never runs two of them at once. USES_DEVSIM makes building the test build
# the device simulator and its RTSP server, which the test runs. XVFB runs the
# executable (listing its tests too) on a private Xvfb display with the xcb
# platform, for what the offscreen platform cannot do (drag and drop).
function(corvexa_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "USES_DEVSIM;XVFB" "NAME;LABELS;RESOURCE_LOCK" "DEPENDS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvexa_add_test: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_LABELS MATCHES "^(unit|gui|integration)$")
    message(FATAL_ERROR "corvexa_add_test: LABELS must be unit, gui or integration")
  endif()
  set(timeout_unit 30)
  set(timeout_gui 60)
  set(timeout_integration 300)
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE corvexa_test_support ${ARG_DEPENDS})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  _corvexa_common_target_settings(${ARG_NAME})
  if(ARG_USES_DEVSIM)
    add_dependencies(${ARG_NAME} devsim devsim_rtsp devsim_camera)
  endif()
  set(platform "QT_QPA_PLATFORM=offscreen")
  if(ARG_XVFB)
    set_target_properties(${ARG_NAME} PROPERTIES
      CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/with-xvfb")
    set(platform "QT_QPA_PLATFORM=xcb")
  endif()
  set(lock_property)
  if(ARG_RESOURCE_LOCK)
    set(lock_property RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CORVEXA_RUNTIME_DIR}"
    PROPERTIES
      ${lock_property}
      LABELS ${ARG_LABELS}
      TIMEOUT ${timeout_${ARG_LABELS}}
      ENVIRONMENT "${platform}"
      FAIL_REGULAR_EXPRESSION "AddressSanitizer|runtime error:|QFATAL")
endfunction()

# corvexa_check_links_no_widgets(<target>...)
# Fails the configuration when any of the targets reaches Qt6::Widgets (or
# Qt6::Gui) through its link libraries, however indirectly: the areas without
# a user interface must stay usable where no display exists.
function(_corvexa_collect_links target out_var)
  set(seen ${${out_var}})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(corvexa_check_links_no_widgets)
  foreach(target IN LISTS ARGN)
    set(reached)
    _corvexa_collect_links(${target} reached)
    foreach(forbidden Qt6::Widgets Qt::Widgets Qt6::Gui Qt::Gui)
      if(forbidden IN_LIST reached)
        message(FATAL_ERROR "${target} links ${forbidden}: this area must link no widgets")
      endif()
    endforeach()
  endforeach()
endfunction()
