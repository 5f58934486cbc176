#pragma once
// The partial series of a plucked string: partial n sounds at
//
//     f_n = n f0 sqrt(1 + B n^2)
//
// where B, the string's stiffness, makes the upper partials run sharp (about
// 1e-5 to 1e-3 on guitars and basses). Fitting f0 and B to every partial
// found reads the string's fundamental f_1 from all of them: a string whose
// own first partial is weak (a laptop microphone loses the low strings'
// fundamentals) still reads, and no single partial decides. Ignoring B is
// what makes plain harmonic fits worse than the fundamental alone.
//
// No widgets: the precise reading, the automatic string and the strum all
// read with this model.

#include <optional>
#include <vector>

namespace serie_parciais {

// One partial as measured.
struct Parcial {
    int numero = 0;         // n >= 1
    double hertz = 0.0;     // its frequency, Hz (> 0)
    double desvioHz = 0.0;  // the noise's standard deviation of that frequency, Hz (> 0)
};

struct Ajuste {
    double f0 = 0.0;            // the series' f0, Hz
    double rigidez = 0.0;       // B
    double fundamental = 0.0;   // f_1 = f0 sqrt(1 + B), Hz: what a tuner reads
    double incertezaHz = 0.0;   // standard uncertainty of f_1: the noise's, or the
                                // partials' disagreement when that is larger
    int usados = 0;             // partials that still count after outliers are weighted out
};

// Partial n of the series (f0 in Hz, B >= -1/n^2), Hz.
double frequencia(double f0, double rigidez, int n);

// Weighted least squares of (f_n / n)^2 = f0^2 + f0^2 B n^2 over the
// partials (linear in f0^2 and f0^2 B), with a weak prior holding B near 0
// (so one partial, or two, still give a fit), each partial weighted by the
// inverse of its variance plus a floor for how far real strings stray from
// the law (kDesvioModeloCents n^2), and partials more than a few deviations off
// weighted out, refitting until the weights settle. Nothing when no
// partial is given or the fit is degenerate.
std::optional<Ajuste> ajustar(const std::vector<Parcial>& parciais);

// The fit's prediction of partial n and its standard deviation, Hz: where to
// look for the next partial up the series.
struct Previsao {
    double hertz = 0.0;
    double desvioHz = 0.0;
};

// As ajustar, but also predicting partial `proximo` (>= 1).
std::optional<Ajuste> ajustar(const std::vector<Parcial>& parciais, int proximo, Previsao& previsao);

// How far a real string's first partial may stray from the law, cents; the
// n-th may stray n^2 times as far. The floor under each partial's deviation
// when it is weighted.
inline constexpr double kDesvioModeloCents = 0.05;
// B of the stiffest string read; the fit keeps B within 0 and this.
inline constexpr double kRigidezMaxima = 2e-3;
// The prior's spread of B.
inline constexpr double kDesvioRigidez = 1e-3;

}  // namespace serie_parciais
