# Installs the application resources under <prefix>/share/ovenquill, where the
# program finds them next to its own folder: the included presets, and in
# "Fonts" the font files those presets name, copied from Debian's font packages
# (scripts/install-deps.sh) together with each package's licence. Font files
# are never kept in the repository.
include(GNUInstallDirs)

set(OVENQUILL_RESOURCE_DESTINATION ${CMAKE_INSTALL_DATADIR}/ovenquill)

# The symbols' drawings are compiled into the program and not installed.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/
        DESTINATION ${OVENQUILL_RESOURCE_DESTINATION}
        PATTERN symbols EXCLUDE)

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
