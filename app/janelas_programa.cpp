/*
 * Builds the three windows in member order and wires the dialogs back to the main window through
 * lambdas that capture this. Those lambdas only reach principal, which is already constructed
 * because it is declared first.
 */
#include "app/janelas_programa.h"

#include "tunings/gerenciador_afinacoes.h"

namespace {

GerenciadorAfinacoes& catalogo(const TformPrincipal::Dependencias& dependencias) {
    // Without an injected catalogue, the shared instance is used.
    return dependencias.afinacoes ? *dependencias.afinacoes : GerenciadorAfinacoes::instancia();
}

}  // namespace

JanelasPrograma::JanelasPrograma(GerenciadorIdiomas& idiomas, TformPrincipal::Dependencias dependencias)
    : principal(idiomas, dependencias),
      assistente(idiomas, [this](int codigo) { principal.mostrarErroAudio(codigo); }, &principal),
      afinacoes(idiomas, catalogo(dependencias), [this] { principal.carregarAfinacaoAtual(); },
                DiapasaoEscolha{[this] { return principal.diapasao(); },
                                [this](Diapasao d) { principal.definirDiapasao(d); }, &principal.medidorDiapasao()},
                &principal) {
    // Only once both dialogs exist can the main window be given their addresses.
    principal.definirJanelas(&assistente, &afinacoes);
}
