// A tunings file from a stranger, read as the program reads it at start-up:
// the catalogue loads it through the XML scanner and the reader, whose key
// expansion looks the keys up in the current language (one with keys that
// bring in other keys, and one that leads back to itself), then the
// tunings chooser describes every tuning.

#include <cstddef>
#include <cstdint>
#include <string>

#include "i18n/gerenciador_idiomas.h"
#include "platform/core/exceptions.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tunings/afinacao.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/xml_afinacao_parser.h"

namespace {

GerenciadorIdiomas& idiomas() {
    static GerenciadorIdiomas* const gerenciador = [] {
        fuzz::escrever("idioma.idm",
                       "[EspecificacaoIdioma]\r\nnomeIdioma=Fuzz\r\ncodAplicacao=Quindral 2.0\r\n"
                       "[xmlAfinacao]\r\ngtr=Guitar\r\nstd=Standard\r\nnst=#gtr 12\r\nloo=x#loo\r\nabc=#\r\n");
        auto* g = new GerenciadorIdiomas(fuzz::diretorio(), {});
        if (!g->selecionar("Fuzz")) __builtin_trap();  // the fixed language must load
        return g;
    }();
    return *gerenciador;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    idiomas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const XMLAfinacaoParser leitor(
        [](const std::string& secao, const std::string& chave) { return idiomas().obterTexto(secao, chave); });
    GerenciadorAfinacoes catalogo(leitor, fuzz::escrever("Afinacoes.xml", data, size));
    try {
        catalogo.carregar();
    } catch (const Exception&) {
        return 0;  // no tunings, or a number that is not one: reported to the user
    }
    for (std::int32_t i = 0; i < catalogo.obterQuantidade(); ++i) catalogo.obterAfinacao(i).obterDescricao();
    return 0;
}
