# Installs the build into a fresh temporary prefix and checks that the desktop
# can use what it finds there: the program on the prefix's bin folder (the
# desktop entry's TryExec), its data beside it, the desktop entry, the package
# type in a refreshed MIME database, the entry in the desktop database as the
# handler of that type, and the icon.
# Usage: cmake -DBUILD_DIR=<build folder> -P CheckInstall.cmake

if(NOT BUILD_DIR)
  message(FATAL_ERROR "BUILD_DIR is not set")
endif()

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${prefix}")
  message(FATAL_ERROR "no temporary folder")
endif()

set(failures "")
# expect(<failure text> <condition>...)
macro(expect text)
  if(NOT (${ARGN}))
    list(APPEND failures "${text}")
  endif()
endmacro()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE installed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT installed EQUAL 0)
  file(REMOVE_RECURSE "${prefix}")
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(entry "${prefix}/share/applications/ovenquill.desktop")
expect("no desktop entry in share/applications" EXISTS "${entry}")
expect("no package type in share/mime/packages" EXISTS "${prefix}/share/mime/packages/ovenquill.xml")
expect("no icon in share/icons/hicolor" EXISTS "${prefix}/share/icons/hicolor/scalable/apps/ovenquill.svg")
expect("no included presets in share/ovenquill" EXISTS "${prefix}/share/ovenquill/presets/editorial-light.ovenquillpreset")
expect("the desktop entry is also among the program's data" NOT EXISTS "${prefix}/share/ovenquill/ovenquill.desktop")
# The presets' fonts come from Debian's font packages where they are installed.
if(EXISTS "/usr/share/fonts/truetype/lato/Lato-Regular.ttf")
  expect("no preset fonts in share/ovenquill/Fonts" EXISTS "${prefix}/share/ovenquill/Fonts/Lato-Regular.ttf")
endif()

if(EXISTS "${entry}")
  file(STRINGS "${entry}" lines)
  set(tryExec "")
  set(icon "")
  set(mimeType "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^TryExec=(.*)$")
      set(tryExec "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Icon=(.*)$")
      set(icon "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^MimeType=([^;]*);")
      set(mimeType "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # TryExec names a program found on the PATH: the prefix's bin folder.
  find_program(program NAMES "${tryExec}" PATHS "${prefix}/bin" NO_DEFAULT_PATH NO_CACHE)
  expect("TryExec=${tryExec} is not a program in the prefix's bin folder" program)
  expect("Icon=${icon} is not the installed icon" EXISTS "${prefix}/share/icons/hicolor/scalable/apps/${icon}.svg")
  # The refreshed databases know the type and its handler.
  expect("the MIME database has no ${mimeType}" EXISTS "${prefix}/share/mime/${mimeType}.xml")
  set(cache "${prefix}/share/applications/mimeinfo.cache")
  if(EXISTS "${cache}")
    file(READ "${cache}" handlers)
    string(FIND "${handlers}" "${mimeType}=ovenquill.desktop;" handled)
    expect("the desktop database does not name ovenquill.desktop for ${mimeType}" NOT handled EQUAL -1)
  else()
    list(APPEND failures "no desktop database (mimeinfo.cache) in share/applications")
  endif()
  execute_process(COMMAND desktop-file-validate "${entry}" RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  expect("desktop-file-validate: ${said}" valid EQUAL 0)
endif()

file(REMOVE_RECURSE "${prefix}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The install to a prefix is incomplete:\n  ${text}")
endif()
message(STATUS "Installed and checked the program, its data, desktop entry, package type and icon")
