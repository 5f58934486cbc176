/*
 * These two tables are fixed data for the checks that read them. The shipped-language test
 * requires a non-empty text for each kTextos entry. For each kImagens entry it requires a picture
 * decoding to exactly largura by altura, and a double-density one of twice each side. The picture
 * fuzz target looks up every kImagens entry and only checks, for a picture it gets back, that rgb
 * holds three bytes per pixel. Because both arrays are inline constexpr, each including test
 * shares one definition. Adding an entry therefore makes every shipped language file need it too.
 */
#pragma once
// Every text and picture the windows read from the language file, by
// section and key: what a shipped language must hold, and what the language
// fuzz target looks up as the program does.

namespace catalogo_idioma {

// Section and key must match the file's header and key exactly, since text lookup is
// case-sensitive in both.
struct Texto {
    const char* secao;
    const char* chave;
};

// The completeness test only checks that each entry is non-empty. It also separately checks that
// geral/erroGeral contains the support address and no leftover brace.
inline constexpr Texto kTextos[] = {
    {"geral", "tituloAplicacao"}, {"geral", "nomeAplicacao"}, {"geral", "tituloAtencao"},
    {"geral", "erroGeral"}, {"geral", "erroPPP"}, {"geral", "erroAbrirNavegador"}, {"geral", "separadorDecimal"},
    {"geral", "msgIdiomaProximoInicio"},
    {"parametros", "caminhoAjuda"}, {"parametros", "urlZelmora"},
    {"fmPrincipal", "lblTextoCorda"}, {"fmPrincipal", "lblTextoPonteiro"}, {"fmPrincipal", "lblCordaAfinada"},
    {"fmPrincipal", "hintBtnMinimizar"}, {"fmPrincipal", "hintBtnAjuda"}, {"fmPrincipal", "hintBtnSair"},
    {"fmPrincipal", "hintBtnProxima"}, {"fmPrincipal", "hintBtnAssistente"}, {"fmPrincipal", "hintBtnAfinacoes"},
    {"fmPrincipal", "hintLinkZelmora"}, {"fmPrincipal", "hintImgCorda"}, {"fmPrincipal", "lblCordaSelecionada"},
    {"fmPrincipal", "erroAbrirXML"}, {"fmPrincipal", "erroXML"}, {"fmPrincipal", "erroAbrirAjuda"},
    {"fmPrincipal", "erroIOOcupado"}, {"fmPrincipal", "erroIODriver"}, {"fmPrincipal", "erroIOMemoria"},
    {"fmPrincipal", "erroIOSO"},
    {"fmPrincipal", "hintLeitura"}, {"fmPrincipal", "lblDiapasao"}, {"fmPrincipal", "hintDiapasao"},
    {"fmPrincipal", "hintBtnIdioma"}, {"fmPrincipal", "hintBtnSustentar"},
    {"fmPrincipal", "lblModoCordas"}, {"fmPrincipal", "lblModoAuto"}, {"fmPrincipal", "lblModoCromatico"},
    {"fmPrincipal", "lblModoTodas"}, {"fmPrincipal", "hintModo"}, {"fmPrincipal", "lblTextoCordaAuto"},
    {"fmPrincipal", "lblTextoCordaCromatico"}, {"fmPrincipal", "lblTextoCordaTodas"},
    {"fmPrincipal", "lblNotaOuvida"},
    {"fmAssistente", "lblTextoTab0"}, {"fmAssistente", "lblTextoTab1"}, {"fmAssistente", "lblTexto1Tab2"},
    {"fmAssistente", "lblTexto2Tab2"}, {"fmAssistente", "lblTextoTab3"}, {"fmAssistente", "lblTextoTab4"},
    {"fmAssistente", "erroAbrirConfiguracoes"},
    {"fmAfinacoes", "lblSelecione"}, {"fmAfinacoes", "lblDiapasao"},
    {"fmAfinacoes", "hintBtnDiapasaoMenos"}, {"fmAfinacoes", "hintBtnDiapasaoMais"},
    {"fmAfinacoes", "hintBtnOuvirDiapasao"}, {"fmAfinacoes", "msgOuvindo"}, {"fmAfinacoes", "msgDiapasaoOuvido"},
    {"fmAfinacoes", "msgSemNota"}, {"fmAfinacoes", "msgForaDaFaixa"},
    {"fmAfinacoes", "hintBtnNova"}, {"fmAfinacoes", "hintBtnEditar"}, {"fmAfinacoes", "hintBtnExcluir"},
    {"fmAfinacoes", "msgExcluir"}, {"fmAfinacoes", "btnSim"}, {"fmAfinacoes", "btnNao"},
    {"fmAfinacoes", "erroGravar"},
    {"fmEditorAfinacao", "tituloNova"}, {"fmEditorAfinacao", "tituloEditar"},
    {"fmEditorAfinacao", "lblInstrumento"}, {"fmEditorAfinacao", "lblTipo"}, {"fmEditorAfinacao", "lblCordas"},
    {"fmEditorAfinacao", "lblNota"}, {"fmEditorAfinacao", "lblCents"}, {"fmEditorAfinacao", "erroNome"},
    {"fmEditorAfinacao", "erroNota"}, {"fmEditorAfinacao", "hintInstrumento"}, {"fmEditorAfinacao", "hintTipo"},
    {"fmEditorAfinacao", "hintNota"}, {"fmEditorAfinacao", "hintCents"},
};

// One picture reference, paired with the size the window's control expects.
struct Imagem {
    const char* secao;
    const char* chave;
    // Pixel size the decoded picture must have. For example, imgTitulo at 345 by 59 also needs an
    // @2x picture of 690 by 118.
    int largura, altura;  // the control that shows it
};

// The fuzz target's fixed language gives only fmPrincipal/imgTitulo and fmEntrada/imgEntrada a
// reference. Every other key here yields no picture, so its check is skipped.
inline constexpr Imagem kImagens[] = {
    {"fmPrincipal", "imgTitulo", 345, 59}, {"fmPrincipal", "imgLink", 182, 15},
    {"fmPrincipal", "imgFundoPonteiro", 163, 124}, {"fmPrincipal", "imgBtnProximaCorda", 80, 24},
    {"fmPrincipal", "imgBtnAssistente", 121, 25}, {"fmPrincipal", "imgBtnAssistenteI", 121, 25},
    {"fmPrincipal", "imgBtnAfinacoes", 121, 25}, {"fmPrincipal", "imgBtnAfinacoesI", 121, 25},
    {"fmAssistente", "imgFundo", 379, 273},
    {"fmAssistente", "imgBtnAnterior", 91, 25}, {"fmAssistente", "imgBtnAnteriorI", 91, 25},
    {"fmAssistente", "imgBtnProximo", 89, 25}, {"fmAssistente", "imgBtnProximoI", 89, 25},
    {"fmAssistente", "imgBtnConfiguracoes", 130, 25}, {"fmAssistente", "imgBtnConfiguracoesI", 130, 25},
    {"fmAssistente", "imgBtnConcluir", 89, 25}, {"fmAssistente", "imgBtnConcluirI", 89, 25},
    {"fmAfinacoes", "imgBtnOk", 88, 20}, {"fmAfinacoes", "imgBtnOkI", 88, 20},
    {"fmAfinacoes", "imgBtnCancelar", 88, 20}, {"fmAfinacoes", "imgBtnCancelarI", 88, 20},
    {"fmAfinacoes", "imgBtnDiapasaoMenos", 20, 20}, {"fmAfinacoes", "imgBtnDiapasaoMenosI", 20, 20},
    {"fmAfinacoes", "imgBtnDiapasaoMais", 20, 20}, {"fmAfinacoes", "imgBtnDiapasaoMaisI", 20, 20},
    {"fmAfinacoes", "imgBtnOuvirDiapasao", 80, 20}, {"fmAfinacoes", "imgBtnOuvirDiapasaoI", 80, 20},
    {"fmAfinacoes", "imgBtnNova", 58, 20}, {"fmAfinacoes", "imgBtnNovaI", 58, 20},
    {"fmAfinacoes", "imgBtnEditar", 58, 20}, {"fmAfinacoes", "imgBtnEditarI", 58, 20},
    {"fmAfinacoes", "imgBtnExcluir", 58, 20}, {"fmAfinacoes", "imgBtnExcluirI", 58, 20},
    {"fmEntrada", "imgEntrada", 250, 250},
};

}  // namespace catalogo_idioma
