# Installing: the application folder as the build assembles it under
# <prefix>/lib/quindral (a program's private files, as FHS places them), a
# launcher <prefix>/bin/quindral that starts it from that folder, and the
# desktop files (assets/desktop). CPack makes two .deb packages of the same
# build: quindral (component "quindral", the default) and quindral-tools
# (component "tools": the headless tools in <prefix>/bin).
set(QUINDRAL_INSTALL_APP_DIR lib/quindral)
set(QUINDRAL_TOOLS quindral-track quindral-peak)

set(tool_patterns "")
foreach(tool IN LISTS QUINDRAL_TOOLS)
  list(APPEND tool_patterns PATTERN ${tool} EXCLUDE)
endforeach()
install(DIRECTORY ${QUINDRAL_APP_DIR}/ DESTINATION ${QUINDRAL_INSTALL_APP_DIR}
        USE_SOURCE_PERMISSIONS
        # Left there by runs from the build folder, not part of the program.
        PATTERN "*.ini" EXCLUDE
        # Loaded by the program, never run.
        PATTERN "libMxMidi32.so" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        ${tool_patterns})

file(RELATIVE_PATH QUINDRAL_LAUNCHER_TO_APP /${CMAKE_INSTALL_BINDIR} /${QUINDRAL_INSTALL_APP_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/quindral-launcher.sh.in ${CMAKE_BINARY_DIR}/launcher/quindral @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/quindral DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(tool IN LISTS QUINDRAL_TOOLS)
  if(TARGET ${tool})
    install(PROGRAMS ${QUINDRAL_APP_DIR}/${tool} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# A stripped install (cmake --install --strip, and CPack) strips the
# binaries of the application folder too, which install(DIRECTORY) copies
# as they are. Stripping keeps the version block: it is a section of its own.
set(QUINDRAL_STRIPPED lib/quindral/quindral lib/quindral/libMxMidi32.so)
foreach(tool IN LISTS QUINDRAL_TOOLS)
  if(TARGET ${tool})
    list(APPEND QUINDRAL_STRIPPED ${CMAKE_INSTALL_BINDIR}/${tool})
  endif()
endforeach()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${QUINDRAL_STRIPPED})
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
      if(EXISTS \"\${path}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                --strip-unneeded \"\${path}\")
      endif()
    endforeach()
  endif()" ALL_COMPONENTS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindral)
set(CPACK_PACKAGE_VENDOR Zelmora)
set(CPACK_PACKAGE_CONTACT "Zelmora <suporte@zelmora.com.br>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL quindral tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.zelmora.com.br/")
# Libraries from the binaries themselves (Qt 6, FluidSynth, expat, libjpeg,
# ALSA, ...); the rest is what the program uses without linking it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The MIDI library is the program's own, loaded by name from its folder: no
# other package links it, so it has no shlibs entry and needs no ldconfig
# (cmake/CPackProject.cmake).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake)
set(CPACK_QUINDRAL_FILE_WRAPPER ${CMAKE_CURRENT_LIST_DIR}/file-private-libs.sh)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${QUINDRAL_APP_DIR})

set(CPACK_DEBIAN_QUINDRAL_PACKAGE_NAME quindral)
set(CPACK_DEBIAN_QUINDRAL_PACKAGE_DEPENDS
    "timgm6mb-soundfont | fluid-soundfont-gm | musescore-general-soundfont, libasound2-plugins, xdg-utils, fonts-liberation")
set(CPACK_DEBIAN_QUINDRAL_PACKAGE_RECOMMENDS "pavucontrol, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_QUINDRAL_PACKAGE_SUGGESTS "quindral-tools")
set(CPACK_COMPONENT_QUINDRAL_DESCRIPTION "Tuner for guitar, bass and other string instruments
Zelmora Quindral listens to the microphone and shows, on a needle dial,
how far the plucked string is from its note, and says when the string is
in tune. Clicking a string plays its reference note through a General-MIDI
synthesizer.
.
Tunings for guitar, bass, ukulele, cavaquinho, mandolin, violin and banjo
come with it, and more can be added to its tunings file. It speaks English,
Portuguese and Spanish, and captures from PulseAudio, PipeWire or ALSA.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quindral-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Command-line tools of the Zelmora Quindral tuner
Two headless tools built from the tuner's own capture and measuring code:
quindral-track runs a recording through the tuner's measuring loop faster
than real time and prints the needle and the precise reading of each tick;
quindral-peak prints the strongest frequency of the live input once per
spectrum.")
include(CPack)
