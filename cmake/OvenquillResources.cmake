# Installs the application resources under <prefix>/share/ovenquill, where the
# program finds them next to its own folder: the included presets, and in
# "Fonts" the font files those presets name, copied from Debian's font packages
# (scripts/install-deps.sh) together with each package's licence. Font files
# are never kept in the repository.
include(GNUInstallDirs)

set(OVENQUILL_RESOURCE_DESTINATION ${CMAKE_INSTALL_DATADIR}/ovenquill)

# The symbols' drawings are compiled into the program and not installed; the
# desktop entry, package type and icon go where the desktop looks (below).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/
        DESTINATION ${OVENQUILL_RESOURCE_DESTINATION}
        PATTERN symbols EXCLUDE
        PATTERN "ovenquill.desktop" EXCLUDE
        PATTERN "ovenquill-mime.xml" EXCLUDE
        PATTERN "ovenquill.svg" EXCLUDE)

# What the desktop needs to list the program and open packages with it: the
# desktop entry, the package type and the icon, where the freedesktop
# specifications look for them under the prefix. Installing to a prefix
# without DESTDIR also refreshes that prefix's MIME and desktop databases
# when their tools are installed, so a file manager knows the type at once.
install(FILES ${CMAKE_SOURCE_DIR}/resources/ovenquill.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/ovenquill-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ovenquill.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/ovenquill.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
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
