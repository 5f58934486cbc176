// A settings file from a stranger, read as the program reads it at
// start-up (the language name, then the tuning index and correction mode),
// written back as the main window does on closing, and read again as the
// next start does: the second reading must give what was written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files/files.h"
#include "settings/configuracoes_usuario.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

// A name the file gives back as it was written: INI reading drops blanks
// around a value and one pair of enclosing quotes, and a line ends at CR or LF.
bool voltaIgual(const std::string& nome) {
    if (nome.find_first_of("\r\n") != std::string::npos) return false;
    if (!nome.empty() && (nome.front() == ' ' || nome.front() == '\t' || nome.back() == ' ' || nome.back() == '\t'))
        return false;
    return !(nome.size() >= 2 && (nome.front() == '"' || nome.front() == '\'') && nome.back() == nome.front());
}

void falha(const char* o_que) {
    std::fprintf(stderr, "settings file: %s differs after writing and reading again\n", o_que);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const platform::files::ExecutablePathOverride executavel(fuzz::pasta() / "quindral");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::escrever("quindral.ini", data, size);
    const std::string idioma = ConfiguracoesUsuario::lerIdioma();
    ConfiguracoesUsuario lidas;
    lidas.gravar(lidas.obterAfinacaoSelecionada(), lidas.obterTipoSistema(), idioma, lidas.obterDiapasao());

    const std::string idiomaRelido = ConfiguracoesUsuario::lerIdioma();
    const ConfiguracoesUsuario relidas;
    if (relidas.obterAfinacaoSelecionada() != lidas.obterAfinacaoSelecionada()) falha("afinacaoSelecionada");
    if (relidas.obterTipoSistema() != lidas.obterTipoSistema()) falha("tipoSistema");
    if (!(relidas.obterDiapasao() == lidas.obterDiapasao())) falha("diapasao");
    if (voltaIgual(idioma) && idiomaRelido != idioma) falha("idioma");
    return 0;
}
