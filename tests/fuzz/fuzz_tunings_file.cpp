// A tunings file from a stranger, read as the program reads it at start-up:
// the catalogue loads it through the XML scanner and the reader, whose key
// expansion looks the keys up in the current language (one with keys that
// bring in other keys, and one that leads back to itself), then the
// tunings chooser describes every tuning. The same bytes are then read as
// the user's own file beside a fixed shipped one, which never fails the
// loading, and what it keeps is written back and must read back the same.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/gerenciador_idiomas.h"
#include "platform/core/exceptions.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tunings/afinacao.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/gravar_afinacoes.h"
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
        for (std::int32_t i = 0; i < catalogo.obterQuantidade(); ++i) catalogo.obterAfinacao(i).obterDescricao();
    } catch (const Exception&) {
        // no tunings, or a number that is not one: reported to the user
    }

    static const std::filesystem::path distribuido = fuzz::escrever(
        "distribuido.xml", "<Afinacoes><Afinacao><instrumento>#gtr</instrumento><numeroCordas>1</numeroCordas>"
                           "<frequenciasMIDI><nota>40</nota></frequenciasMIDI></Afinacao></Afinacoes>");
    GerenciadorAfinacoes comUsuario(leitor, distribuido, fuzz::escrever("usuario.xml", data, size));
    comUsuario.carregar();
    std::vector<const Afinacao*> doUsuario;
    for (std::int32_t i = comUsuario.obterQuantidadeDistribuidas(); i < comUsuario.obterQuantidade(); ++i)
        doUsuario.push_back(&comUsuario.obterAfinacao(i));
    OpcoesLeitura usuario;
    usuario.expandirChaves = false;
    usuario.tolerante = true;
    const std::vector<Afinacao> relidas =
        leitor.lerArquivo(fuzz::escrever("relido.xml", textoArquivoAfinacoes(doUsuario)), usuario);
    if (relidas.size() != doUsuario.size()) __builtin_trap();
    for (std::size_t k = 0; k < relidas.size(); ++k) {
        const Afinacao& a = relidas[k];
        const Afinacao& b = *doUsuario[k];
        if (a.obterDescricao() != b.obterDescricao() || a.obterTipoAfinacao() != b.obterTipoAfinacao())
            __builtin_trap();
        for (std::int32_t i = 0; i < a.obterNumeroCordas(); ++i)
            if (a.obterDesvioCents(i) != b.obterDesvioCents(i)) __builtin_trap();
    }
    return 0;
}
