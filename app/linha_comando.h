#pragma once
// The few words the program understands on its command line, answered
// before anything else starts (no settings read, no window, no display
// needed): --help and --version print and end the program. Every other
// argument is left to the window toolkit, as before.

#include <cstdio>
#include <optional>

// The exit code when the command line asks only for a text (printed to
// `saida`), or nothing when the program is to start.
std::optional<int> responderLinhaComando(int argc, char** argv, std::FILE* saida);
