/*
 * Runs the start-up steps inside one catch-all handler and turns any failure that escapes them
 * into a single message box. executarPassos fills the caller's language-manager pointer as soon as
 * the manager exists. The report built by relatar can then use the current language even when a
 * later step throws. Before that point the pointer stays null, and the report falls back to the
 * built-in English texts.
 */
#include "app/inicializacao.h"

#include "app/relatorio_erro.h"
#include "i18n/gerenciador_idiomas.h"

namespace {

void executarPassos(const ServicosInicializacao& s, GerenciadorIdiomas*& idiomas) {
    const std::string nome = s.lerIdioma();
    // Set before any selection is attempted, so that a throw while selecting still leaves the
    // report a manager to ask.
    idiomas = &s.idiomas();
    if (nome.empty())
        idiomas->selecionarPelaLocalidade(s.localidade ? s.localidade() : std::string());
    else
        idiomas->selecionar(nome);
    if (!idiomas->temIdioma()) return;

    if (s.pixelsPorPolegada() > kMaximoPixelsPorPolegada) {
        s.mostrarMensagem(idiomas->obterTexto("geral", "erroPPP"), idiomas->obterTexto("geral", "nomeAplicacao"));
        return;
    }

    std::shared_ptr<void> splash = s.mostrarSplash();
    s.esperar(kTempoSplash);
    s.definirTitulo("");
    // The windows must outlive the loop; the splash must not.
    std::shared_ptr<void> janelas = s.criarJanelas();
    splash.reset();
    s.executarLaco();
}

// Never lets a second failure out of the report itself.
void relatar(const ServicosInicializacao& s, std::exception_ptr falha, const GerenciadorIdiomas* idiomas) {
    try {
        std::string versao;
        try {
            // A failing version lookup only leaves versao empty, which drops the version from the
            // report instead of losing the whole report.
            versao = s.obterVersao ? s.obterVersao() : std::string();
        } catch (...) {
        }
        const std::optional<DetalhesFalha> detalhes = descreverFalha(falha);
        const RelatorioErro r =
            detalhes ? montarRelatorio(*detalhes, versao, idiomas) : montarRelatorioSemDetalhes(versao);
        s.mostrarMensagem(r.texto, r.titulo);
    } catch (...) {
    }
}

}  // namespace

int executarInicializacao(const ServicosInicializacao& servicos) {
    GerenciadorIdiomas* idiomas = nullptr;
    try {
        executarPassos(servicos, idiomas);
    } catch (...) {
        relatar(servicos, std::current_exception(), idiomas);
    }
    return 0;
}
