#include "tuner/core/estimador_frequencia.h"

#include "tuner/core/espectro_janelado.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDoisPi = 2.0 * std::numbers::pi;

double razaoDb(double db) { return std::pow(10.0, db / 10.0); }  // power ratio

// In resolution bins: the least the median reaches either side of the target
// (a low string's band is narrower than its own lobe), how far the walk down
// a peak's lobe may go, and the ring beyond the lobe that is its surroundings.
constexpr double kMeiaFaixaMediana = 32.0;
constexpr double kLimiteLobo = 16.0;
constexpr double kAnel = 4.0;
// A Hann window's main lobe reaches 2 resolution bins either side; a steady
// line 4 or more bins away leaks less than -50 dB into a peak.
constexpr double kLoboHann = 2.0;
constexpr double kZumbidoDistante = 4.0;

// Mains hum: lines within a few cents of a multiple of 50 or 60 Hz (grids
// stray by a few hundredths of a hertz). Such a line reads as a string only
// when its level changes by kVariacaoCordaDb between the window's halves
// and the halves agree on its frequency.
constexpr double kRedes[] = {50.0, 60.0};
constexpr double kToleranciaRedeCents = 3.0;
constexpr double kVariacaoCordaDb = 1.0;
constexpr double kAcordoMetadesCents = 1.0;

// A string inside the main lobe of a mains harmonic (kLoboHann) merges with
// any hum there. It reads only while no hum of that mains is known: none
// seen steady in the band over a full window in the last kMemoriaZumbido
// seconds, and no steady line on the mains' first kHarmonicosProva
// harmonics away from the string.
constexpr int kHarmonicosProva = 4;
constexpr double kMemoriaZumbido = 10.0;

}  // namespace

EstimadorFrequencia::EstimadorFrequencia(double taxaAmostragem, double degrau)
    : taxa_(taxaAmostragem), degrau_(degrau), historia_(2 * kMaximoAmostras, 0.0) {
    janelada_.reserve(kMaximoAmostras);
    zumbidoVisto_.fill(kNuncaVisto);
}

EstimadorFrequencia::~EstimadorFrequencia() = default;

void EstimadorFrequencia::reiniciar() {
    std::fill(historia_.begin(), historia_.end(), 0.0);
    escrita_ = 0;
    total_ = 0;
    inicio_ = 0;
    somaQuadro_ = somaQuadradosQuadro_ = 0.0;
    amostrasQuadro_ = 0;
    energiasAnteriores_.fill(0.0);
    zumbidoVisto_.fill(kNuncaVisto);
}

void EstimadorFrequencia::acrescentar(const double* amostras, int quantidade) {
    // Every sample goes in twice, kMaximoAmostras apart, so that the newest
    // kMaximoAmostras always lie side by side, ending at escrita_ + kMaximoAmostras.
    for (int i = 0; i < quantidade; ++i) {
        historia_[escrita_] = historia_[escrita_ + kMaximoAmostras] = amostras[i];
        if (++escrita_ == kMaximoAmostras) escrita_ = 0;
    }
    for (int i = 0; i < quantidade;) {
        const int parte = std::min(quantidade - i, kQuadro - amostrasQuadro_);
        // Two partial sums of each: one would wait on each addition in turn.
        double soma[2] = {0.0, 0.0}, quadrados[2] = {0.0, 0.0};
        int j = i;
        for (; j + 2 <= i + parte; j += 2)
            for (int k = 0; k < 2; ++k) {
                soma[k] += amostras[j + k];
                quadrados[k] += amostras[j + k] * amostras[j + k];
            }
        if (j < i + parte) {
            soma[0] += amostras[j];
            quadrados[0] += amostras[j] * amostras[j];
        }
        somaQuadro_ += soma[0] + soma[1];
        somaQuadradosQuadro_ += quadrados[0] + quadrados[1];
        i += parte;
        total_ += parte;
        amostrasQuadro_ += parte;
        if (amostrasQuadro_ == kQuadro) fecharQuadro();
    }
}

void EstimadorFrequencia::fecharQuadro() {
    const double media = somaQuadro_ / kQuadro;
    const double energia = somaQuadradosQuadro_ / kQuadro - media * media;
    // A sine a quarter step high: below it nothing counts as a note.
    const double piso = kPisoInicioDegraus * degrau_;
    double referencia = 0.5 * piso * piso;
    for (double anterior : energiasAnteriores_) referencia = std::max(referencia, anterior);
    if (energia > razaoDb(kSaltoInicioDb) * referencia) inicio_ = total_ - kQuadro;

    std::rotate(energiasAnteriores_.begin(), energiasAnteriores_.begin() + 1, energiasAnteriores_.end());
    energiasAnteriores_.back() = energia;
    somaQuadro_ = somaQuadradosQuadro_ = 0.0;
    amostrasQuadro_ = 0;
}

const double* EstimadorFrequencia::recentes(int quantidade) const {
    return historia_.data() + escrita_ + kMaximoAmostras - quantidade;
}

TransformadaReal& EstimadorFrequencia::transformada(int tamanho) {
    std::size_t i = 0;
    for (int t = kMinimoAmostras; t < tamanho && i + 1 < transformadas_.size(); t *= 2) ++i;
    if (!transformadas_[i]) transformadas_[i] = std::make_unique<TransformadaReal>(tamanho);
    return *transformadas_[i];
}

EstimadorFrequencia::Metades EstimadorFrequencia::metadesEm(const double* amostras, int n, double omega) {
    const int metade = n / 2;
    rascunho_.resize(static_cast<std::size_t>(metade));
    Metades m;
    for (int i = 0; i < 2; ++i) {
        const double pesos = janelaMetade_.aplicar(amostras + i * (n - metade), metade, rascunho_.data());
        const PontoEspectral ponto = espectroEm(rascunho_.data(), metade, omega);
        m.limpas = m.limpas && ponto.segunda < 0.0;
        m.desvios[i] = ponto.segunda < 0.0 ? -ponto.primeira / ponto.segunda : 0.0;
        m.niveis[i] = ponto.potencia / (pesos * pesos);
    }
    return m;
}

bool EstimadorFrequencia::Metades::constante() const {
    return limpas && std::fabs(10.0 * std::log10(niveis[1] / niveis[0])) < kVariacaoCordaDb;
}

bool EstimadorFrequencia::ehZumbido(const double* amostras, double omega, int n) {
    const double hertz = omega * taxa_ / kDoisPi;
    for (std::size_t r = 0; r < std::size(kRedes); ++r) {
        const double harmonico = kRedes[r] * std::max(1.0, std::round(hertz / kRedes[r]));
        if (std::fabs(1200.0 * std::log2(hertz / harmonico)) > kToleranciaRedeCents) continue;
        // On a mains harmonic, a string shows itself by changing in level
        // from the older half of the window to the newer (it fades, or it
        // began inside the window) while both halves agree on its frequency;
        // a steady line, or one merged with another, is hum. Over a full
        // window any plucked string fades, so a steady line then is known hum.
        const Metades m = metadesEm(amostras, n, omega);
        const double acordo = omega * (std::exp2(kAcordoMetadesCents / 1200.0) - 1.0);
        const bool concordam = m.limpas && std::fabs(m.desvios[1] - m.desvios[0]) <= acordo;
        if (m.constante() && n >= kMaximoAmostras) zumbidoVisto_[r] = total_;
        if (m.constante() || !concordam) return true;
    }
    return false;
}

bool EstimadorFrequencia::pertoDeZumbido(const double* amostras, const TransformadaReal& fft, double hertz, int n) {
    const double resolucao = taxa_ / n;
    const double largura = taxa_ / fft.tamanho();
    const double porResolucao = double(fft.tamanho()) / n;
    const int r = static_cast<int>(std::ceil(porResolucao));
    const int meia = static_cast<int>(std::ceil(kMeiaFaixaMediana * porResolucao));
    for (std::size_t i = 0; i < std::size(kRedes); ++i) {
        const double harmonico = kRedes[i] * std::max(1.0, std::round(hertz / kRedes[i]));
        if (std::fabs(hertz - harmonico) >= kLoboHann * resolucao) continue;
        if (total_ - zumbidoVisto_[i] <= static_cast<std::int64_t>(kMemoriaZumbido * taxa_)) return true;
        // Hum shows on another harmonic as a line standing above the median
        // level around it, as a string's peak must, with a steady level.
        for (int h = 1; h <= kHarmonicosProva; ++h) {
            const double f = h * kRedes[i];
            if (std::fabs(f - hertz) < 2.0 * kLoboHann * resolucao) continue;  // the string's own lobe
            const int k = static_cast<int>(std::lround(f / largura));
            if (k - meia < 1 || k + meia > fft.tamanho() / 2) continue;
            const double pico = fft.potencia(k);
            if (!(pico >= fft.potencia(k - r) && pico >= fft.potencia(k + r))) continue;
            rascunho_.clear();
            for (int j = k - meia; j <= k + meia; ++j) rascunho_.push_back(fft.potencia(j));
            auto meio = rascunho_.begin() + std::ptrdiff_t(rascunho_.size() / 2);
            std::nth_element(rascunho_.begin(), meio, rascunho_.end());
            if (pico < razaoDb(kAcimaMedianaDb) * *meio) continue;
            if (metadesEm(amostras, n, kDoisPi * f / taxa_).constante()) return true;
        }
    }
    return false;
}

std::optional<LeituraPrecisa> EstimadorFrequencia::estimar(double alvo) {
    if (!(alvo > 0.0)) return std::nullopt;
    const int n = static_cast<int>(std::min<std::int64_t>(total_ - inicio_, kMaximoAmostras));
    if (n < kMinimoAmostras) return std::nullopt;

    int tamanho = kMinimoAmostras;
    while (tamanho < n) tamanho *= 2;
    janelada_.resize(static_cast<std::size_t>(n));
    const double somaPesos = janela_.aplicar(recentes(n), n, janelada_.data());
    const double* janela = janelada_.data();
    TransformadaReal& fft = transformada(tamanho);
    std::copy(janelada_.begin(), janelada_.end(), fft.entrada());
    std::fill(fft.entrada() + n, fft.entrada() + tamanho, 0.0);
    fft.executar();

    // Grid bins are taxa / tamanho apart; a resolution bin (taxa / n) spans
    // porResolucao of them.
    const double largura = taxa_ / tamanho;
    const double porResolucao = double(tamanho) / n;
    const int ultimo = tamanho / 2;
    const double fMinimo = alvo * std::exp2(-kFaixaCents / 1200.0);
    const double fMaximo = alvo * std::exp2(kFaixaCents / 1200.0);
    const int bandaMin = std::max(1, static_cast<int>(std::ceil(fMinimo / largura)));
    const int bandaMax = std::min(ultimo - 1, static_cast<int>(std::floor(fMaximo / largura)));
    if (bandaMin > bandaMax) return std::nullopt;

    const double centro = alvo / largura;
    const double meia = std::max(0.5 * (bandaMax - bandaMin), kMeiaFaixaMediana * porResolucao);
    const int medianaMin = std::max(1, static_cast<int>(std::floor(centro - meia)));
    const int medianaMax = std::min(ultimo - 1, static_cast<int>(std::ceil(centro + meia)));
    const int limiteLobo = static_cast<int>(std::ceil(kLimiteLobo * porResolucao));
    const int anel = static_cast<int>(std::ceil(kAnel * porResolucao));
    const int base = std::max(0, std::min(medianaMin, bandaMin - limiteLobo - anel - 1));
    const int topo = std::min(ultimo, std::max(medianaMax, bandaMax + limiteLobo + anel + 1));
    potencias_.resize(static_cast<std::size_t>(topo - base + 1));
    for (int k = base; k <= topo; ++k) potencias_[std::size_t(k - base)] = fft.potencia(k);
    auto P = [&](int k) { return potencias_[std::size_t(k - base)]; };

    rascunho_.assign(potencias_.begin() + (medianaMin - base), potencias_.begin() + (medianaMax - base + 1));
    auto meio = rascunho_.begin() + std::ptrdiff_t(rascunho_.size() / 2);
    std::nth_element(rascunho_.begin(), meio, rascunho_.end());
    const double mediana = *meio;

    // Local maxima of the band, strongest first.
    std::vector<int>& picos = candidatos_;
    picos.clear();
    for (int k = bandaMin; k <= bandaMax; ++k)
        if (P(k) > P(k - 1) && P(k) >= P(k + 1)) picos.push_back(k);
    std::sort(picos.begin(), picos.end(), [&](int a, int b) { return P(a) > P(b); });

    std::vector<int>& zumbidos = zumbidos_;
    zumbidos.clear();
    for (const int k : picos) {
        // Start from a parabola through the log levels, then Newton on |X|^2.
        double d = 0.0;
        if (P(k - 1) > 0.0 && P(k + 1) > 0.0) {
            const double l0 = std::log(P(k - 1)), l1 = std::log(P(k)), l2 = std::log(P(k + 1));
            const double curva = l0 - 2.0 * l1 + l2;
            if (curva < 0.0) d = std::clamp(0.5 * (l0 - l2) / curva, -0.5, 0.5);
        }
        double omega = kDoisPi * (k + d) / tamanho;
        // Hum is told from a string before the refinement, which it would not need.
        if (ehZumbido(recentes(n), omega, n)) {
            zumbidos.push_back(k);
            continue;
        }
        PontoEspectral e;
        if (!refinarPico(janela, n, omega, e)) return std::nullopt;
        const double hertz = omega * taxa_ / kDoisPi;
        if (hertz < fMinimo || hertz > fMaximo) continue;
        if (pertoDeZumbido(recentes(n), fft, hertz, n)) return std::nullopt;

        // The spread the noise around the band gives the reading: the median
        // bin of a noise periodogram lies at ln 2 of its mean level.
        const double desvio = janela_.desvioPico(e, mediana / std::numbers::ln2) / omega;
        if (1200.0 / std::numbers::ln2 * desvio > kDesvioMaximoCents) return std::nullopt;

        const double amplitude = 2.0 * std::sqrt(e.potencia) / somaPesos;
        if (amplitude < kAmplitudeMinimaDegraus * degrau_) return std::nullopt;
        if (e.potencia < razaoDb(kAcimaMedianaDb) * mediana) return std::nullopt;

        // Walk down the peak's own lobe on each side; the ring just beyond
        // is what the peak must stand above. A hum line far enough away to
        // leak almost nothing into this peak is left out of the ring.
        auto deZumbido = [&](int i) {
            for (const int z : zumbidos)
                if (std::abs(z - k) >= kZumbidoDistante * porResolucao && std::abs(i - z) <= kLoboHann * porResolucao)
                    return true;
            return false;
        };
        double vizinhanca = 0.0;
        for (const int lado : {-1, 1}) {
            int j = k;
            while (std::abs(j - k) < limiteLobo && j + lado > base && j + lado < topo && P(j + lado) < P(j)) j += lado;
            for (int r = 1; r <= anel; ++r) {
                const int i = j + lado * r;
                if (i < base || i > topo) break;
                if (!deZumbido(i)) vizinhanca = std::max(vizinhanca, P(i));
            }
        }
        if (e.potencia < razaoDb(kAcimaVizinhancaDb) * vizinhanca) return std::nullopt;

        return LeituraPrecisa{hertz, 1200.0 * std::log2(hertz / alvo)};
    }
    return std::nullopt;
}
