# Installing: the application folder as the build assembles it under
# <prefix>/lib/quindral (a program's private files, as FHS places them), a
# launcher <prefix>/bin/quindral that starts it from that folder, and the
# desktop files (assets/desktop). CPack makes a .deb of the same tree.
set(QUINDRAL_INSTALL_APP_DIR lib/quindral)

install(DIRECTORY ${QUINDRAL_APP_DIR}/ DESTINATION ${QUINDRAL_INSTALL_APP_DIR}
        USE_SOURCE_PERMISSIONS
        # Left there by runs from the build folder, not part of the program.
        PATTERN "*.ini" EXCLUDE)

file(RELATIVE_PATH QUINDRAL_LAUNCHER_TO_APP /${CMAKE_INSTALL_BINDIR} /${QUINDRAL_INSTALL_APP_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/quindral-launcher.sh.in ${CMAKE_BINARY_DIR}/launcher/quindral @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/quindral DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindral)
set(CPACK_PACKAGE_VENDOR Zelmora)
set(CPACK_PACKAGE_CONTACT "Zelmora <suporte@zelmora.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tuner for guitar, bass and other string instruments")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Libraries from the binaries themselves (Qt 6, FluidSynth, expat, libjpeg,
# ALSA, ...); the rest is what the program uses without linking it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, timgm6mb-soundfont | fluid-soundfont-gm | musescore-general-soundfont, libasound2-plugins, xdg-utils, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pavucontrol, pulseaudio | pipewire-pulse")
include(CPack)
