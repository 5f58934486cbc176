/*
 * Scans the arguments for a help or version request before anything else runs, and prints the
 * answer to the given stream. The first recognised argument decides, so "-v --help" prints only
 * the version. Unrecognised arguments are skipped, not rejected, and with none recognised the
 * caller goes on to start.
 */
#include "app/linha_comando.h"

#include <string_view>

#include "common/versao_programa.h"

namespace {

constexpr const char* kAjuda =
    "Usage: quindral [--help | --version]\n"
    "\n"
    "Zelmora Quindral, a tuner for guitar, bass and other string instruments.\n"
    "Place a microphone near the instrument, pick a string, pluck it and watch\n"
    "the needle settle; click a string to hear its reference note.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the program's version and exit\n"
    "\n"
    "Settings: ~/.config/quindral/quindral.ini (or beside the program when it\n"
    "runs from a folder its user may write). QUINDRAL_WAVEIN=recording.wav plays\n"
    "that file as the microphone.\n";

}  // namespace

std::optional<int> responderLinhaComando(int argc, char** argv, std::FILE* saida) {
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as empty, so it matches nothing.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            std::fputs(kAjuda, saida);
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            const std::string versao = obterVersaoPrograma();
            // An empty version string still prints a line, with a placeholder where the version
            // would be.
            std::fprintf(saida, "Zelmora Quindral %s\n", versao.empty() ? "(version unknown)" : versao.c_str());
            return 0;
        }
    }
    return std::nullopt;
}
