#pragma once
// Sound made up in the tests of the precise reading and of telling strings
// apart, in the recorder's units (one 8-bit step is 64), rounded to 8-bit
// steps as captured.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace som_sintetico {

constexpr double kTaxa = 11025.0;
constexpr double kDegrau = 64.0;
constexpr int kBloco = 4069;

inline double hzDaNota(int nota) { return 440.0 * std::exp2((nota - 69) / 12.0); }
inline double cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

// Sound built up part by part, then rounded to 8-bit steps as captured.
struct Som {
    std::vector<double> x;
    std::mt19937 gerador{11};

    explicit Som(double segundos) : x(static_cast<std::size_t>(segundos * kTaxa), 0.0) {}

    // A partial from `inicio` s on, `degraus` high at its start, fading
    // `dbPorSegundo`, with a weaker octave above it.
    Som& corda(double hz, double inicio, double degraus, double dbPorSegundo = 6.0) {
        const std::size_t de = static_cast<std::size_t>(inicio * kTaxa);
        for (std::size_t j = de; j < x.size(); ++j) {
            const double t = double(j - de) / kTaxa;
            const double a = degraus * kDegrau * std::pow(10.0, -dbPorSegundo * t / 20.0);
            x[j] += a * (std::sin(2 * std::numbers::pi * hz * t) + 0.5 * std::sin(4 * std::numbers::pi * hz * t + 1.0));
        }
        return *this;
    }
    // A stiff string's first `parciais` partials (B = 1e-4), the n-th 1/n
    // as high as the first, each fading faster than the one below; the first
    // `primeiroDb` down besides.
    Som& serie(double hz, double inicio, double degraus, int parciais, double primeiroDb = 0.0) {
        const std::size_t de = static_cast<std::size_t>(inicio * kTaxa);
        for (std::size_t j = de; j < x.size(); ++j) {
            const double t = double(j - de) / kTaxa;
            for (int n = 1; n <= parciais; ++n) {
                const double fn = n * hz * std::sqrt(1.0 + 1e-4 * n * n);
                if (fn > 0.45 * kTaxa) break;
                const double a = degraus * kDegrau / n * (n == 1 ? std::pow(10.0, -primeiroDb / 20.0) : 1.0);
                x[j] += a * std::exp(-t * (0.3 + 0.1 * n)) * std::sin(2 * std::numbers::pi * fn * t + n);
            }
        }
        return *this;
    }
    // A steady line, as hum is.
    Som& linha(double hz, double degraus) {
        for (std::size_t j = 0; j < x.size(); ++j)
            x[j] += degraus * kDegrau * std::sin(2 * std::numbers::pi * hz * double(j) / kTaxa + 0.3);
        return *this;
    }
    Som& ruido(double degraus) {
        std::normal_distribution<double> n(0.0, degraus * kDegrau);
        for (double& v : x) v += n(gerador);
        return *this;
    }
    std::vector<double> capturado() const {
        std::vector<double> r(x.size());
        for (std::size_t j = 0; j < x.size(); ++j)
            r[j] = kDegrau * std::clamp(std::round(x[j] / kDegrau), -128.0, 127.0);
        return r;
    }
};

}  // namespace som_sintetico
