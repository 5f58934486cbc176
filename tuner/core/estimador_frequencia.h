#pragma once
// EstimadorFrequencia: the fundamental of the string being tuned, to a tenth
// of a cent or better while it rings steadily, from the newest samples the
// recorder delivers, as often as it is asked. No widgets.
//
// For a target T (Hz), on each estimate:
//
//  - Onset. Samples are cut into 256-sample frames; a frame whose energy
//    about its mean, or the energy of its differences from sample to sample
//    (a pluck's attack, heard over a string still ringing), is more than
//    12 dB above each of the four frames before it, and above the energy of
//    a sine a quarter of one capture step high, starts a new note; so does a
//    frame whose spectrum holds strong lines the frames before did not
//    (notaNovaNoEspectro: a string plucked while another rings as loud).
//  - Silence. Nothing is read while the newest frames are all weaker than a
//    sine half a capture step high: no transform is taken then.
//  - Windows. Two stretches of the newest samples since that onset, their
//    Hann-weighted mean removed, under a Hann window: a short one (2048
//    samples, or 8 periods of T if longer: about 0.14 s) and a long one
//    reaching back to where the pitch last moved, at most 16384 samples
//    (1.49 s), taken only when the short one shows the fundamental or the 2nd
//    partial of a candidate standing clear. While both read, a long reading more than 0.6 cent (or four
//    deviations) from the short one means the pitch is moving: the short one
//    is given and the long one starts again from there. So a turning peg is
//    followed and a steady string still reads to a tenth of a cent.
//  - Partials (SerieParciais). In each window the string's partial series is
//    found up from the partial that explains the most: candidate
//    fundamentals within +-100 cents of T are scored by how many of their
//    first partials stand clear of the noise; from the best, partial n is
//    looked for where the series fitted so far puts it, refined by Newton
//    steps on the exact windowed spectrum (refinarPico: a decaying partial's
//    magnitude peaks exactly at its frequency), and the series refitted.
//  - The reading is the fitted fundamental f_1 with its own uncertainty (the
//    noise's, or the partials' disagreement). It is given only when that is
//    at most 1 cent, the fundamental or the second partial stands 20 dB clear
//    of the noise, the partials found are together at least one capture
//    step high (rounding to 8 bits pulls a weaker tone, undithered, by up to
//    a few cents; many partials dither one another), and the
//    series explains what is heard: not an octave above (even partials with
//    no odd one) nor an octave below (strong lines halfway between partials).
//  - Hum. A line within 3 cents of a mains harmonic (a multiple of 50 or
//    60 Hz) is hum unless its level changes by 1 dB or more between the
//    window's older and newer halves while both halves agree on its
//    frequency within a cent, as a plucked string's does; hum is no partial.
//    Closer than 2 bins to a mains harmonic a partial merges with any hum
//    there: it does not count while hum of that mains is known, seen steady
//    over a full window in the last 10 s or steady now on one of the mains'
//    first four harmonics (where no partial of the string itself lies).
//
// Cost per estimate: two real FFTs (at most 2048..4096 and 16384 points) and,
// per partial found, usually one pass over its window; nothing is allocated
// after the first estimates. While something sounds, each 256-sample frame
// also takes a 512-point transform (the onset's new lines); silence costs
// none.

#include "tuner/core/espectro_janelado.h"
#include "tuner/core/serie_parciais.h"
#include "tuner/core/transformada_real.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct LeituraPrecisa {
    double hertz = 0.0;  // the string's fundamental
    double cents = 0.0;  // 1200 log2(hertz / target): negative when flat
    double incerteza = 0.0;  // the reading's own standard uncertainty, cents (>= 0)
};

class EstimadorFrequencia {
public:
    static constexpr int kQuadro = 256;             // onset frame, samples
    static constexpr int kQuadrosAnteriores = 4;    // frames an onset is compared with
    static constexpr double kSaltoInicioDb = 12.0;  // onset: energy rise over each of them
    static constexpr double kPisoInicioDegraus = 0.25;  // and over a sine this high
    static constexpr int kMinimoAmostras = 2048;    // smallest transform
    static constexpr int kCurtoMinimo = 1536;       // the short window, at least
    static constexpr double kPeriodosCurtos = 8.0;  // and at least this many periods of the target
    // Below a sine this high over the short window nothing is read.
    static constexpr double kSilencioDegraus = 0.5;
    static constexpr int kMaximoAmostras = 16384;   // longest window
    static constexpr double kFaixaCents = 100.0;    // the fundamental, either side of the target
    static constexpr double kAcimaMedianaDb = 20.0;  // the fundamental or 2nd partial above the noise
    static constexpr double kParcialAcimaDb = 15.0;  // any other partial above the noise
    static constexpr double kAmplitudeMinimaDegraus = 1.0;
    static constexpr double kIncertezaMaximaCents = 1.0;  // no reading less sure than this
    static constexpr double kMovimentoCents = 0.6;  // long and short readings apart: the pitch moves

    // taxaAmostragem: samples per second (> 0). degrau: one step of the
    // capture's resolution in the units of the samples given (64 for the
    // recorder's 8-bit sample values).
    EstimadorFrequencia(double taxaAmostragem, double degrau);
    ~EstimadorFrequencia();

    // Back to silence with no note: the device was opened again.
    void reiniciar();
    // Appends the newest `quantidade` samples, oldest first.
    void acrescentar(const double* amostras, int quantidade);
    // The fundamental near `alvo` (Hz, > 0) in the newest samples since the
    // last onset, or nothing when no trustworthy series stands there. Call
    // it as often as a fresh reading is wanted: it keeps track of whether
    // the pitch is moving between calls.
    std::optional<LeituraPrecisa> estimar(double alvo);

    // Whether something sounds: a frame of the newest ~0.2 s lies above the
    // floor below which estimar reads nothing. False before any sample.
    // Costs a few comparisons.
    bool somPresente() const {
        const double piso = 0.5 * (kSilencioDegraus * degrau_) * (kSilencioDegraus * degrau_);
        const int quadros = std::clamp(static_cast<int>(0.2 * taxa_ / kQuadro) + 1, 1, kQuadrosRecentes);
        return std::any_of(energiasRecentes_.end() - quadros, energiasRecentes_.end(),
                           [&](double e) { return e >= piso; });
    }

    // The newest `n` samples (1..kMaximoAmostras), oldest first; valid
    // until the next acrescentar.
    const double* amostrasRecentes(int n) const { return recentes(n); }

    // Samples since the whole fell kQuedaDb below the frames just before
    // (every string damped at once), or since the start: nothing before
    // sounds now.
    std::int64_t amostrasDesdeQueda() const { return total_ - queda_; }
    static constexpr double kQuedaDb = 12.0;

    // Samples since the last onset (or since the start).
    std::int64_t amostrasDesdeInicio() const { return total_ - inicio_; }

    // Sample number (counted since reiniciar) where the current note began:
    // it changes exactly when a new onset is heard.
    std::int64_t inicioNota() const { return inicio_; }

    // Telling which string or note was plucked. A series near `alvo` (as
    // estimar finds it, but with no limit on its uncertainty) in the newest
    // `n` samples, all of them after the onset, and how much it grew from
    // the same stretch just before the onset: `crescimento` sums, over its
    // partials, the power each gained (in squared capture steps), and
    // `baixasCresceram` says whether its fundamental or 2nd partial gained
    // kCrescimentoBaixasDb or more; `parte`, how much of what grew at the
    // onset in every line standing clear it explains. A string plucked now explains the
    // growth from its lowest partial up; one ringing on from before, or one
    // whose series merely shares partials with the plucked one, does not.
    // Nothing when no series stands there or fewer than `n` samples
    // followed the note's start (inicioNota).
    struct SerieNova {
        double fundamental = 0.0;  // Hz
        double crescimento = 0.0;
        double parte = 0.0;  // of the growth of every line standing clear (about 1: all of it)
        // What grew halfway between its first partials, or a third of the
        // way (the larger of the two), in the units of crescimento: lines a
        // series an octave or a twelfth below would explain and it does not.
        double abaixo = 0.0;
        bool baixasCresceram = false;
    };
    static constexpr double kCrescimentoBaixasDb = 3.0;
    std::optional<SerieNova> serieNova(double alvo, int n);
    // The frequencies (Hz) of the strongest lines of the newest `n` samples
    // standing kAcimaMedianaDb above the level around them, strongest first,
    // at most `quantas`: where to look for a note nothing names in advance.
    std::vector<double> linhasFortes(int n, int quantas);

private:
    void fecharQuadro();
    const double* recentes(int quantidade) const;  // the newest samples, oldest first
    int comprimentoCurto(double alvo) const;
    // The series near `alvo` in the newest `n` samples: the reading, when
    // it is sure enough.
    std::optional<LeituraPrecisa> lerJanela(int n, double alvo);
    // The same series' fit, however unsure; its partials and their powers
    // are left in parciais_ and potencias_.
    std::optional<serie_parciais::Ajuste> lerSerie(int n, double alvo);
    // The newest `n` samples under the window (janelada_, somaPesos_) and
    // transformed; asked again with nothing new, the transform is reused.
    TransformadaReal& transformarRecentes(int n);
    // The median power of the bins within kMeiaFaixaMediana resolution bins
    // of `hertz` (a lower quantile while identificando_): the noise's level
    // there.
    double medianaEm(const TransformadaReal& fft, int n, double hertz);
    // Sum of what every line standing clear in the newest `n` samples gained
    // from the same stretch before the onset (in squared capture steps);
    // leaves that stretch in anteriores_. Asked again with nothing new, the
    // sum is reused.
    double crescimentoTotal(int n);
    // A line at omega in the older and newer halves of the window: each
    // half's level and the Newton step from omega to its own peak.
    struct Metades {
        double niveis[2] = {0.0, 0.0};
        double desvios[2] = {0.0, 0.0};
        bool limpas = true;  // both halves curve down there
        bool constante() const;
    };
    Metades metadesEm(const double* amostras, int n, double omega);
    bool ehZumbido(const double* amostras, double omega, int n);
    // Whether a partial at `hertz` merges with known hum; `fundamental` (Hz)
    // spaces the string's partials, which are not taken for hum.
    bool pertoDeZumbido(const double* amostras, const TransformadaReal& fft, double hertz, int n, double fundamental);
    TransformadaReal& transformada(int tamanho);

    double taxa_;
    double degrau_;

    std::vector<double> historia_;  // the newest kMaximoAmostras samples, twice (see acrescentar)
    int escrita_ = 0;               // where the next sample goes
    std::int64_t total_ = 0;        // samples since reiniciar
    std::int64_t inicio_ = 0;       // sample number where the current note began
    std::int64_t queda_ = 0;        // sample number where the whole last fell
    std::int64_t inicioEstavel_ = 0;  // sample number since which the pitch has held
    double alvoAnterior_ = 0.0;     // the target of the last estimate

    // The frame being filled, and the energies of the frames before it.
    double somaQuadro_ = 0.0;
    double somaQuadradosQuadro_ = 0.0;
    double somaDiferencasQuadro_ = 0.0;  // of (x[i] - x[i-1])^2
    double ultimaAmostra_ = 0.0;
    std::array<double, kQuadrosAnteriores> ataquesAnteriores_{};  // their energies, frame by frame
    std::int64_t escritos_ = 0;  // samples put in the history (total_ counts those framed)
    // A new note in the spectrum: over kJanelaQuadro samples ending with
    // each frame, the lines within kAbaixoMaisForteQuadro of the strongest
    // that rose kSubidaLinhaDb over each of the frames before carry at
    // least kParteNovaQuadro of their power. A string plucked while another
    // rings as loud shows there, though neither level nor attack jumps.
    static constexpr int kJanelaQuadro = 512;
    static constexpr int kBinsQuadro = 187;  // up to 4 kHz
    static constexpr double kAbaixoMaisForteQuadro = 1e-3;
    static constexpr double kSubidaLinhaDb = 9.0;
    static constexpr double kParteNovaQuadro = 0.12;
    bool notaNovaNoEspectro(bool soando);
    std::array<std::array<double, kBinsQuadro>, kQuadrosAnteriores + 1> espectrosQuadros_{};  // newest last
    std::unique_ptr<TransformadaReal> transformadaQuadro_;
    JanelaHann janelaQuadro_;
    int amostrasQuadro_ = 0;
    std::array<double, kQuadrosAnteriores> energiasAnteriores_{};
    // The energies of the newest frames, newest last: the silence check.
    static constexpr int kQuadrosRecentes = kMaximoAmostras / kQuadro / 2;
    std::array<double, kQuadrosRecentes> energiasRecentes_{};
    bool candidatoClaro_ = false;  // the last window read held a confirmable candidate

    std::vector<double> janelada_;  // the window's samples, mean removed and weighted
    double somaPesos_ = 0.0;        // of the window over janelada_
    const TransformadaReal* transformadaDe_ = nullptr;  // holding janelada_'s transform
    int janeladaN_ = 0;
    std::int64_t janeladaTotal_ = -1;
    std::vector<double> anteriores_;  // the stretch before an onset, windowed
    bool anterioresValidos_ = false;  // the history held it
    std::unique_ptr<TransformadaReal> transformadaAnterior_;  // its transform
    // What grew at the onset over the newest crescimentoN_ samples, as of
    // sample crescimentoEm_ (see crescimentoTotal).
    int crescimentoN_ = 0;
    std::int64_t crescimentoEm_ = -1;
    double crescimento_ = 0.0;
    // Telling strings apart (serieNova): the noise level around a
    // frequency is the level kFracaoRuidoIdentificacao of the bins there lie
    // below (not their median), and hum is not looked for: it does not grow
    // at an onset.
    bool identificando_ = false;
    static constexpr double kFracaoRuidoIdentificacao = 0.1;
    JanelaHann janela_;
    JanelaHann janelaMetade_;       // for the halves of a window
    std::vector<double> rascunho_;
    std::vector<double> candidatos_;             // fundamentals worth scoring, Hz
    std::vector<serie_parciais::Parcial> parciais_;
    std::vector<double> potencias_;  // of each partial in parciais_
    // Sample number (total_) at which steady hum of 50 and of 60 Hz was last
    // seen over a full window.
    static constexpr std::int64_t kNuncaVisto = INT64_MIN / 2;
    std::array<std::int64_t, 2> zumbidoVisto_{};
    std::array<std::unique_ptr<TransformadaReal>, 4> transformadas_;  // 2048 .. 16384 points
};
