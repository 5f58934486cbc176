#pragma once
// The program's three windows, created in the start-up order: the main
// window, the setup assistant, the tunings chooser. The two dialogs are
// owned by the main window: still borderless top-level windows of their
// own, centred and modal, but the window manager knows them as the tuner's
// (transient for it), so they stay above it and come and go with it
// instead of standing apart with a task-bar button of their own. Declared
// after the main window, they are destroyed before it.

#include "dialogs/form_afinacoes.h"
#include "dialogs/form_assistente.h"
#include "tuner/form_principal.h"

class GerenciadorIdiomas;

struct JanelasPrograma {
    // `dependencias` as for TformPrincipal; the chooser lists the same
    // catalogue as the main window.
    explicit JanelasPrograma(GerenciadorIdiomas& idiomas, TformPrincipal::Dependencias dependencias = {});

    TformPrincipal principal;
    TformAssistente assistente;
    TformAfinacoes afinacoes;
};
