# Installs the application resources under <prefix>/share/ovenquill, where the
# program finds them next to its own folder: the included presets, and in
# "Fonts" the font files those presets name, copied from Debian's font packages
# (scripts/install-deps.sh) together with each package's licence. Font files
# are never kept in the repository.
include(GNUInstallDirs)

set(OVENQUILL_RESOURCE_DESTINATION ${CMAKE_INSTALL_DATADIR}/ovenquill)

# The symbols' drawings are compiled into the program and not installed; the
# desktop entry, package type and icon go where the desktop looks (below).
# One identifier names the program to the desktop: its desktop entry, its
# software-centre description, its icon and its name on the session bus.
set(OVENQUILL_APP_ID studio.brasswick.computer)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/
        DESTINATION ${OVENQUILL_RESOURCE_DESTINATION}
        PATTERN symbols EXCLUDE
        PATTERN "${OVENQUILL_APP_ID}.*" EXCLUDE
        PATTERN "ovenquill-mime.xml" EXCLUDE)

# What the desktop needs to list the program and open packages with it: the
# desktop entry, the package type, the icon and the description software
# centres show, where the freedesktop specifications look for them under the
# prefix. Installing to a prefix without DESTDIR also refreshes that prefix's
# MIME and desktop databases when their tools are installed, so a file
# manager knows the type at once.
install(FILES ${CMAKE_SOURCE_DIR}/resources/${OVENQUILL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/ovenquill-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ovenquill.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/${OVENQUILL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The description names the release this build is.
set(OVENQUILL_RELEASE_DATE "2026-12-19" CACHE STRING "Release date of this version, as YYYY-MM-DD")
configure_file(${CMAKE_SOURCE_DIR}/resources/${OVENQUILL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${OVENQUILL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${OVENQUILL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon as pictures at the icon theme's usual sizes, drawn from the
# scalable one when the program is built.
set(OVENQUILL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(RenderIcon ${CMAKE_SOURCE_DIR}/tools/icons/RenderIcon.cpp)
target_link_libraries(RenderIcon PRIVATE Qt6::Gui Qt6::Svg)
ovenquill_warnings(RenderIcon)
list(JOIN OVENQUILL_ICON_SIZES ", " ovenquill_icon_size_text)
set(ovenquill_icon_pictures "")
foreach(size IN LISTS OVENQUILL_ICON_SIZES)
  list(APPEND ovenquill_icon_pictures ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${OVENQUILL_APP_ID}.png)
endforeach()
# A build under the sanitizers does not stop for what Qt leaves at exit.
add_custom_command(OUTPUT ${ovenquill_icon_pictures}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:RenderIcon> ${CMAKE_SOURCE_DIR}/resources/${OVENQUILL_APP_ID}.svg
          ${CMAKE_BINARY_DIR}/icons/hicolor ${OVENQUILL_ICON_SIZES}
  DEPENDS RenderIcon ${CMAKE_SOURCE_DIR}/resources/${OVENQUILL_APP_ID}.svg
  COMMENT "Drawing the icon at ${ovenquill_icon_size_text} pixels"
  VERBATIM)
add_custom_target(OvenquillIcons ALL DEPENDS ${ovenquill_icon_pictures})
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        FILES_MATCHING PATTERN "*.png")
install(CODE "set(OVENQUILL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(OVENQUILL_UPDATE_MIME update-mime-database)
    if(OVENQUILL_UPDATE_MIME)
      execute_process(COMMAND "${OVENQUILL_UPDATE_MIME}" "${CMAKE_INSTALL_PREFIX}/${OVENQUILL_DATADIR}/mime")
    endif()
    find_program(OVENQUILL_UPDATE_DESKTOP update-desktop-database)
    if(OVENQUILL_UPDATE_DESKTOP)
      execute_process(COMMAND "${OVENQUILL_UPDATE_DESKTOP}" "${CMAKE_INSTALL_PREFIX}/${OVENQUILL_DATADIR}/applications")
    endif()
  endif()
]])

# Each entry: a Debian package, a colon, then the font files of it that the
# presets use (relative to /usr/share/fonts), separated by commas.
set(OVENQUILL_PRESET_FONTS
  "fonts-ebgaramond:opentype/ebgaramond/EBGaramond12-Regular.otf,opentype/ebgaramond/EBGaramond12-Italic.otf,opentype/ebgaramond/EBGaramond12-Bold.otf"
  "fonts-lato:truetype/lato/Lato-Regular.ttf,truetype/lato/Lato-Italic.ttf,truetype/lato/Lato-Semibold.ttf,truetype/lato/Lato-Bold.ttf"
  "fonts-league-spartan:opentype/league-spartan/LeagueSpartan-Regular.otf,opentype/league-spartan/LeagueSpartan-SemiBold.otf,opentype/league-spartan/LeagueSpartan-Bold.otf"
  "fonts-inter:opentype/inter/Inter-Regular.otf,opentype/inter/Inter-Medium.otf,opentype/inter/Inter-SemiBold.otf,opentype/inter/Inter-Bold.otf"
  "fonts-lobster:opentype/lobster/lobster.otf"
  "fonts-comfortaa:truetype/comfortaa/Comfortaa-Regular.ttf,truetype/comfortaa/Comfortaa-Bold.ttf"
)

foreach(entry IN LISTS OVENQUILL_PRESET_FONTS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 package)
  list(GET parts 1 files)
  string(REPLACE "," ";" files "${files}")
  set(found FALSE)
  foreach(file IN LISTS files)
    if(EXISTS /usr/share/fonts/${file})
      install(FILES /usr/share/fonts/${file} DESTINATION ${OVENQUILL_RESOURCE_DESTINATION}/Fonts)
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(WARNING "Font package ${package} is not installed (scripts/install-deps.sh installs it); "
                    "presets that name its fonts fall back to the system font.")
  elseif(EXISTS /usr/share/doc/${package}/copyright)
    install(FILES /usr/share/doc/${package}/copyright
            DESTINATION ${OVENQUILL_RESOURCE_DESTINATION}/Fonts/licences
            RENAME ${package}.txt)
  endif()
endforeach()
