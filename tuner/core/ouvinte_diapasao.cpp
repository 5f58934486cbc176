/*
 * Each block enters through acrescentar, which caps input at the listening limit, keeps the newest
 * kAmostrasLinha samples and calls ouvirBloco. ouvirBloco takes a coarse line from linhaMaisForte,
 * refines it with the estimator and extends or restarts the run of steady readings. concluir
 * stores resultado_, after which every acrescentar returns early. Any block without a reading
 * clears the run, so the steady span must be unbroken.
 */
#include "tuner/core/ouvinte_diapasao.h"

#include "tunings/nota.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFolga = 1.03;  // around E2 and E6: a note a little off still counts
constexpr double kAcimaMediana = 100.0;  // 20 dB: a line stands this far above the range's median

double cents(double a, double b) { return 1200.0 * std::log2(a / b); }

}  // namespace

OuvinteDiapasao::OuvinteDiapasao(double taxaAmostragem, double degrau, Diapasao atual)
    : taxa_(taxaAmostragem),
      atual_(atual),
      limite_(static_cast<std::int64_t>(std::llround(kSegundos * taxaAmostragem))),
      estimador_(taxaAmostragem, degrau) {}

double OuvinteDiapasao::progresso() const {
    if (terminado()) return 1.0;
    return std::min(1.0, static_cast<double>(total_) / static_cast<double>(limite_));
}

void OuvinteDiapasao::acrescentar(const double* amostras, int quantidade) {
    if (terminado() || quantidade <= 0) return;
    // Only what falls inside the first kSegundos is heard.
    const int usadas = static_cast<int>(std::min<std::int64_t>(quantidade, limite_ - total_));
    estimador_.acrescentar(amostras, usadas);
    recentes_.insert(recentes_.end(), amostras, amostras + usadas);
    if (recentes_.size() > static_cast<std::size_t>(kAmostrasLinha))
        recentes_.erase(recentes_.begin(), recentes_.end() - kAmostrasLinha);
    total_ += usadas;
    ouvirBloco();
    // A block that reaches the limit without a steady note concludes with the default semNota
    // outcome.
    if (!terminado() && total_ >= limite_) concluir(std::nullopt);
}

std::optional<double> OuvinteDiapasao::linhaMaisForte() {
    // The newest samples only, so that a note that has stopped is not found
    // in what is left of it in a longer window.
    const int n = std::min(static_cast<int>(recentes_.size()), kAmostrasLinha);
    if (n < EstimadorFrequencia::kMinimoAmostras) return std::nullopt;
    double* entrada = transformada_.entrada();
    janela_.aplicar(recentes_.data() + recentes_.size() - n, n, entrada);
    // Zero padding to 8192 halves the bin width the 4096 samples alone would give.
    std::fill(entrada + n, entrada + kTamanhoLinha, 0.0);
    transformada_.executar();
    const double largura = taxa_ / kTamanhoLinha;
    // E.g. at 11025 Hz the width is about 1.346 Hz: 82.4 / 1.03 = 80.0 Hz gives bin 59, and 1318.5
    // * 1.03 = 1358.1 Hz gives bin 1010; starting at 1 or more skips the DC bin.
    const int de = std::max(1, static_cast<int>(std::floor(nota::frequencia(kNotaMinima) / kFolga / largura)));
    const int ate =
        std::min(kTamanhoLinha / 2, static_cast<int>(std::ceil(nota::frequencia(kNotaMaxima) * kFolga / largura)));
    potencias_.clear();
    int melhor = de;
    for (int k = de; k <= ate; ++k) {
        potencias_.push_back(transformada_.potencia(k));
        // Strictly greater, so a tie keeps the lowest bin.
        if (potencias_.back() > potencias_[std::size_t(melhor - de)]) melhor = k;
    }
    // Read before nth_element reorders potencias_.
    const double pico = potencias_[std::size_t(melhor - de)];
    auto meio = potencias_.begin() + std::ptrdiff_t(potencias_.size() / 2);
    // For an even count this is the upper of the two middle powers.
    std::nth_element(potencias_.begin(), meio, potencias_.end());
    // A line, not the loudest wisp of noise.
    if (!(pico > kAcimaMediana * *meio)) return std::nullopt;
    // A bin centre, accurate only to one bin; the estimator refines it.
    return melhor * largura;
}

void OuvinteDiapasao::ouvirBloco() {
    // Time at the end of this block, counted from the first sample heard.
    const double agora = static_cast<double>(total_) / taxa_;
    std::optional<LeituraPrecisa> leitura;
    if (const std::optional<double> linha = linhaMaisForte()) leitura = estimador_.estimar(*linha);
    if (!leitura) {
        seguidas_.clear();
        return;
    }
    seguidas_.push_back({agora, leitura->hertz});
    // Keep the longest run, ending now, whose readings all lie within 1 cent
    // of each other.
    auto inicio = seguidas_.end() - 1;
    double menor = inicio->hertz, maior = inicio->hertz;
    while (inicio != seguidas_.begin()) {
        const double h = (inicio - 1)->hertz;
        if (cents(std::max(maior, h), std::min(menor, h)) > kFirmeCents) break;
        --inicio;
        menor = std::min(menor, h);
        maior = std::max(maior, h);
    }
    seguidas_.erase(seguidas_.begin(), inicio);
    // The 1e-9 allows a span of exactly one second despite rounding in the block times.
    if (seguidas_.back().segundos - seguidas_.front().segundos < kFirmeSegundos - 1e-9) return;

    std::vector<double> hertz;
    for (const Leitura& l : seguidas_) hertz.push_back(l.hertz);
    std::sort(hertz.begin(), hertz.end());
    const std::size_t meio = hertz.size() / 2;
    // Median of the run: the mean of the two middle readings for an even count.
    concluir(hertz.size() % 2 ? hertz[meio] : (hertz[meio - 1] + hertz[meio]) / 2.0);
}

void OuvinteDiapasao::concluir(std::optional<double> hertz) {
    ResultadoDiapasao r;
    if (hertz) {
        r.hertz = *hertz;
        // E.g. 330 Hz at 440: -4.98 semitones rounds to note 64, a4 = 330 * 2^(5/12) ≈ 440.5,
        // shown as 440.5.
        const double semitons = 12.0 * std::log2(*hertz / atual_.hertz());
        r.nota = static_cast<std::int32_t>(std::lround(69.0 + semitons));
        const double a4 = *hertz * std::pow(2.0, (69.0 - r.nota) / 12.0);
        r.hertzDiapasao = std::round(a4 * 10.0) / 10.0;
        // Built from the unrounded a4; an empty result gives foraDaFaixa.
        r.diapasao = Diapasao::deHertz(a4);
        r.tipo = r.diapasao ? ResultadoDiapasao::Tipo::encontrado : ResultadoDiapasao::Tipo::foraDaFaixa;
    }
    // With no frequency, r stays semNota with all values zero.
    resultado_ = r;
}
