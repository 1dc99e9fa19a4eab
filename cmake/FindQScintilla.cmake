# QScintilla for Qt 6 ships neither a CMake package nor a pkg-config file:
# find the library and the Qsci headers beside Qt's own and wrap them in an
# imported target that carries the Qt modules the headers need.
#
#   QScintilla::QScintilla   the imported target
#   QScintilla_FOUND, QScintilla_LIBRARY, QScintilla_INCLUDE_DIR

include_guard(GLOBAL)

find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

get_target_property(_qsci_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(_qsci_hints)
foreach(dir IN LISTS _qsci_qt_includes)
  # Qt6::Core names <qt include>/QtCore; the Qsci folder sits beside it.
  get_filename_component(parent "${dir}" DIRECTORY)
  list(APPEND _qsci_hints "${dir}" "${parent}")
endforeach()

find_path(QScintilla_INCLUDE_DIR
  NAMES Qsci/qsciscintilla.h
  HINTS ${_qsci_hints}
  PATH_SUFFIXES qt6)
find_library(QScintilla_LIBRARY NAMES qscintilla2_qt6)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla
  REQUIRED_VARS QScintilla_LIBRARY QScintilla_INCLUDE_DIR)
mark_as_advanced(QScintilla_INCLUDE_DIR QScintilla_LIBRARY)

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QScintilla_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QScintilla_INCLUDE_DIR}"
    # Linking the shared library: its symbols are imported.
    INTERFACE_COMPILE_DEFINITIONS "QSCINTILLA_DLL"
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()
