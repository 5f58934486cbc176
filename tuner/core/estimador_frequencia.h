#pragma once
// EstimadorFrequencia: the fundamental of the string being tuned, to a tenth
// of a cent or better, from the samples the recorder delivers. No widgets.
//
// After each block, for a target T (Hz):
//
//  - Onset. Samples are cut into 256-sample frames; a frame whose energy
//    about its mean is more than 12 dB above each of the four frames before
//    it, and above the energy of a sine a quarter of one capture step high,
//    starts a new note.
//  - Window. The newest samples since that onset, at least 2048 and at most
//    16384 (about 0.19 to 1.49 s at 11025 Hz), their Hann-weighted mean
//    removed, under a Hann window.
//  - Peak. The strongest local maximum of the window's transform (zero-padded
//    to a power of two) within +-100 cents of T, started from a parabola
//    through its log levels, then Newton steps on the exact windowed spectrum
//    |X(w)|^2 (refinarPico). A decaying partial's envelope is real and
//    positive, so its magnitude peaks exactly at its frequency however fast
//    it decays; interpolating with the Hann kernel's shape would not.
//  - No reading rather than a wrong one. The peak must stand 20 dB above the
//    median level around the band and 15 dB above the strongest level just
//    beyond its own lobe, its amplitude must be at least 1.5 capture steps
//    (rounding to 8 bits pulls a weaker tone by up to a few cents when little
//    noise dithers it), the refinement must converge within one resolution bin
//    of where it began, inside the band, and the noise (the median level)
//    must leave the reading a spread of 0.2 cent at most.
//  - Hum. A line within 3 cents of a mains harmonic (a multiple of 50 or
//    60 Hz) is hum unless its level changes by 1 dB or more between the
//    window's older and newer halves while both halves agree on its
//    frequency within a cent, as a plucked string's does. The next peak is
//    then tried, and the hum line, if 4 or more bins away, does not count
//    among its surroundings. Closer than 2 bins to a mains harmonic a string
//    merges with any hum there: it gives no reading while hum of that mains
//    is known, seen steady in the band over a full window in the last 10 s
//    or steady now on one of the mains' first four harmonics.
//
// Harmonic fits read worse than the fundamental alone on stiff strings, whose
// partials run sharp; time-domain (YIN-like) methods are pulled sharp by the
// same partials early in the note. Here only the fundamental's own peak counts.
//
// Cost per estimate: one real FFT of at most 16384 points and, usually, two
// passes over the window (the weighting and one Newton step); nothing is
// allocated after the first estimate at each size.

#include "tuner/core/espectro_janelado.h"
#include "tuner/core/transformada_real.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct LeituraPrecisa {
    double hertz = 0.0;  // the string's fundamental
    double cents = 0.0;  // 1200 log2(hertz / target): negative when flat
};

class EstimadorFrequencia {
public:
    static constexpr int kQuadro = 256;             // onset frame, samples
    static constexpr int kQuadrosAnteriores = 4;    // frames an onset is compared with
    static constexpr double kSaltoInicioDb = 12.0;  // onset: energy rise over each of them
    static constexpr double kPisoInicioDegraus = 0.25;  // and over a sine this high
    static constexpr int kMinimoAmostras = 2048;    // shortest window read
    static constexpr int kMaximoAmostras = 16384;   // longest window
    static constexpr double kFaixaCents = 100.0;    // searched either side of the target
    static constexpr double kAcimaMedianaDb = 20.0;
    static constexpr double kAcimaVizinhancaDb = 15.0;
    static constexpr double kAmplitudeMinimaDegraus = 1.5;
    static constexpr double kDesvioMaximoCents = 0.2;  // noise's spread of the reading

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
    // last onset, or nothing when no trustworthy peak stands there.
    std::optional<LeituraPrecisa> estimar(double alvo);

    // Samples since the last onset (or since the start), for tests.
    std::int64_t amostrasDesdeInicio() const { return total_ - inicio_; }

private:
    void fecharQuadro();
    const double* recentes(int quantidade) const;  // the newest samples, oldest first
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
    bool pertoDeZumbido(const double* amostras, const TransformadaReal& fft, double hertz, int n);
    TransformadaReal& transformada(int tamanho);

    double taxa_;
    double degrau_;

    std::vector<double> historia_;  // the newest kMaximoAmostras samples, twice (see acrescentar)
    int escrita_ = 0;               // where the next sample goes
    std::int64_t total_ = 0;        // samples since reiniciar
    std::int64_t inicio_ = 0;       // sample number where the current note began

    // The frame being filled, and the energies of the frames before it.
    double somaQuadro_ = 0.0;
    double somaQuadradosQuadro_ = 0.0;
    int amostrasQuadro_ = 0;
    std::array<double, kQuadrosAnteriores> energiasAnteriores_{};

    std::vector<double> janelada_;  // the window's samples, mean removed and weighted
    JanelaHann janela_;
    JanelaHann janelaMetade_;       // for the halves of a window
    std::vector<double> potencias_;
    std::vector<double> rascunho_;
    std::vector<int> candidatos_;
    std::vector<int> zumbidos_;  // peaks of this estimate taken for hum
    // Sample number (total_) at which steady hum of 50 and of 60 Hz was last
    // seen over a full window.
    static constexpr std::int64_t kNuncaVisto = INT64_MIN / 2;
    std::array<std::int64_t, 2> zumbidoVisto_{};
    std::array<std::unique_ptr<TransformadaReal>, 4> transformadas_;  // 2048 .. 16384 points
};
