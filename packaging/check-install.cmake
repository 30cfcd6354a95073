# Installs the build into a scratch DESTDIR and checks that every file lands
# where a freedesktop session looks for it, and that the menu entry is valid.
# cmake -DBUILD_DIR=... -DPREFIX=... -DWORK_DIR=... -DBINDIR=... -DDATADIR=...
#       -DDOCDIR=... -P check-install.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR PREFIX WORK_DIR BINDIR DATADIR DOCDIR)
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
set(failures "")
foreach(file
    "${BINDIR}/rootwise"
    "${DATADIR}/applications/rootwise.desktop"
    "${DATADIR}/icons/hicolor/scalable/apps/rootwise.svg"
    "${DOCDIR}/README.md"
    "${DOCDIR}/docs/screenshot.png"
    "${DOCDIR}/docs/plot.png")
  if(NOT EXISTS "${root}/${file}")
    string(APPEND failures "  missing: <prefix>/${file}\n")
  endif()
endforeach()

if(EXISTS "${root}/${BINDIR}/rootwise")
  execute_process(COMMAND test -x "${root}/${BINDIR}/rootwise" RESULT_VARIABLE executable)
  if(NOT executable EQUAL 0)
    string(APPEND failures "  <prefix>/${BINDIR}/rootwise is not executable\n")
  endif()
endif()

set(desktop "${root}/${DATADIR}/applications/rootwise.desktop")
if(EXISTS "${desktop}")
  file(READ "${desktop}" entry)
  # The menu starts the installed program by name and shows the installed icon.
  foreach(line "[Desktop Entry]" "Type=Application" "Exec=rootwise" "Icon=rootwise")
    string(FIND "\n${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
      string(APPEND failures "  the desktop entry lacks the line ${line}\n")
    endif()
  endforeach()
  find_program(VALIDATE desktop-file-validate)
  if(NOT VALIDATE)
    string(APPEND failures "  desktop-file-validate is missing (scripts/install-deps)\n")
  else()
    execute_process(COMMAND "${VALIDATE}" "${desktop}"
                    RESULT_VARIABLE valid OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT valid EQUAL 0 OR NOT report STREQUAL "")
      string(APPEND failures "  desktop-file-validate: ${report}\n")
    endif()
  endif()
endif()

set(icon "${root}/${DATADIR}/icons/hicolor/scalable/apps/rootwise.svg")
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
