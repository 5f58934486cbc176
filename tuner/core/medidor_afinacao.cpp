/*
 * Each tick moves a needle panel toward the distance between a measured frequency and the selected
 * string's target, or a free target when one is set. The frequency comes from a precise source
 * when it gives a finite positive value, else from the strongest spectrum bin inside the target's
 * range; only that bin reading is corrected by the target's distance to its nearest bin. Targets
 * and those corrections are rebuilt whenever the tuning, concert pitch or spectrum size changes.
 * The tick also times how long the needle stays centred, and turns the panel's double buffering
 * off after too many slow ticks in a row.
 */
#include "tuner/core/medidor_afinacao.h"

#include "platform/clock/clock.h"
#include "tunings/afinacao.h"

#include <cmath>
#include <cstdint>

namespace {

// Times of day carry a rounding of about 1e-16 of a day; a hold of exactly
// 1.2 s must read as "not more than 1.2 s" however the sum was rounded.
constexpr double kFolgaArredondamento = 1e-12;

}  // namespace

MedidorAfinacao::MedidorAfinacao(const Espectro& espectro, PainelPonteiro& painel, platform::clock::Clock& relogio)
    : espectro_(espectro), painel_(painel), relogio_(relogio) {}

void MedidorAfinacao::definirAssistenteAtivo(std::function<bool()> assistenteAtivo) {
    assistenteAtivo_ = std::move(assistenteAtivo);
}

void MedidorAfinacao::definirFrequenciaPrecisa(std::function<std::optional<double>()> fonte) {
    frequenciaPrecisa_ = std::move(fonte);
}

void MedidorAfinacao::definirAfinacao(const Afinacao* afinacao) {
    afinacao_ = afinacao;
    // Targets follow the tuning at the current pitch, so the corrections must be rebuilt right
    // after; without a tuning they are emptied.
    alvos_ = afinacao_ ? AlvosAfinacao(*afinacao_, diapasao_) : AlvosAfinacao();
    calcularCorrecoes();
}

void MedidorAfinacao::definirDiapasao(Diapasao diapasao) {
    diapasao_ = diapasao;
    // Applying the same tuning again rebuilds its targets and corrections at the new pitch.
    definirAfinacao(afinacao_);
}

std::optional<double> MedidorAfinacao::alvo(int corda) const {
    if (!afinacao_ || corda < 0 || corda >= alvos_.quantidade()) return std::nullopt;
    return alvos_.frequencia(corda);
}

std::optional<double> MedidorAfinacao::centsDaNota(int corda) const {
    if (!afinacao_ || corda < 0 || corda >= alvos_.quantidade()) return std::nullopt;
    return alvos_.centsDaNota(corda);
}

double MedidorAfinacao::larguraBin() const {
    const int n = espectro_.tamanho();
    // For example, 44100 Hz over 8192 points gives about 5.38 Hz per bin.
    return n >= 2 ? espectro_.taxaAmostragem() / n : 0.0;
}

bool MedidorAfinacao::cordaValida() const {
    return afinacao_ && cordaSelecionada_ >= 0 && cordaSelecionada_ < afinacao_->obterNumeroCordas();
}

// Signed distance from the target to the nearest bin below half the size: with 5 Hz bins, 82.41 Hz
// lies 2.41 over bin 16 (80 Hz) and 2.59 under bin 17, so 2.41.
double MedidorAfinacao::correcaoPara(double alvo) const {
    const double largura = larguraBin();
    const int bins = espectro_.tamanho() / 2;
    // The distance shrinks bin by bin, then grows: strict "<" keeps the
    // lower bin at an exact tie.
    double melhor = 2000000.0;
    for (int j = 0; j < bins; ++j) {
        const double d = alvo - j * largura;
        if (std::fabs(d) < std::fabs(melhor)) melhor = d;
    }
    // With no bins there is nothing to correct.
    return bins > 0 ? melhor : 0.0;
}

void MedidorAfinacao::calcularCorrecoes() {
    // Remembering the size lets timerTimer rebuild these when the spectrum is resized.
    tamanhoCorrecoes_ = espectro_.tamanho();
    correcoes_.clear();
    // The free target's correction is refreshed even when no tuning is set.
    if (alvoLivre_) correcaoLivre_ = correcaoPara(*alvoLivre_);
    if (!afinacao_) return;
    correcoes_.resize(static_cast<std::size_t>(afinacao_->obterNumeroCordas()), 0.0);
    for (std::size_t k = 0; k < correcoes_.size(); ++k)
        correcoes_[k] = correcaoPara(alvos_.frequencia(static_cast<std::int32_t>(k)));
}

void MedidorAfinacao::definirAlvoLivre(std::optional<double> alvo) {
    livre_ = true;
    // An absent or non-positive target still leaves free mode on, so alvoMedido gives nothing and
    // each tick returns an empty reading.
    alvoLivre_ = alvo && *alvo > 0.0 ? alvo : std::nullopt;
    if (!alvoLivre_) return;
    faixaLivre_ = nota::faixa(*alvoLivre_);
    correcaoLivre_ = correcaoPara(*alvoLivre_);
}

void MedidorAfinacao::usarCordas() {
    livre_ = false;
    alvoLivre_.reset();
}

std::optional<double> MedidorAfinacao::alvoMedido() const {
    if (livre_) return alvoLivre_;
    if (!cordaValida()) return std::nullopt;
    return alvos_.frequencia(cordaSelecionada_);
}

double MedidorAfinacao::correcao(int corda) const {
    if (corda < 0 || static_cast<std::size_t>(corda) >= correcoes_.size()) return 0.0;
    return correcoes_[static_cast<std::size_t>(corda)];
}

// Keeps the strongest bin whose whole-hertz frequency lies in the range; when no bin there rises
// above zero, it gives bin 0, 0 Hz.
double MedidorAfinacao::frequenciaPico() const {
    if (!alvoMedido()) return 0.0;
    const double largura = larguraBin();
    const int bins = espectro_.tamanho() / 2;
    int melhorIndice = 0;
    double melhorMagnitude = 0.0;
    for (int i = 0; i < bins; ++i) {
        const auto f = static_cast<std::int32_t>(i * largura);  // whole hertz, toward zero
        if (livre_ ? !faixaLivre_.contem(static_cast<double>(f)) : !alvos_.pertence(f, cordaSelecionada_)) continue;
        const double m = espectro_.magnitude(i);
        if (m > melhorMagnitude) {
            melhorIndice = i;
            melhorMagnitude = m;
        }
    }
    return melhorIndice * largura;
}

// The first tick only records its time; a fast tick resets the count, and once slow ones exceed
// the limit, double buffering is switched off and never checked again.
void MedidorAfinacao::verificarRegularidade(double agora) {
    if (!verificandoDoubleBuffer_) return;
    if (ultimoTick_ == 0.0) {
        ultimoTick_ = agora;
        return;
    }
    const double intervalo = agora - ultimoTick_;
    ultimoTick_ = agora;
    if (intervalo > kLimiteTickLento) {
        if (++ticksLentos_ > kMaximoTicksLentos) {
            painel_.desligarDoubleBuffering();
            verificandoDoubleBuffer_ = false;
        }
    } else {
        ticksLentos_ = 0;
    }
}

void MedidorAfinacao::limparAfinada() {
    centrado_ = false;
    painel_.definirAfinadaVisivel(false);
    painel_.definirOkAmarelo(false);
}

MedidorAfinacao::Leitura MedidorAfinacao::timerTimer() {
    Leitura leitura;
    // While the assistant is active the needle is left as it is and the reading is marked not
    // valid.
    if (assistenteAtivo_ && assistenteAtivo_()) return leitura;

    const double agora = relogio_.timeOfDay();
    verificarRegularidade(agora);
    std::optional<double> precisa = frequenciaPrecisa_ ? frequenciaPrecisa_() : std::nullopt;
    // A non-finite or non-positive precise value is dropped, and the bin peak is used instead.
    if (precisa && !(std::isfinite(*precisa) && *precisa > 0.0)) precisa.reset();

    const std::optional<double> medido = alvoMedido();
    if (!medido || espectro_.tamanho() < 2) return leitura;
    if (espectro_.tamanho() != tamanhoCorrecoes_) calcularCorrecoes();

    double pico = precisa ? *precisa : frequenciaPico();
    if (tipoSistema_ == 1) pico += larguraBin();
    if (tipoSistema_ == 2) pico -= larguraBin();

    const double alvo = *medido;
    const double correcaoBin = livre_ ? correcaoLivre_ : correcao(cordaSelecionada_);
    // Only a bin frequency needs the distance from the target to its nearest bin.
    const double desejado = precisa ? -(pico - alvo) * kGrausPorHertz : -((pico - alvo) + correcaoBin) * kGrausPorHertz;
    leitura = {true, pico, desejado};

    const double anterior = painel_.anguloPonteiro();
    // The needle moves a fixed fraction of the remaining way each tick, so it settles gradually
    // instead of jumping.
    const double novo = anterior + (desejado - anterior) * kSuavizacao;

    if (std::fabs(novo) >= kAnguloMaximo) {
        // The side comes from where the needle was, not from where it would go.
        painel_.definirAnguloPonteiro(anterior > 0.0 ? kAnguloMaximo : -kAnguloMaximo);
        limparAfinada();
        return leitura;
    }

    painel_.definirAnguloPonteiro(novo);
    // Truncation counts any angle under one degree either way as centred: 0.9 and -0.9 both give
    // 0.
    if (std::trunc(novo) != 0.0) {
        limparAfinada();
    } else if (!centrado_) {
        // The first centred tick starts the timer; from the next one the yellow OK shows, and the
        // tuned mark shows once the hold exceeds kTempoAfinado.
        inicioCentrado_ = agora;
        centrado_ = true;
    } else {
        painel_.definirOkAmarelo(true);
        if (agora - inicioCentrado_ > kTempoAfinado + kFolgaArredondamento) painel_.definirAfinadaVisivel(true);
    }
    return leitura;
}
