# Runs inside cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS).
# dpkg-shlibdeps names the packages of the libraries the console links; this
# adds what it loads or starts without linking, which no tool can see: the
# programs it runs, the Qt plugins its help engine needs and the plugins that
# a linked library cannot work without.

# Needed whatever the console links: the tunnels are ssh processes, and the
# help collection is an SQLite database that Qt opens through its driver plugin.
set(corvexa_depends openssh-client libqt6sql6-sqlite)

# A linked library (soname prefix) -> the plugin packages it needs at run time.
# libVLC shows no picture in a window without its video outputs, and reports
# no error either.
set(corvexa_plugin_packages
  "libvlc.so|vlc-plugin-base,vlc-plugin-video-output")

file(GLOB_RECURSE corvexa_staged LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/usr/lib/corvexa-gui/*")
set(corvexa_needed "")
foreach(file IN LISTS corvexa_staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_CORVEXA_READELF}" -d "${file}"
    OUTPUT_VARIABLE dynamic ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0)
    string(APPEND corvexa_needed "${dynamic}")
  endif()
endforeach()
if(NOT corvexa_needed MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "runtime-depends: no linked library found in the staged files")
endif()

foreach(entry IN LISTS corvexa_plugin_packages)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 soname)
  list(GET entry 1 packages)
  string(REPLACE "." "\\." pattern "${soname}")
  if(corvexa_needed MATCHES "\\[${pattern}")
    string(REPLACE "," ";" packages "${packages}")
    list(APPEND corvexa_depends ${packages})
  endif()
endforeach()

list(REMOVE_DUPLICATES corvexa_depends)
list(JOIN corvexa_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "Dependencies beside the linked libraries: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
