#pragma once
// MedidorAfinacao: the tuner's measuring loop, run by the main window's 50 ms
// timer (timerTimer delegates here).
//
// Each tick finds the strongest bin of the spectrum inside the band of the
// selected string (7/9 to 11/9 of its target), optionally shifts it by one
// bin (tipoSistema), and turns its distance from the bin nearest the target
// into a desired needle angle: 10 degrees per hertz, positive when the string
// is flat (one bin ≈ 6.73 degrees at 11025 Hz / 16384 points). The needle
// moves a quarter of the way there per tick and is clamped to ±90 degrees.
// When it has stayed inside (-1, 1) degrees for more than 1.2 s the tuned
// indication shows.
//
// A bin frequency only says which bin the string is nearest, so that verdict
// leans flat and its width depends on where the target falls between bins.
// When a precise frequency is at hand (definirFrequenciaPrecisa) the tick
// reads it in place of the strongest bin, shifted the same way, with no
// correction: desired = -(frequency - target) * 10 degrees, so a string
// 0.05 Hz from any target shows tuned and one 0.2 Hz away settles 2
// degrees off the centre.
// Without one the tick is the bin reading above, unchanged.
//
// Bin arithmetic uses the analyser's actual transform size N: bin width =
// rate / N, bins 0..N/2-1 searched, corrections over the same bins.
//
// Regularity: while the check is on, a tick more than 1.9e-6 of a day
// (164.16 ms) after the previous one counts as late; the eleventh late tick
// in a row switches the panel's double buffering off for good, a punctual
// tick resets the count. A tick interval across midnight is negative and so
// counts as punctual; a centre hold across midnight completes only after the
// needle has left the centre and entered it again.
//
// Targets and bands follow the concert pitch (definirDiapasao, 440.0 Hz by
// default) and each string's offset in cents (AlvosAfinacao): at 440.0, on
// strings without offset, they are the tuning record's own, bit for bit.
//
// Nothing here is reset when the tuning, the string or the concert pitch
// changes: the needle's move away from the centre clears the tuned state on
// its own, and the next tick measures against the new target.

#include "tuner/core/espectro.h"
#include "tuner/core/painel_ponteiro.h"
#include "tunings/alvos_afinacao.h"
#include "tunings/diapasao.h"

#include <functional>
#include <optional>
#include <vector>

class Afinacao;

namespace platform::clock {
class Clock;
}

class MedidorAfinacao {
public:
    // Hold before the tuned indication and late-tick threshold, fractions of a day.
    static constexpr double kTempoAfinado = 1.2 / 86400.0;
    static constexpr double kLimiteTickLento = 1.9e-6;
    static constexpr int kMaximoTicksLentos = 10;
    static constexpr double kGrausPorHertz = 10.0;
    static constexpr double kSuavizacao = 0.25;
    static constexpr double kAnguloMaximo = 90.0;

    // What one tick measured; `medida` is false when the tick stopped before
    // measuring (setup assistant active, no tuning, no such string).
    struct Leitura {
        bool medida = false;
        double pico = 0.0;      // Hz read (precise or bin), after the tipoSistema shift
        double desejado = 0.0;  // degrees, before smoothing and clamp
    };

    // All three are borrowed and must outlive the loop.
    MedidorAfinacao(const Espectro& espectro, PainelPonteiro& painel, platform::clock::Clock& relogio);

    // The tick does nothing at all while this answers true (the setup
    // assistant is the active window). Empty: never.
    void definirAssistenteAtivo(std::function<bool()> assistenteAtivo);
    // The string's precise frequency, Hz, when there is one: asked once per
    // tick that gets past the assistant, after the regularity check. An
    // answer (finite, > 0) is measured instead of the strongest bin; nothing,
    // or an empty source (the default), keeps the bin reading.
    void definirFrequenciaPrecisa(std::function<std::optional<double>()> fonte);
    // The current tuning (borrowed; may be null: ticks then only check
    // regularity). Recomputes the corrections.
    void definirAfinacao(const Afinacao* afinacao);
    // 0-based index into the current tuning; one out of range measures nothing.
    void definirCordaSelecionada(int corda) { cordaSelecionada_ = corda; }
    // Chromatic: the tick measures against `alvo` (Hz, > 0), band and
    // correction as a string's with that target, instead of the selected
    // string; with nothing (no note heard yet) the tick measures nothing.
    // usarCordas goes back to the tuning's strings.
    void definirAlvoLivre(std::optional<double> alvo);
    void usarCordas();
    // 1: measured frequency + one bin width; 2: minus one; other: unchanged.
    void definirTipoSistema(int tipoSistema) { tipoSistema_ = tipoSistema; }
    // The concert pitch every target follows. Recomputes the targets and
    // the corrections.
    void definirDiapasao(Diapasao diapasao);

    // Per string of the current tuning: target minus the frequency of the
    // nearest searched bin, Hz (halfway: the lower bin; above the last bin:
    // distance to the last bin). Also redone by a tick when N has changed.
    void calcularCorrecoes();
    // Frequency (Hz) of the strongest bin whose whole-hertz frequency lies in
    // the selected string's band; ties to the lowest bin; 0 when none is
    // above 0 or nothing is selected.
    double frequenciaPico() const;
    // One timer tick.
    Leitura timerTimer();
    // Takes back the tuned indication (and the centre hold behind it), for
    // while nothing is measured: a verdict must not outlive its sound.
    void esquecerVeredito() { limparAfinada(); }

    // The tuning, string and correction mode measured; the main window reads
    // them here rather than keeping copies of its own.
    const Afinacao* afinacao() const { return afinacao_; }
    Diapasao diapasao() const { return diapasao_; }
    // Target of string `corda` of the current tuning at the concert pitch,
    // Hz; nothing without a tuning or for a string out of range.
    std::optional<double> alvo(int corda) const;
    // How far that target lies from the string's note at 440 Hz, cents
    // (concert pitch and the string's offset): its reference tone's bend.
    std::optional<double> centsDaNota(int corda) const;
    double correcao(int corda) const;  // Hz; 0 for a string without one
    double larguraBin() const;         // Hz; 0 while N < 2
    int cordaSelecionada() const { return cordaSelecionada_; }
    int tipoSistema() const { return tipoSistema_; }
    bool centrado() const { return centrado_; }
    bool verificandoDoubleBuffer() const { return verificandoDoubleBuffer_; }
    int ticksLentos() const { return ticksLentos_; }

private:
    bool cordaValida() const;
    // The target measured against (free or the selected string's); nothing
    // when the tick measures nothing.
    std::optional<double> alvoMedido() const;
    double correcaoPara(double alvo) const;  // target minus its nearest searched bin
    void verificarRegularidade(double agora);
    void limparAfinada();

    const Espectro& espectro_;
    PainelPonteiro& painel_;
    platform::clock::Clock& relogio_;
    std::function<bool()> assistenteAtivo_;
    std::function<std::optional<double>()> frequenciaPrecisa_;

    const Afinacao* afinacao_ = nullptr;
    Diapasao diapasao_;
    AlvosAfinacao alvos_;  // of afinacao_ at diapasao_
    int cordaSelecionada_ = 0;
    int tipoSistema_ = 0;
    std::vector<double> correcoes_;  // one per string of the tuning
    int tamanhoCorrecoes_ = 0;       // N the corrections were computed for
    bool livre_ = false;             // chromatic: alvoLivre_ instead of a string
    std::optional<double> alvoLivre_;
    nota::Faixa faixaLivre_;
    double correcaoLivre_ = 0.0;

    bool verificandoDoubleBuffer_ = true;
    double ultimoTick_ = 0.0;  // 0: none yet
    int ticksLentos_ = 0;
    bool centrado_ = false;
    double inicioCentrado_ = 0.0;
};
