/*
 * Builds the text and title of the last-resort failure box. The heading and title come from the
 * geral texts of a language manager that has a current language, and otherwise from built-in
 * English. In both cases the failure's class name, message and version are appended between quotes
 * after a CR LF.
 */
#include "app/relatorio_erro.h"

#include "i18n/gerenciador_idiomas.h"
#include "i18n/suporte.h"
#include "platform/core/exception_description.h"

namespace {

constexpr const char* kQuebra = "\r\n";
constexpr const char* kTituloPadrao = "Zelmora Quindral";

std::string cabecalhoSemDetalhes() {
    return std::string("An error has occurred in your application.") + kQuebra +
           "If the problem persist, please contact us: " + kEmailSuporte + ".";
}

std::string cabecalhoComDetalhes() {
    return cabecalhoSemDetalhes() + kQuebra + kQuebra + "Error information:";
}

}  // namespace

std::optional<DetalhesFalha> descreverFalha(std::exception_ptr falha) {
    const std::optional<platform::ExceptionDescription> d = platform::describeException(falha);
    // A failure of a type the platform cannot describe yields no details, and the caller then
    // turns to montarRelatorioSemDetalhes.
    if (!d) return std::nullopt;
    return DetalhesFalha{d->className, d->message};
}

RelatorioErro montarRelatorio(const DetalhesFalha& detalhes, const std::string& versao,
                              const GerenciadorIdiomas* idiomas) {
    RelatorioErro r;
    if (idiomas && idiomas->temIdioma()) {
        r.texto = idiomas->obterTexto("geral", "erroGeral");
        r.titulo = idiomas->obterTexto("geral", "nomeAplicacao");
    } else {
        r.texto = cabecalhoComDetalhes();
        r.titulo = kTituloPadrao;
    }
    // For example, nomeClasse "E" and mensagem "m" with an empty version end the text with a CR LF
    // followed by " E (m) " in quotes, and a non-empty version adds ", v" and the version before
    // the closing space.
    r.texto += std::string(kQuebra) + "\" " + detalhes.nomeClasse + " (" + detalhes.mensagem + ")";
    if (!versao.empty()) r.texto += ", v" + versao;
    r.texto += " \"";
    return r;
}

RelatorioErro montarRelatorioSemDetalhes(const std::string& versao) {
    RelatorioErro r{cabecalhoSemDetalhes(), kTituloPadrao};
    // Without details, the information block holds only the version, and it is left out entirely
    // when the version is empty.
    if (!versao.empty())
        r.texto += std::string(kQuebra) + kQuebra + "Error information:" + kQuebra + "\" v" + versao + " \"";
    return r;
}
