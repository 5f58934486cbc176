#pragma once
// The exact spectrum of a Hann-windowed stretch of samples near one
// frequency, and the refinement of a peak on it: the numerical core of the
// precise reading (EstimadorFrequencia).
//
// Frequencies are in radians per sample. X(w) = sum over j of y[j] e^(-i w m),
// m = j - (n - 1) / 2, so only its phase depends on where the stretch lies.

#include <vector>

// |X(w)|^2 and its first two derivatives in w, and |X'(w)|^2.
struct PontoEspectral {
    double potencia = 0.0;
    double primeira = 0.0;
    double segunda = 0.0;
    double inclinacao = 0.0;
};

// The symmetric Hann window 0.5 - 0.5 cos(2 pi (j + 1) / (n + 1)), j = 0..n-1
// (no zero weights), kept for the last length it was asked for.
class JanelaHann {
public:
    // Puts x[0..n-1], its Hann-weighted mean removed, under the window into
    // y[0..n-1] and answers the sum of the weights (n >= 1). Without the mean,
    // a microphone's offset leaks nothing into low strings.
    double aplicar(const double* x, int n, double* y);

    // Standard deviation (radians per sample) that white noise gives a peak
    // refined on the last stretch put under the window: `pico` the spectrum
    // at the peak, `ruido` the noise's mean level per bin of |X|^2. From one
    // Newton step: the noise moves P' = 2 Re(X' conj X) with a variance of
    // 2 ruido (|X'|^2 + |X|^2 S), S = sum (m w)^2 / sum w^2, and the step
    // divides that by the curvature P''.
    double desvioPico(const PontoEspectral& pico, double ruido) const;

private:
    int n_ = 0;
    std::vector<double> pesos_;
    double soma_ = 0.0;
    double espalhamento_ = 0.0;  // S above
};

// X(w), X'(w) and X''(w) of y[0..n-1] combined into |X|^2 and its derivatives.
// One pass over y; the phase runs by rotation, set exactly every 1024 samples.
PontoEspectral espectroEm(const double* y, int n, double omega);

// Newton steps on |X(w)|^2 from `omega` towards the peak. True when a step
// fell below 0.02 of a resolution bin (2 pi / n), the spectrum curving down
// all the way and the peak not leaving the resolution bin the search began
// in; `omega` is then the peak to ~2e-4 of a bin (far closer on a lone
// partial), and `ponto` the spectrum at the last point evaluated, within that
// last step of it. Started within ~0.02 bins, as a parabola through three
// log levels of the transform starts it, one pass over y is the usual cost.
bool refinarPico(const double* y, int n, double& omega, PontoEspectral& ponto);
