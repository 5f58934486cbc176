#include "tuner/core/espectro_janelado.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kDoisPi = 2.0 * std::numbers::pi;
constexpr int kTrechoFasor = 1024;   // samples between exact settings of a rotating phase
constexpr int kPassosNewton = 8;
constexpr double kPassoConvergido = 0.02;  // resolution bins

// Two doubles in one SSE2 register (a GCC and Clang vector extension): the
// pass below is bound by arithmetic, and the compiler may not reorder the
// sums of a plain loop into vector form by itself.
using Par = double __attribute__((vector_size(16)));

double soma(Par v) { return v[0] + v[1]; }

}  // namespace

double JanelaHann::aplicar(const double* x, int n, double* y) {
    if (n != n_) {
        pesos_.assign(static_cast<std::size_t>(n), 0.0);
        // Symmetric: the second half mirrors the first. The cosine runs by
        // rotation, set exactly every kTrechoFasor weights.
        const double passo = kDoisPi / (n + 1);
        const double c = std::cos(passo), s = std::sin(passo);
        const int metade = (n + 1) / 2;
        for (int trecho = 0; trecho < metade; trecho += kTrechoFasor) {
            const int fim = std::min(metade, trecho + kTrechoFasor);
            double cr = std::cos(passo * (trecho + 1)), ci = std::sin(passo * (trecho + 1));
            for (int j = trecho; j < fim; ++j) {
                pesos_[std::size_t(j)] = pesos_[std::size_t(n - 1 - j)] = 0.5 - 0.5 * cr;
                const double novo = cr * c - ci * s;
                ci = ci * c + cr * s;
                cr = novo;
            }
        }
        soma_ = 0.0;
        double quadrados = 0.0, momentos = 0.0;
        for (int j = 0; j < n; ++j) {
            const double w = pesos_[std::size_t(j)], m = j - 0.5 * (n - 1);
            soma_ += w;
            quadrados += w * w;
            momentos += m * m * w * w;
        }
        espalhamento_ = momentos / quadrados;
        n_ = n;
    }
    const double* w = pesos_.data();
    // Four partial sums: one would wait on each addition in turn.
    double ponderada[4] = {0.0, 0.0, 0.0, 0.0};
    int j = 0;
    for (; j + 4 <= n; j += 4)
        for (int k = 0; k < 4; ++k) ponderada[k] += w[j + k] * x[j + k];
    for (; j < n; ++j) ponderada[0] += w[j] * x[j];
    const double media = (ponderada[0] + ponderada[1] + ponderada[2] + ponderada[3]) / soma_;
    for (j = 0; j < n; ++j) y[j] = w[j] * (x[j] - media);
    return soma_;
}

double JanelaHann::desvioPico(const PontoEspectral& pico, double ruido) const {
    return std::sqrt(2.0 * ruido * (pico.inclinacao + pico.potencia * espalhamento_)) / std::fabs(pico.segunda);
}

PontoEspectral espectroEm(const double* y, int n, double omega) {
    const double centro = 0.5 * (n - 1);
    // Samples two at a time: lane 0 the even ones, lane 1 the odd ones, each
    // lane's phase e^(-i w m) turned by 2w per step. Alongside X the sums of
    // m y e^(-i w m) and m^2 y e^(-i w m) give X' = -i S1 and X'' = -S2.
    const Par c2 = {std::cos(2 * omega), std::cos(2 * omega)};
    const Par s2 = {std::sin(2 * omega), std::sin(2 * omega)};
    Par r0 = {}, i0 = {}, r1 = {}, i1 = {}, r2 = {}, i2 = {};
    const int pares = n / 2;
    for (int trecho = 0; trecho < pares; trecho += kTrechoFasor / 2) {
        const int fim = std::min(pares, trecho + kTrechoFasor / 2);
        const double m0 = 2 * trecho - centro;
        Par m = {m0, m0 + 1};
        Par pr = {std::cos(omega * m0), std::cos(omega * (m0 + 1))};
        Par pi = {-std::sin(omega * m0), -std::sin(omega * (m0 + 1))};
        for (int k = trecho; k < fim; ++k) {
            Par v;
            std::memcpy(&v, y + 2 * k, sizeof v);
            const Par tr = v * pr, ti = v * pi;
            r0 += tr;
            i0 += ti;
            const Par mtr = m * tr, mti = m * ti;
            r1 += mtr;
            i1 += mti;
            r2 += m * mtr;
            i2 += m * mti;
            const Par novo = pr * c2 + pi * s2;
            pi = pi * c2 - pr * s2;
            pr = novo;
            m += 2.0;
        }
    }
    double R0 = soma(r0), I0 = soma(i0), R1 = soma(r1), I1 = soma(i1), R2 = soma(r2), I2 = soma(i2);
    if (n % 2) {
        const double m = (n - 1) - centro;
        const double tr = y[n - 1] * std::cos(omega * m), ti = -y[n - 1] * std::sin(omega * m);
        R0 += tr;
        I0 += ti;
        R1 += m * tr;
        I1 += m * ti;
        R2 += m * m * tr;
        I2 += m * m * ti;
    }
    // P = |X|^2, P' = 2 Re(X' conj X), P'' = 2 (|X'|^2 + Re(X'' conj X)).
    PontoEspectral p;
    p.potencia = R0 * R0 + I0 * I0;
    p.primeira = 2.0 * (I1 * R0 - R1 * I0);
    p.inclinacao = R1 * R1 + I1 * I1;
    p.segunda = 2.0 * (p.inclinacao - (R2 * R0 + I2 * I0));
    return p;
}

bool refinarPico(const double* y, int n, double& omega, PontoEspectral& ponto) {
    const double resolucao = kDoisPi / n;
    const double inicio = omega;
    for (int passo = 0; passo < kPassosNewton; ++passo) {
        ponto = espectroEm(y, n, omega);
        if (!(ponto.segunda < 0.0)) return false;
        const double delta = -ponto.primeira / ponto.segunda;
        omega += delta;
        if (std::fabs(omega - inicio) > resolucao) return false;
        // Newton's error squares at each step (cubes, on a symmetric peak such
        // as a lone partial's): after a step this small what is left is under
        // ~2e-4 of a bin, and the step taken counts.
        if (std::fabs(delta) <= kPassoConvergido * resolucao) return true;
    }
    return false;
}
