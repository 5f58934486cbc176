// A language file from a stranger, read as the program reads it: discovery
// of the folder's language files, the selection start-up makes (the
// chooser answering with the first language), then every text and picture
// the windows look up. The picture file beside it holds two good pictures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/gerenciador_idiomas.h"
#include "platform/jpeg/jpeg.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/i18n/catalogo_idioma.h"

namespace {

GerenciadorIdiomas::Ganchos ganchos(bool& termino) {
    GerenciadorIdiomas::Ganchos g;
    g.mostrarMensagem = [](const std::string&, const std::string&) {};
    g.solicitarTermino = [&termino] { termino = true; };
    g.terminoSolicitado = [&termino] { return termino; };
    g.escolher = [&termino](const std::vector<std::string>&, int) { return termino ? -1 : 0; };
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<std::uint8_t> dados;
    for (const int lado : {8, 24}) {
        const platform::Picture p{lado, lado, std::vector<std::uint8_t>(std::size_t(lado) * lado * 3, 90)};
        const auto jpeg = platform::jpeg::encode(p);
        dados.insert(dados.end(), jpeg.begin(), jpeg.end());
    }
    fuzz::escrever("idioma.dat", dados.data(), dados.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::escrever("idioma.idm", data, size);
    bool termino = false;
    GerenciadorIdiomas gerenciador(fuzz::diretorio(), ganchos(termino));
    const auto& nomes = gerenciador.obterNomesIdiomas();
    gerenciador.selecionar(nomes.empty() ? std::string() : nomes.front());
    if (!gerenciador.temIdioma()) return 0;
    gerenciador.obterIdiomaAtual()->obterNomeIdioma();
    for (const auto& t : catalogo_idioma::kTextos) gerenciador.obterTexto(t.secao, t.chave);
    for (const auto& i : catalogo_idioma::kImagens) gerenciador.obterImagem(i.secao, i.chave);
    return 0;
}
