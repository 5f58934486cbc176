// A language picture file from a stranger, read as the program reads it:
// a language whose picture keys name the whole file and a stretch of it,
// made current as start-up does, then every picture the windows look up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/gerenciador_idiomas.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/i18n/catalogo_idioma.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::escrever("idioma.idm",
                   "[EspecificacaoIdioma]\r\nnomeIdioma=Fuzz\r\ncodAplicacao=Quindral 2.0\r\n"
                   "[fmPrincipal]\r\nimgTitulo=0,0\r\n[fmEntrada]\r\nimgEntrada=2,200\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::escrever("idioma.dat", data, size);
    GerenciadorIdiomas gerenciador(fuzz::diretorio(), {});
    if (!gerenciador.selecionar("Fuzz")) __builtin_trap();  // the fixed language must load
    for (const auto& i : catalogo_idioma::kImagens) {
        const auto imagem = gerenciador.obterImagem(i.secao, i.chave);
        if (imagem && imagem->rgb.size() != std::size_t(imagem->width) * imagem->height * 3) __builtin_trap();
    }
    return 0;
}
