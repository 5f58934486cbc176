#pragma once
// TformPrincipal: the tuner's main window, 802 x 532 pixels, borderless,
// centred, drawn from pictures.
//
// Left half: the instrument's neck with six string slots (0..5, left to
// right). A four-string tuning uses slots 1..4, a five-string one 0..4, a
// six-string one 0..5; the string image and string end of a slot carry in
// their tag the index of the string they stand for. Exactly one string is
// marked (lit string, lit string end, visible peg): cordaSelecionada().
// A click on a string, the next-string button or an arrow key selects a
// string and sounds it (silence, the bend to the concert pitch and the
// string's own offset when they are not 440 Hz and 0 cents, then note-on
// 0x90 note 0x7F on channel 0).
//
// Right half: the needle dial, driven every 50 ms by the measuring loop
// (MedidorAfinacao) on the precise reading's frequency when there is one and
// on the analyser's latest spectrum otherwise; under it the precise reading
// (MedidorPreciso), refreshed at every tick from the newest samples: the deviation in
// cents (one decimal when the reading is good to 0.2 cent, whole cents
// otherwise) and the frequency in hertz with two, green within +-1 cent as
// shown, white otherwise, empty with no reading; under it,
// quietly, the concert pitch whenever it is not 440 Hz; and the tool
// buttons (close, minimise, help F1, setup assistant F2, tunings chooser F3,
// web link).
//
// Modes (a switch under the dial, key M cycles them, remembered in the
// settings file): strings picked by hand, as above (the default); auto, where
// a pluck selects its string of the tuning as a click would, without the
// reference tone (a click or the keys still select by hand); chromatic,
// where no string is marked and the needle and the reading aim at the
// equal-tempered note nearest what is played (C1 to C7), named before the
// reading ("E2  +3 ¢ · 82.66 Hz") and under the instructions; all strings,
// where one strum reads every string of the tuning at once and each string's
// key carries a tag (MarcaCorda) of how far that string is off, refreshed at
// every tick and cleared when the mode, the tuning or the input goes; the
// needle and the reading stay on the string picked by hand, as with strings.
//
// Held reference note (the fermata switch beside the next-string button,
// remembered in the settings): a chosen string's note sounds on a
// sustaining instrument (General MIDI reed organ, channel 1) until another
// string is chosen (its note-off, then the new note-on: no cut, no click),
// the same string is chosen again, the switch goes off or another tuning
// shows. Off, a string sounds as a plucked guitar note as always.
//
// Language (the globe button, F4): the language chooser; a language other
// than the current one is written to the settings file at once and used
// from the next start, which a message in that language says.
//
// Every picture button takes the keyboard focus by Tab and answers Enter.
//
// Lifecycle: created hidden with the current tuning displayed and the timer
// off; on first show capture starts and the timer runs (or a wave-input
// message shows and the timer stays off); closing writes the settings file.
// When the input fails while capturing, the wave-input message shows once,
// the timer stops, and capture comes back by itself with the input
// (RetomadaCaptura), the timer with it.
// When the tunings file cannot be used the constructor shows the language's
// message, requests termination and displays no tuning.

#include <QRect>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/captura_afinador.h"
#include "platform/ui/form.h"
#include "platform/ui/timer.h"
#include "tuner/core/painel_ponteiro.h"
#include "tunings/diapasao.h"
#include "tunings/modo_afinacao.h"

class Afinacao;
class ConfiguracoesUsuario;
class EspectroTFFT;
class GerenciadorAfinacoes;
class GerenciadorIdiomas;
class MarcaCorda;
class MedidorAfinacao;
class MedidorDiapasao;
class MedidorPreciso;
class RetomadaCaptura;
class SaidaMIDI;
class SeletorModo;
class TFFT;
class TRecorder;
struct LeituraPrecisa;

namespace Ui {
class TformPrincipal;
}

namespace platform::clock {
class Clock;
}

namespace platform::ui {
class PictureControl;
class RotateImage;
}  // namespace platform::ui

// What the window borrows; empty fields mean the program's real ones.
struct DependenciasPrincipal {
    // Default: GerenciadorAfinacoes::instancia() (Afinacoes.xml from the
    // working directory, then the user's own beside their settings file).
    GerenciadorAfinacoes* afinacoes = nullptr;
    // Folder of the MIDI library; empty: the application folder.
    std::filesystem::path bibliotecaMidi;
    // Default: the system clock.
    platform::clock::Clock* relogio = nullptr;
};

class TformPrincipal : public platform::ui::Form, public PainelPonteiro {
    Q_OBJECT
public:
    using Dependencias = DependenciasPrincipal;
    // The settings file is the one beside the executable
    // (ConfiguracoesUsuario); tests move it with ExecutablePathOverride.

    static constexpr int kTaxaAmostragem = captura_afinador::kTaxaAmostragem;  // Hz
    static constexpr int kTamanhoFFT = captura_afinador::kTamanhoFFT;  // requested; the analyser uses 16384
    static constexpr int kTamanhoBuffer = captura_afinador::kTamanhoBuffer;  // samples per recorder block
    static constexpr int kLarguraRotulo = 130;     // pixels for instrument and tuning type
    static constexpr int kProgramaMidi = 24;       // General MIDI nylon guitar, counted from 0
    static constexpr double kIncertezaDecimo = 0.2;  // cents: up to this, the readout shows tenths

    // The readout of a precise reading, in the program's 8-bit text
    // ("+3 \xA2  \xB7  82.66 Hz"), and whether it shows green.
    struct TextoLeitura {
        std::string texto;
        bool afinada = false;
    };
    static TextoLeitura textoLeitura(const LeituraPrecisa& leitura);

    // Builds the window and becomes the application's main window. Raises
    // EMaxMidiException when the MIDI library cannot be loaded.
    explicit TformPrincipal(GerenciadorIdiomas& idiomas, Dependencias dependencias = {},
                            QWidget* owner = nullptr);
    ~TformPrincipal() override;

    // The assistant and the tunings chooser, shown modally by the tool
    // buttons (either may be null: its button then does nothing but what
    // surrounds the showing).
    void definirJanelas(platform::ui::Form* assistente, platform::ui::Form* afinacoes);

    // Texts, hints and language pictures, and the application title.
    void aplicarIdioma();
    // Message box for a wave-input result code: 2 and 32 erroIOSO, 4
    // erroIOOcupado, 6 erroIODriver, 7 erroIOMemoria; other codes nothing.
    void mostrarErroAudio(int codigo);
    // Displays the catalogue's current tuning and selects string 0 silently.
    // The window shows only tunings of 4 to 6 strings: for any other the
    // display stays as it is (construction has made a displayable one
    // current, and the chooser lists no other).
    void carregarAfinacaoAtual();
    void selecionarCorda(int corda);
    void desmarcarCorda();
    // Slot (0..5) of string `corda` of the current tuning.
    int posicaoImagemCorda(int corda) const;

    // What the tuner aims at; switching keeps the tuning and the string.
    ModoAfinacao modo() const;
    void definirModo(ModoAfinacao modo);
    // The mode switch, for tests.
    SeletorModo& seletorModo() const { return *seletorModo_; }
    static constexpr QRect kGeometriaSeletorModo{414, 330, 244, 22};

    // All-strings mode: each string's reading, in the tuning's order (none
    // where a string reads none), onto the tags on the keys; what the precise
    // reading hands over after every tick. In another mode, or with no
    // reading, the tags go.
    void mostrarLeiturasCordas(const std::vector<std::optional<LeituraPrecisa>>& leituras);
    // The tag on the key of slot 0..5; shown only while its string reads.
    MarcaCorda* marcaCorda(int slot) const { return marcasCorda_.at(slot); }
    // Where a slot's tag sits: centred on its key's shaft, between the key
    // and the headstock (the keys are at the same places on either neck).
    static constexpr std::array<QPoint, 6> kCentrosMarcas{
        {{71, 177}, {73, 121}, {75, 65}, {244, 65}, {249, 122}, {255, 177}}};

    // User actions, as the controls and keys run them.
    void imagemCordaClick(platform::ui::PictureControl* sender);
    void btnProximaCordaClick();
    void btnSairClick();
    void btnMinimizarClick();
    void btnAjudaClick();
    void btnAssistenteClick();
    void btnAfinacoesClick();
    void imgLinkClick();
    void btnIdiomaClick();
    void btnSustentarClick();
    void timerTimer();

    // State, for the owner and tests. The measuring loop owns the tuning
    // shown, the selected string and the correction mode; these read it.
    const Afinacao* afinacaoAtual() const;
    int cordaSelecionada() const;
    int tipoSistema() const;
    // The concert pitch the measuring loop, the precise reading and the
    // reference tones follow; a change takes effect on the next tick.
    Diapasao diapasao() const;
    void definirDiapasao(Diapasao diapasao);
    bool afinacoesCarregadas() const { return afinacaoAtual() != nullptr; }
    Ui::TformPrincipal& controles() const { return *ui_; }
    platform::ui::Timer& timer() { return timer_; }
    TRecorder& gravador() { return *gravador_; }
    RetomadaCaptura& retomadaCaptura() { return *retomada_; }
    MedidorAfinacao& medidor() { return *medidor_; }
    const MedidorPreciso& medidorPreciso() const { return *medidorPreciso_; }
    // The "take the pitch from an instrument" listening on this window's
    // capture, for the tunings chooser.
    MedidorDiapasao& medidorDiapasao() { return *medidorDiapasao_; }
    platform::ui::PictureControl* imagemCorda(int slot) const { return imagensCorda_.at(slot); }
    platform::ui::RotateImage* imagemFimCorda(int slot) const { return imagensFimCorda_.at(slot); }
    platform::ui::PictureControl* imagemTarracha(int slot) const { return imagensTarracha_.at(slot); }
    platform::ui::PictureControl* btnSair() const;
    platform::ui::PictureControl* btnIdioma() const { return btnIdioma_; }
    platform::ui::PictureControl* btnSustentar() const { return btnSustentar_; }
    // Whether a chosen string's note is held; switching it off ends a held note.
    bool tomSustentado() const { return tomSustentado_; }
    void definirTomSustentado(bool sustentado);
    // The MIDI note held now, -1 when none.
    int notaSustentada() const { return notaSustentada_; }
    // The language the settings name for the next start: the current one
    // until another is chosen.
    std::string idiomaDoProximoInicio() const;

    // PainelPonteiro, on imgPonteiro, lblOk, lblCordaAfinada, panelDoubleBuffering.
    double anguloPonteiro() const override;
    void definirAnguloPonteiro(double graus) override;
    void definirOkAmarelo(bool amarelo) override;
    void definirAfinadaVisivel(bool visivel) override;
    void desligarDoubleBuffering() override;

protected:
    void formShow() override;
    void formClose() override;
    void formKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    // Loads the catalogue and makes a displayable tuning current; false
    // (after the message and the termination request) when there is none.
    bool carregarCatalogo();
    bool tornarAtualAfinacaoExibivel();
    void iniciarCaptura();
    void mostrarLeituraPrecisa();
    void esconderLeitura();
    void avisarEntradaPadrao();
    void mostrarDiapasao();
    void mostrarModo();
    // Under the instructions: the selected string's note, or the note heard.
    void mostrarAlvo();
    // A string's reference tone's bend, cents: the concert pitch and its offset.
    double desvioReferencia(int corda) const;
    // The tuning's string targets, for the auto and all-strings modes.
    void atualizarCordasAutomaticas();
    void criarMarcasCordas();
    void esconderMarcasCordas();
    // The precise reading found a string (auto) or a note (chromatic).
    void aoEscolherAutomatico(int escolha);
    void ligarControles();
    void botaoMouseDown(platform::ui::PictureControl* botao);
    void botaoMouseUp(platform::ui::PictureControl* botao);
    void mensagem(const char* secao, const char* chave, const char* chaveTitulo) const;
    void criarBotoesExtras();
    void pararTomSustentado();
    void gravarConfiguracoes();

    GerenciadorIdiomas& idiomas_;
    Dependencias dependencias_;
    Ui::TformPrincipal* ui_;
    platform::ui::Timer timer_;

    // The analyser is destroyed before its source.
    std::unique_ptr<TRecorder> gravador_;
    std::unique_ptr<RetomadaCaptura> retomada_;  // before the recorder it watches
    std::unique_ptr<TFFT> fft_;
    std::unique_ptr<EspectroTFFT> espectro_;
    std::unique_ptr<MedidorAfinacao> medidor_;
    std::unique_ptr<MedidorPreciso> medidorPreciso_;
    std::unique_ptr<MedidorDiapasao> medidorDiapasao_;
    std::unique_ptr<SaidaMIDI> saidaMidi_;
    std::unique_ptr<ConfiguracoesUsuario> configuracoes_;
    GerenciadorAfinacoes* gerenciadorAfinacoes_ = nullptr;

    std::array<platform::ui::PictureControl*, 6> imagensCorda_{};
    std::array<platform::ui::RotateImage*, 6> imagensFimCorda_{};
    std::array<platform::ui::PictureControl*, 6> imagensFimCordaSelecionada_{};
    std::array<platform::ui::PictureControl*, 6> imagensTarracha_{};
    std::array<platform::ui::PictureControl*, 10> imagensBotao_{};
    std::array<MarcaCorda*, 6> marcasCorda_{};  // children of the form, over the neck

    SeletorModo* seletorModo_ = nullptr;  // owned by the window as its child
    platform::ui::Form* assistente_ = nullptr;
    platform::ui::Form* afinacoes_ = nullptr;

    bool mostrada_ = false;

    // Made here rather than in the form: the globe and the held-note switch
    // with the hidden holders of their pictures.
    platform::ui::PictureControl* btnIdioma_ = nullptr;
    platform::ui::PictureControl* btnSustentar_ = nullptr;
    std::array<platform::ui::PictureControl*, 4> imagensExtras_{};  // idioma, idiomaI, sustentar, sustentarI
    bool tomSustentado_ = false;
    int notaSustentada_ = -1;
    bool instrumentoSustentado_ = false;  // channel 1's program has been sent
    std::string idiomaEscolhido_;         // empty: the current language
    bool avisoEntradaPadrao_ = false;  // the chosen input's absence told
};
