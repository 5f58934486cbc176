#include "tuner/core/serie_parciais.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace serie_parciais {
namespace {

// Beyond this many deviations a partial counts for less and less (it is
// another string's, a distortion product, or the law does not hold for it).
constexpr double kLimiteResiduo = 3.0;
constexpr int kIteracoes = 8;

struct Matriz2 {
    double a = 0.0, b = 0.0, d = 0.0;  // symmetric [[a, b], [b, d]]

    double forma(double x0, double x1) const { return a * x0 * x0 + 2.0 * b * x0 * x1 + d * x1 * x1; }
};

// The inverse of a symmetric 2x2 matrix; false when it is (nearly) singular.
bool inverter(const Matriz2& m, Matriz2& inversa) {
    const double det = m.a * m.d - m.b * m.b;
    if (!(std::fabs(det) > 1e-14 * std::fabs(m.a * m.d)) || !std::isfinite(det)) return false;
    inversa = {m.d / det, -m.b / det, m.a / det};
    return true;
}

}  // namespace

double frequencia(double f0, double rigidez, int n) { return n * f0 * std::sqrt(1.0 + rigidez * n * n); }

std::optional<Ajuste> ajustar(const std::vector<Parcial>& parciais) {
    Previsao p;
    return ajustar(parciais, 1, p);
}

std::optional<Ajuste> ajustar(const std::vector<Parcial>& parciais, int proximo, Previsao& previsao) {
    const std::size_t m = parciais.size();
    if (m == 0) return std::nullopt;
    const double modelo = std::numbers::ln2 / 1200.0 * kDesvioModeloCents;  // relative

    // Observations y = (f / n)^2 against x = (1, n^2): y = a + c n^2 with
    // a = f0^2 and c = f0^2 B. A deviation of f moves y by 2 f / n^2 times it.
    struct Linha {
        double x1, y, sigmaRuido, sigma, robusto;
    };
    std::vector<Linha> linhas;
    linhas.reserve(m);
    double escala = 0.0;  // f0^2 as the lowest partial suggests, for the prior
    int menor = 0;
    for (const Parcial& p : parciais) {
        if (!(p.numero >= 1 && p.hertz > 0.0 && p.desvioHz > 0.0)) return std::nullopt;
        const double n2 = double(p.numero) * p.numero;
        const double derivada = 2.0 * p.hertz / n2;
        // Real strings stray from the law more the higher the partial: the
        // floor grows with n^2, so the upper partials carry the reading only
        // where the lower ones are weak.
        const double desvio = std::hypot(p.desvioHz, modelo * p.hertz * n2);
        linhas.push_back({n2, p.hertz * p.hertz / n2, derivada * p.desvioHz, derivada * desvio, 1.0});
        if (menor == 0 || p.numero < menor) {
            menor = p.numero;
            escala = p.hertz * p.hertz / n2;
        }
    }
    const double sigmaPrior = escala * kDesvioRigidez;  // of c, around 0
    const double pesoPrior = 1.0 / (sigmaPrior * sigmaPrior);

    Matriz2 inversa;
    double a = 0.0, c = 0.0;
    for (int iteracao = 0; iteracao < kIteracoes; ++iteracao) {
        Matriz2 normal{0.0, 0.0, pesoPrior};
        double v0 = 0.0, v1 = 0.0;
        for (const Linha& l : linhas) {
            const double w = l.robusto / (l.sigma * l.sigma);
            normal.a += w;
            normal.b += w * l.x1;
            normal.d += w * l.x1 * l.x1;
            v0 += w * l.y;
            v1 += w * l.x1 * l.y;
        }
        if (!inverter(normal, inversa)) return std::nullopt;
        a = inversa.a * v0 + inversa.b * v1;
        c = inversa.b * v0 + inversa.d * v1;
        // A stiff string's partials never run flat, nor sharper than the
        // stiffest string's: outside that, B is held at the bound and f0
        // alone fitted.
        const double limite = c < 0.0 ? 0.0 : c > kRigidezMaxima * a ? kRigidezMaxima : -1.0;
        if (limite >= 0.0) {
            const double divisor = normal.a + 2.0 * limite * normal.b + limite * limite * normal.d;
            a = (v0 + limite * v1) / divisor;
            c = limite * a;
            inversa = {1.0 / divisor, limite / divisor, limite * limite / divisor};
        }
        bool mudou = false;
        for (Linha& l : linhas) {
            const double r = std::fabs(l.y - (a + c * l.x1)) / l.sigma;
            const double robusto = r <= kLimiteResiduo ? 1.0 : (kLimiteResiduo / r) * (kLimiteResiduo / r);
            if (std::fabs(robusto - l.robusto) > 1e-3) mudou = true;
            l.robusto = robusto;
        }
        if (!mudou) break;
    }
    if (!(a > 0.0) || !(a + c > 0.0)) return std::nullopt;

    // The fundamental's square is (1, 1) . (a, c); the estimate is linear in
    // the observations, so the noise's share of its variance is the sum of
    // each observation's (and the prior's) weighted influence squared.
    double ruido = 0.0, quadrados = 0.0;
    int contados = 0;
    const double g0 = inversa.a + inversa.b, g1 = inversa.b + inversa.d;  // (1, 1) M^-1
    for (const Linha& l : linhas) {
        const double w = l.robusto / (l.sigma * l.sigma);
        const double influencia = (g0 + g1 * l.x1) * w;
        ruido += influencia * influencia * l.sigmaRuido * l.sigmaRuido;
        const double residuo = l.y - (a + c * l.x1);
        quadrados += w * residuo * residuo;
        if (l.robusto > 0.5) ++contados;
    }
    if (contados == 0) return std::nullopt;  // no partial agrees with any other
    const double influenciaPrior = g1 * pesoPrior;
    ruido += influenciaPrior * influenciaPrior * sigmaPrior * sigmaPrior;
    // The partials' disagreement: their scatter about the fit beyond what
    // their deviations explain. The prior on B counts as one more
    // observation, so two partials that would need an unlikely B disagree.
    quadrados += pesoPrior * c * c;  // the prior holds c at 0
    const double espalhamento = contados >= 2 ? quadrados / (contados - 1) : 0.0;
    // The floors count as real uncertainty: a reading carried by the upper
    // partials is only as sure as the law holds for them.
    const double variancia = std::max(ruido, std::max(1.0, espalhamento) * inversa.forma(1.0, 1.0));

    Ajuste ajuste;
    ajuste.f0 = std::sqrt(a);
    ajuste.rigidez = c / a;
    ajuste.fundamental = std::sqrt(a + c);
    ajuste.incertezaHz = std::sqrt(variancia) / (2.0 * ajuste.fundamental);
    ajuste.usados = contados;

    const double k2 = double(proximo) * proximo;
    const double quadrado = k2 * (a + c * k2);
    previsao.hertz = quadrado > 0.0 ? std::sqrt(quadrado) : 0.0;
    const double varianciaPrevista = k2 * k2 * inversa.forma(1.0, k2) * std::max(1.0, espalhamento);
    previsao.desvioHz = previsao.hertz > 0.0 ? std::sqrt(varianciaPrevista) / (2.0 * previsao.hertz) : 0.0;
    return ajuste;
}

}  // namespace serie_parciais
