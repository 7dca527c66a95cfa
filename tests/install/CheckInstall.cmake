# Installs the build into a fresh temporary prefix and checks that the desktop
# can use what it finds there: the program on the prefix's bin folder (the
# desktop entry's TryExec), its data beside it, the desktop entry, the package
# type in a refreshed MIME database, the entry in the desktop database as the
# handler of that type, the icon (scalable and at the icon theme's usual
# sizes) and the description software centres read, all under one identifier
# and passing the desktop's validators.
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

set(id "studio.brasswick.computer")
set(entry "${prefix}/share/applications/${id}.desktop")
set(metainfo "${prefix}/share/metainfo/${id}.metainfo.xml")
expect("no desktop entry in share/applications" EXISTS "${entry}")
expect("no package type in share/mime/packages" EXISTS "${prefix}/share/mime/packages/ovenquill.xml")
expect("no icon in share/icons/hicolor" EXISTS "${prefix}/share/icons/hicolor/scalable/apps/${id}.svg")
expect("no description for software centres in share/metainfo" EXISTS "${metainfo}")
# A picture of the icon at each usual size, of that size (a PNG's width and
# height are the big-endian words at bytes 16 and 20).
foreach(size 16 22 24 32 48 64 128 256 512)
  set(picture "${prefix}/share/icons/hicolor/${size}x${size}/apps/${id}.png")
  if(NOT EXISTS "${picture}")
    list(APPEND failures "no ${size}x${size} icon in share/icons/hicolor")
    continue()
  endif()
  file(READ "${picture}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  expect("the ${size}x${size} icon is not a PNG" signature STREQUAL "89504e470d0a1a0a")
  expect("the ${size}x${size} icon is ${width}x${height}" width EQUAL ${size} AND height EQUAL ${size})
endforeach()
expect("no included presets in share/ovenquill" EXISTS "${prefix}/share/ovenquill/presets/editorial-light.ovenquillpreset")
expect("the desktop entry is also among the program's data" NOT EXISTS "${prefix}/share/ovenquill/${id}.desktop")
expect("the description's template is among the program's data"
       NOT EXISTS "${prefix}/share/ovenquill/${id}.metainfo.xml.in")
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
    string(FIND "${handlers}" "${mimeType}=${id}.desktop;" handled)
    expect("the desktop database does not name ${id}.desktop for ${mimeType}" NOT handled EQUAL -1)
  else()
    list(APPEND failures "no desktop database (mimeinfo.cache) in share/applications")
  endif()
  execute_process(COMMAND desktop-file-validate "${entry}" RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  expect("desktop-file-validate: ${said}" valid EQUAL 0)
endif()

# The description passes the software centres' validator without an error
# or a warning (notes are allowed), and names what the entry is and claims.
if(EXISTS "${metainfo}")
  execute_process(COMMAND appstreamcli validate --no-net "${metainfo}"
                  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  expect("appstreamcli validate (scripts/install-deps.sh installs it): ${said}" valid EQUAL 0)
  string(REGEX MATCH "(^|\n)[EW]: [^\n]*" complaint "${said}")
  expect("appstreamcli validate: ${complaint}" NOT complaint)
  file(READ "${metainfo}" description)
  string(FIND "${description}" "<launchable type=\"desktop-id\">${id}.desktop</launchable>" launches)
  expect("the description does not launch ${id}.desktop" NOT launches EQUAL -1)
  string(FIND "${description}" "<mediatype>${mimeType}</mediatype>" provides)
  expect("the description does not provide ${mimeType}" NOT provides EQUAL -1)
  string(FIND "${description}" "<icon type=\"stock\">${icon}</icon>" named)
  expect("the description does not name the entry's icon ${icon}" NOT named EQUAL -1)
endif()

file(REMOVE_RECURSE "${prefix}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The install to a prefix is incomplete:\n  ${text}")
endif()
message(STATUS "Installed and checked the program, its data, desktop entry, package type, icons and description")
