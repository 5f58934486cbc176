# Read by cpack while it packages (CPACK_PROJECT_CONFIG_FILE).
#
# CPack's Debian generator adds ldconfig calls (postinst, postrm) for every
# shared object under /usr/lib or one folder below it, and so for the
# program's own MIDI library in /usr/lib/quindral: a private library, loaded
# by name from the program's folder, that ldconfig never looks at. The
# generator learns what is a shared object from `file`; through this
# wrapper the MIDI library is none, and no maintainer script is made. Its
# dependencies are still found (it stays a dynamically linked ELF file).
set(FILE_EXECUTABLE "${CPACK_QUINDRAL_FILE_WRAPPER}")
