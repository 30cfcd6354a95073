# Installs the build into a scratch DESTDIR and checks that every file lands
# where a freedesktop session, a software centre and man look for it, that
# the menu entry and the metainfo are valid together, and that the installed
# program runs.
# cmake -DBUILD_DIR=... -DPREFIX=... -DWORK_DIR=... -DBINDIR=... -DDATADIR=...
#       -DDOCDIR=... -DMANDIR=... -DAPP_ID=... -DVERSION=... -DEXAMPLES_DIR=...
#       -DEXAMPLES_RELATIVE=... -DAPPSTREAMCLI=... -DDESKTOP_FILE_VALIDATE=... -P check-install.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR PREFIX WORK_DIR BINDIR DATADIR DOCDIR MANDIR APP_ID VERSION EXAMPLES_DIR
            EXAMPLES_RELATIVE APPSTREAMCLI DESKTOP_FILE_VALIDATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-install: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
set(ENV{DESTDIR} "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check-install: cmake --install failed:\n${output}")
endif()

set(root "${WORK_DIR}${PREFIX}")
set(desktop_file "${DATADIR}/applications/${APP_ID}.desktop")
set(icon_file "${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg")
set(metainfo_file "${DATADIR}/metainfo/${APP_ID}.metainfo.xml")
set(failures "")
foreach(file
    "${BINDIR}/rootwise"
    "${desktop_file}"
    "${icon_file}"
    "${metainfo_file}"
    "${MANDIR}/man1/rootwise.1"
    "${DOCDIR}/README.md"
    "${DOCDIR}/docs/screenshot.png"
    "${DOCDIR}/docs/plot.png"
    "${DOCDIR}/docs/compare.png"
    "${DOCDIR}/docs/basins.png")
  if(NOT EXISTS "${root}/${file}")
    string(APPEND failures "  missing: <prefix>/${file}\n")
  endif()
endforeach()

# Every example of the source tree, byte for byte, and its index.
set(examples "${DATADIR}/rootwise/examples")
file(GLOB example_files RELATIVE "${EXAMPLES_DIR}" "${EXAMPLES_DIR}/*.ini")
if(example_files STREQUAL "")
  string(APPEND failures "  no examples in ${EXAMPLES_DIR}\n")
endif()
foreach(file ${example_files} README.md)
  if(NOT EXISTS "${root}/${examples}/${file}")
    string(APPEND failures "  missing: <prefix>/${examples}/${file}\n")
  else()
    file(SHA256 "${EXAMPLES_DIR}/${file}" shipped)
    file(SHA256 "${root}/${examples}/${file}" installed)
    if(NOT shipped STREQUAL installed)
      string(APPEND failures "  <prefix>/${examples}/${file} differs from the source tree's\n")
    endif()
  endif()
endforeach()

# The Examples menu of the installed program looks for them from the
# program's folder, by the path compiled into it.
get_filename_component(sought "${root}/${BINDIR}/${EXAMPLES_RELATIVE}" ABSOLUTE)
get_filename_component(installed_examples "${root}/${examples}" ABSOLUTE)
if(NOT sought STREQUAL installed_examples OR NOT IS_DIRECTORY "${sought}")
  string(APPEND failures "  the installed program looks for its examples in ${sought}, not in <prefix>/${examples}\n")
endif()

set(program "${root}/${BINDIR}/rootwise")
if(EXISTS "${program}")
  execute_process(COMMAND test -x "${program}" RESULT_VARIABLE executable)
  if(NOT executable EQUAL 0)
    string(APPEND failures "  <prefix>/${BINDIR}/rootwise is not executable\n")
  else()
    execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY "${program}" --version
                    RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE version)
    if(NOT status EQUAL 0 OR NOT version STREQUAL "rootwise ${VERSION}\n")
      string(APPEND failures "  the installed program answers --version with: ${version}\n")
    endif()
    # The installed program reads an installed example as a case file.
    set(example "${root}/${examples}/01-circle-and-parabola.ini")
    if(EXISTS "${example}")
      execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY "${program}" --solve "${example}"
                      RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
      if(NOT status EQUAL 0 OR NOT report MATCHES "\nSolved in 5 iterations\n")
        string(APPEND failures "  the installed program solves the installed start-up example with: ${report}\n")
      endif()
    endif()
  endif()
endif()

set(desktop "${root}/${desktop_file}")
if(EXISTS "${desktop}")
  file(READ "${desktop}" entry)
  # The menu starts the installed program by name, with the file it is given,
  # and shows the installed icon.
  foreach(line "[Desktop Entry]" "Type=Application" "Exec=rootwise %f" "Icon=${APP_ID}")
    string(FIND "\n${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
      string(APPEND failures "  the desktop entry lacks the line ${line}\n")
    endif()
  endforeach()
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}"
                  RESULT_VARIABLE valid OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT valid EQUAL 0 OR NOT report STREQUAL "")
    string(APPEND failures "  desktop-file-validate: ${report}\n")
  endif()
endif()

# The metainfo, its launchable desktop entry and the icon, checked together
# as a software centre reads the installed tree.
if(EXISTS "${root}/${metainfo_file}")
  execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${root}"
                  RESULT_VARIABLE valid OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT valid EQUAL 0 OR report MATCHES "(^|\n)[EW]:")
    string(APPEND failures "  appstreamcli validate-tree: ${report}\n")
  endif()
endif()

set(icon "${root}/${icon_file}")
if(EXISTS "${icon}")
  file(READ "${icon}" svg)
  if(NOT svg MATCHES "<svg [^>]*xmlns=\"http://www.w3.org/2000/svg\"" OR NOT svg MATCHES "</svg>[ \n]*$")
    string(APPEND failures "  the icon is not an SVG document\n")
  endif()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "check-install: the installed tree is incomplete:\n${failures}")
endif()
message(STATUS "check-install: all files in place under ${PREFIX}")
