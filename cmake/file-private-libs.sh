#!/bin/sh
# `file`, for CPack's Debian generator (cmake/CPackProject.cmake): the
# program's own MIDI library reads as a private library, not as a shared
# object of the system's library path.
file "$@" | sed '/libMxMidi32\.so:/s/shared object/private library/'
