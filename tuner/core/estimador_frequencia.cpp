#include "tuner/core/estimador_frequencia.h"

#include "tuner/core/espectro_janelado.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double kDoisPi = 2.0 * std::numbers::pi;
constexpr double kFolgaCandidato = 0.98851402035289;  // 2^(-20/1200)

double razaoDb(double db) { return std::pow(10.0, db / 10.0); }  // power ratio

// In resolution bins: either side of a frequency, the stretch whose median
// level is the noise there.
constexpr double kMeiaFaixaMediana = 32.0;
// A Hann window's main lobe reaches 2 resolution bins either side.
constexpr double kLoboHann = 2.0;

// The series: partials looked for up to here (and below the Nyquist
// frequency, where the capture's filter leaves them), at most this many, and
// no further once this many in a row were missing past the first few.
constexpr double kFracaoNyquist = 0.45;
constexpr double kFrequenciaMaxima = 4000.0;
constexpr int kParciaisMaximo = 20;
constexpr int kParciaisAntesDeDesistir = 4;
constexpr int kFalhasSeguidas = 4;
// Candidates: the first partials scored, how far a partial may stray from a
// candidate's harmonic (beyond what stiffness up to kRigidezMaxima adds),
// how far outside the band a candidate may lie, and the most a partial adds
// to a candidate's score.
constexpr int kParciaisCandidatos = 6;
using serie_parciais::kRigidezMaxima;
constexpr double kToleranciaCandidato = 0.0116;  // 20 cents
constexpr double kSalienciaMaximaDb = 30.0;
// Before two partials pin the series down each is looked for this far from
// where the candidate puts it; afterwards a few deviations of the fit's
// prediction, never less than this many resolution bins.
constexpr double kBuscaInicialCents = 25.0;
constexpr double kBuscaMinimaResolucoes = 1.5;
// An octave below: lines halfway between the partials this strong, relative
// to the strongest of the first three.
constexpr double kMeioRelativo = 0.1;
// A partial counts only within 40 dB of the strongest.
constexpr double kAbaixoMaisForte = 1e-4;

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

// Lines below this are no string's: an onset's growth is summed above it.
constexpr double kFrequenciaMinimaLinhas = 25.0;
// Below a series' first partials, how many gaps are looked into for what a
// series an octave or a twelfth lower would add.
constexpr int kParciaisAbaixo = 4;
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
    escritos_ = 0;
    for (auto& espectro : espectrosQuadros_) espectro.fill(0.0);
    janeladaTotal_ = -1;
    crescimentoEm_ = -1;
    inicio_ = 0;
    queda_ = 0;
    inicioEstavel_ = 0;
    somaQuadro_ = somaQuadradosQuadro_ = somaDiferencasQuadro_ = 0.0;
    ultimaAmostra_ = 0.0;
    amostrasQuadro_ = 0;
    energiasAnteriores_.fill(0.0);
    ataquesAnteriores_.fill(0.0);
    energiasRecentes_.fill(0.0);
    zumbidoVisto_.fill(kNuncaVisto);
}

void EstimadorFrequencia::acrescentar(const double* amostras, int quantidade) {
    // A frame is closed on the history as it stands: so much at once would
    // have overwritten the samples a frame's spectrum reads.
    for (; quantidade > kQuadro; amostras += kQuadro, quantidade -= kQuadro) acrescentar(amostras, kQuadro);
    // Every sample goes in twice, kMaximoAmostras apart, so that the newest
    // kMaximoAmostras always lie side by side, ending at escrita_ + kMaximoAmostras.
    for (int i = 0; i < quantidade; ++i) {
        historia_[escrita_] = historia_[escrita_ + kMaximoAmostras] = amostras[i];
        if (++escrita_ == kMaximoAmostras) escrita_ = 0;
    }
    escritos_ += quantidade;
    for (int i = 0; i < quantidade;) {
        const int parte = std::min(quantidade - i, kQuadro - amostrasQuadro_);
        // Two partial sums of each: one would wait on each addition in turn.
        double soma[2] = {0.0, 0.0}, quadrados[2] = {0.0, 0.0}, diferencas[2] = {0.0, 0.0};
        double anterior = ultimaAmostra_;
        int j = i;
        for (; j + 2 <= i + parte; j += 2)
            for (int k = 0; k < 2; ++k) {
                const double x = amostras[j + k];
                soma[k] += x;
                quadrados[k] += x * x;
                diferencas[k] += (x - anterior) * (x - anterior);
                anterior = x;
            }
        if (j < i + parte) {
            const double x = amostras[j];
            soma[0] += x;
            quadrados[0] += x * x;
            diferencas[0] += (x - anterior) * (x - anterior);
            anterior = x;
        }
        ultimaAmostra_ = anterior;
        somaQuadro_ += soma[0] + soma[1];
        somaQuadradosQuadro_ += quadrados[0] + quadrados[1];
        somaDiferencasQuadro_ += diferencas[0] + diferencas[1];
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
    // The same of the differences between samples: a pluck's attack is rich
    // in high partials, so it shows there even over another string still
    // ringing louder than a 12 dB rise of the whole would let through.
    const double ataque = somaDiferencasQuadro_ / kQuadro;
    double referenciaAtaque = 0.5 * piso * piso;
    for (double anterior : ataquesAnteriores_) referenciaAtaque = std::max(referenciaAtaque, anterior);
    // Both only where something sounds: faint noise, rounded to a few
    // steps, jumps about from frame to frame.
    const double silencio = 0.5 * (kSilencioDegraus * degrau_) * (kSilencioDegraus * degrau_);
    const bool subiu = energia > razaoDb(kSaltoInicioDb) * referencia;
    const bool atacou = ataque > razaoDb(kSaltoInicioDb) * referenciaAtaque && energia >= silencio;
    const bool nova = notaNovaNoEspectro(energia >= silencio);
    if (subiu || atacou || nova) inicio_ = total_ - kQuadro;
    // A hand on the strings: far below the frames just before, where
    // something sounded. A string's own decay never falls that fast.
    const double maiorAnterior = *std::max_element(energiasAnteriores_.begin(), energiasAnteriores_.end());
    if (maiorAnterior >= silencio && energia * razaoDb(kQuedaDb) < maiorAnterior) queda_ = total_;

    std::rotate(energiasAnteriores_.begin(), energiasAnteriores_.begin() + 1, energiasAnteriores_.end());
    energiasAnteriores_.back() = energia;
    std::rotate(ataquesAnteriores_.begin(), ataquesAnteriores_.begin() + 1, ataquesAnteriores_.end());
    ataquesAnteriores_.back() = ataque;
    somaDiferencasQuadro_ = 0.0;
    std::rotate(energiasRecentes_.begin(), energiasRecentes_.begin() + 1, energiasRecentes_.end());
    energiasRecentes_.back() = energia;
    somaQuadro_ = somaQuadradosQuadro_ = 0.0;
    amostrasQuadro_ = 0;
}

bool EstimadorFrequencia::notaNovaNoEspectro(bool soando) {
    std::rotate(espectrosQuadros_.begin(), espectrosQuadros_.begin() + 1, espectrosQuadros_.end());
    std::array<double, kBinsQuadro>& atual = espectrosQuadros_.back();
    if (!soando) {
        atual.fill(0.0);
        return false;
    }
    // The newest kJanelaQuadro samples, up to the end of this frame.
    if (!transformadaQuadro_) transformadaQuadro_ = std::make_unique<TransformadaReal>(kJanelaQuadro);
    const int depois = static_cast<int>(escritos_ - total_);
    janelaQuadro_.aplicar(recentes(depois + kJanelaQuadro), kJanelaQuadro, transformadaQuadro_->entrada());
    transformadaQuadro_->executar();
    double maior = 0.0;
    for (int k = 0; k < kBinsQuadro; ++k) maior = std::max(maior, atual[std::size_t(k)] = transformadaQuadro_->potencia(k));
    // Out of silence every line is new: the rise of the whole tells a note
    // from the noise there.
    for (std::size_t q = 0; q + 1 < espectrosQuadros_.size(); ++q)
        if (espectrosQuadros_[q][0] == 0.0 && espectrosQuadros_[q][1] == 0.0) return false;
    // Lines that rose well above all the frames before carry the new note.
    double todas = 0.0, novas = 0.0;
    for (int k = 2; k < kBinsQuadro; ++k) {
        const double p = atual[std::size_t(k)];
        if (p < kAbaixoMaisForteQuadro * maior) continue;
        todas += p;
        double antes = 0.0;
        for (std::size_t q = 0; q + 1 < espectrosQuadros_.size(); ++q) antes = std::max(antes, espectrosQuadros_[q][std::size_t(k)]);
        if (p > razaoDb(kSubidaLinhaDb) * antes) novas += p;
    }
    return todas > 0.0 && novas >= kParteNovaQuadro * todas;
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
        // Only the mains' first harmonics prove hum: some harmonic of 50 or
        // 60 Hz lies within a few cents of many a string's high partials.
        const bool prova = harmonico <= kHarmonicosProva * kRedes[r];
        if (m.constante() && n >= kMaximoAmostras && prova) zumbidoVisto_[r] = total_;
        if (m.constante() || !concordam) return true;
    }
    return false;
}

bool EstimadorFrequencia::pertoDeZumbido(const double* amostras, const TransformadaReal& fft, double hertz, int n,
                                         double fundamental) {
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
            // The string's own partials near a mains harmonic are no proof of hum.
            const double parcial = std::max(1.0, std::round(f / fundamental)) * fundamental;
            if (std::fabs(f - parcial) < 2.0 * kLoboHann * resolucao) continue;
            const int k = static_cast<int>(std::lround(f / largura));
            if (k - meia < 1 || k + meia > fft.tamanho() / 2) continue;
            const double pico = fft.potencia(k);
            if (!(pico >= fft.potencia(k - r) && pico >= fft.potencia(k + r))) continue;
            if (pico < razaoDb(kAcimaMedianaDb) * medianaEm(fft, n, f)) continue;
            if (metadesEm(amostras, n, kDoisPi * f / taxa_).constante()) return true;
        }
    }
    return false;
}

TransformadaReal& EstimadorFrequencia::transformarRecentes(int n) {
    int tamanho = kMinimoAmostras;
    while (tamanho < n) tamanho *= 2;
    TransformadaReal& fft = transformada(tamanho);
    // Several targets read in one window (telling strings apart) share its transform.
    if (transformadaDe_ == &fft && janeladaN_ == n && janeladaTotal_ == total_) return fft;
    janelada_.resize(static_cast<std::size_t>(n));
    somaPesos_ = janela_.aplicar(recentes(n), n, janelada_.data());
    std::copy(janelada_.begin(), janelada_.end(), fft.entrada());
    std::fill(fft.entrada() + n, fft.entrada() + tamanho, 0.0);
    fft.executar();
    transformadaDe_ = &fft;
    janeladaN_ = n;
    janeladaTotal_ = total_;
    return fft;
}

double EstimadorFrequencia::medianaEm(const TransformadaReal& fft, int n, double hertz) {
    const int tamanho = fft.tamanho();
    const double largura = taxa_ / tamanho;
    const int ultimo = tamanho / 2;
    const int meia = static_cast<int>(std::ceil(kMeiaFaixaMediana * double(tamanho) / n));
    const int k = static_cast<int>(std::lround(hertz / largura));
    const int de = std::max(1, k - meia), ate = std::min(ultimo - 1, k + meia);
    rascunho_.clear();
    for (int j = de; j <= ate; ++j) rascunho_.push_back(fft.potencia(j));
    if (rascunho_.empty()) return 0.0;
    // Where other strings ring on, their lines crowd the bins around a
    // partial: the noise there is the level most bins stay above.
    const double fracao = identificando_ ? kFracaoRuidoIdentificacao : 0.5;
    auto meio = rascunho_.begin() + std::ptrdiff_t(double(rascunho_.size()) * fracao);
    std::nth_element(rascunho_.begin(), meio, rascunho_.end());
    if (!identificando_) return *meio;
    // Never below the capture's own rounding noise (a step squared over 12
    // per sample, through the window's weights): a tone made without noise
    // leaves bins far quieter than any microphone does.
    const double arredondamento = degrau_ * degrau_ / 12.0 * 0.375 * n;
    return std::max(*meio, arredondamento);
}

int EstimadorFrequencia::comprimentoCurto(double alvo) const {
    const double periodos = std::ceil(kPeriodosCurtos * taxa_ / alvo);
    return static_cast<int>(std::clamp<double>(periodos, kCurtoMinimo, kMaximoAmostras));
}

std::optional<LeituraPrecisa> EstimadorFrequencia::estimar(double alvo) {
    if (!(alvo > 0.0)) return std::nullopt;
    if (alvo != alvoAnterior_) {
        // Another string: whether its pitch moved is found out afresh.
        alvoAnterior_ = alvo;
        inicioEstavel_ = inicio_;
    }
    const int curto = comprimentoCurto(alvo);
    const std::int64_t desdeInicio = total_ - inicio_;
    if (desdeInicio < curto) return std::nullopt;
    // Where the pitch last moved, at least a short window back.
    const std::int64_t estavel = std::max<std::int64_t>(total_ - std::max(inicio_, inicioEstavel_), curto);
    const int longo = static_cast<int>(std::min<std::int64_t>({desdeInicio, estavel, kMaximoAmostras}));

    // Silence costs no transform.
    const int quadros = std::min(kQuadrosRecentes, curto / kQuadro + 1);
    const double piso = 0.5 * (kSilencioDegraus * degrau_) * (kSilencioDegraus * degrau_);
    if (std::all_of(energiasRecentes_.end() - quadros, energiasRecentes_.end(), [&](double e) { return e < piso; }))
        return std::nullopt;

    std::optional<LeituraPrecisa> leituraCurta = lerJanela(curto, alvo);
    if (longo < curto + curto / 4 || !candidatoClaro_) return leituraCurta;
    std::optional<LeituraPrecisa> leituraLonga = lerJanela(longo, alvo);
    if (leituraCurta && leituraLonga) {
        const double limite = std::max(kMovimentoCents, 4.0 * std::hypot(leituraCurta->incerteza, leituraLonga->incerteza));
        if (std::fabs(leituraLonga->cents - leituraCurta->cents) > limite) {
            inicioEstavel_ = total_ - curto;
            return leituraCurta;
        }
    }
    return leituraLonga ? leituraLonga : leituraCurta;
}

std::optional<LeituraPrecisa> EstimadorFrequencia::lerJanela(int n, double alvo) {
    const std::optional<serie_parciais::Ajuste> ajuste = lerSerie(n, alvo);
    if (!ajuste) return std::nullopt;
    const double f1 = ajuste->fundamental;
    const double incerteza = 1200.0 / std::numbers::ln2 * ajuste->incertezaHz / f1;
    if (!(incerteza <= kIncertezaMaximaCents)) return std::nullopt;
    return LeituraPrecisa{f1, 1200.0 * std::log2(f1 / alvo), incerteza};
}

std::optional<serie_parciais::Ajuste> EstimadorFrequencia::lerSerie(int n, double alvo) {
    candidatoClaro_ = false;
    TransformadaReal& fft = transformarRecentes(n);
    const int tamanho = fft.tamanho();
    const double somaPesos = somaPesos_;
    const double* janela = janelada_.data();

    // Grid bins are taxa / tamanho apart; a resolution bin (taxa / n) spans
    // porResolucao of them.
    const double largura = taxa_ / tamanho;
    const double resolucaoHz = taxa_ / n;
    const int ultimo = tamanho / 2;
    const double fMinimo = alvo * std::exp2(-kFaixaCents / 1200.0);
    const double fMaximo = alvo * std::exp2(kFaixaCents / 1200.0);
    const double fLimite = std::min(kFracaoNyquist * taxa_, kFrequenciaMaxima);
    if (fMaximo / largura + 2 > ultimo) return std::nullopt;
    auto P = [&](int k) { return fft.potencia(k); };
    auto mediana = [&](double hertz) { return medianaEm(fft, n, hertz); };
    // The strongest local maximum of bins [de, ate]; -1 when none.
    auto maisForte = [&](double deHz, double ateHz) {
        const int de = std::max(2, static_cast<int>(std::ceil(deHz / largura)));
        const int ate = std::min(ultimo - 2, static_cast<int>(std::floor(ateHz / largura)));
        int melhor = -1;
        for (int k = de; k <= ate; ++k)
            if (P(k) > P(k - 1) && P(k) >= P(k + 1) && (melhor < 0 || P(k) > P(melhor))) melhor = k;
        return melhor;
    };
    // A parabola through the log levels about a local maximum: its offset in bins.
    auto parabola = [&](int k) {
        if (!(P(k - 1) > 0.0 && P(k + 1) > 0.0 && P(k) > 0.0)) return 0.0;
        const double l0 = std::log(P(k - 1)), l1 = std::log(P(k)), l2 = std::log(P(k + 1));
        const double curva = l0 - 2.0 * l1 + l2;
        return curva < 0.0 ? std::clamp(0.5 * (l0 - l2) / curva, -0.5, 0.5) : 0.0;
    };
    auto saliencia = [&](int k, double ruido) {
        if (k < 0 || !(ruido > 0.0)) return 0.0;
        return std::clamp(10.0 * std::log10(P(k) / ruido) - kParcialAcimaDb, 0.0, kSalienciaMaximaDb);
    };

    // Candidate fundamentals: each line standing clear where one of the
    // first partials could be, divided by its number.
    const int nComb = std::max(1, std::min(kParciaisCandidatos, static_cast<int>(fLimite / fMaximo)));
    std::vector<double>& candidatos = candidatos_;
    candidatos.clear();
    std::array<double, kParciaisCandidatos + 1> ruidos{};
    for (int m = 1; m <= nComb; ++m) ruidos[std::size_t(m)] = mediana(m * alvo);
    for (int m = 1; m <= nComb; ++m) {
        const double de = m * fMinimo, ate = serie_parciais::frequencia(fMaximo, kRigidezMaxima, m);
        const int kDe = std::max(2, static_cast<int>(std::ceil(de / largura)));
        const int kAte = std::min(ultimo - 2, static_cast<int>(std::floor(ate / largura)));
        for (int k = kDe; k <= kAte; ++k) {
            if (!(P(k) > P(k - 1) && P(k) >= P(k + 1))) continue;
            if (saliencia(k, ruidos[std::size_t(m)]) <= 0.0) continue;
            const double f0 = (k + parabola(k)) * largura / m;
            if (f0 >= fMinimo * kFolgaCandidato && f0 <= fMaximo / kFolgaCandidato) candidatos.push_back(f0);
        }
    }
    double melhorF0 = 0.0, melhorNota = 0.0;
    for (const double f0 : candidatos) {
        double nota = 0.0, baixas = 0.0;
        for (int m = 1; m <= nComb; ++m) {
            const double tolerancia = std::max(2.0 * resolucaoHz, m * f0 * kToleranciaCandidato);
            const double de = m * f0 - tolerancia;
            const double ate = serie_parciais::frequencia(f0, kRigidezMaxima, m) + tolerancia;
            const double s = saliencia(maisForte(de, ate), ruidos[std::size_t(m)]);
            nota += s;
            if (m <= 2) baixas += s;
        }
        if (nota > melhorNota) {
            melhorNota = nota;
            melhorF0 = f0;
            candidatoClaro_ = baixas > 0.0;
        }
    }
    if (melhorNota <= 0.0) return std::nullopt;

    // Up the series from the best candidate, each partial looked for where
    // the series fitted so far puts it.
    std::vector<serie_parciais::Parcial>& parciais = parciais_;
    parciais.clear();
    potencias_.clear();
    std::optional<serie_parciais::Ajuste> ajuste;
    serie_parciais::Previsao previsao{melhorF0, 0.0};
    double somaAmplitudes = 0.0, maiorPotencia = 0.0;
    bool confirmada = false;  // the fundamental or the 2nd partial stands 20 dB clear
    int falhas = 0;
    std::array<double, 4> potenciaBaixas{};  // partials 1..3, 0 when not found
    for (int numero = 1; numero <= kParciaisMaximo; ++numero) {
        // The fit of the partials found so far says where this one lies.
        if (!parciais.empty()) ajuste = serie_parciais::ajustar(parciais, numero, previsao);
        if (numero > 1 && !ajuste) previsao = {melhorF0 * numero, 0.0};
        const double previsto = previsao.hertz;
        if (previsto > fLimite) break;
        if (numero >= kParciaisAntesDeDesistir && falhas >= kFalhasSeguidas) break;
        ++falhas;
        // Until two partials pin the series down, look wide, and higher up
        // for a stiff string; then where the fit says, a few deviations
        // either side.
        double abaixo = kBuscaMinimaResolucoes * resolucaoHz, acimaHz = abaixo;
        if (parciais.size() >= 2) {
            abaixo = acimaHz = std::max(abaixo, 4.0 * previsao.desvioHz);
        } else {
            const double largo = previsto * (std::exp2(kBuscaInicialCents / 1200.0) - 1.0);
            const double rigido = serie_parciais::frequencia(previsto / numero, kRigidezMaxima, numero) - previsto;
            abaixo = std::max(abaixo, largo);
            acimaHz = std::max(acimaHz, largo + rigido);
        }
        abaixo = std::min(abaixo, 0.45 * previsto / numero);
        acimaHz = std::min(acimaHz, 0.45 * previsto / numero);
        const double meia = std::max(abaixo, acimaHz);
        const int k = maisForte(previsto - abaixo, previsto + acimaHz);
        if (k < 0) continue;
        const double ruido = mediana(previsto);
        const double acima = 10.0 * std::log10(P(k) / std::max(ruido, 1e-300));
        if (acima < kParcialAcimaDb) continue;
        // Hum is told from a string before the refinement, which it may not
        // survive, and again where the refinement ends: a short window's
        // coarse peak may lie too far off the mains harmonic to be tested.
        double omega = kDoisPi * (k + parabola(k)) / tamanho;
        if (!identificando_ && ehZumbido(recentes(n), omega, n)) continue;
        PontoEspectral e;
        if (!refinarPico(janela, n, omega, e)) continue;
        if (!identificando_ && ehZumbido(recentes(n), omega, n)) continue;
        const double hertz = omega * taxa_ / kDoisPi;
        if (std::fabs(hertz - previsto) > meia + resolucaoHz) continue;
        if (!identificando_ && pertoDeZumbido(recentes(n), fft, hertz, n, hertz / numero)) continue;
        // The spread the noise around the partial gives it: the median bin
        // of a noise periodogram lies at ln 2 of its mean level.
        const double desvio = janela_.desvioPico(e, ruido / std::numbers::ln2) / omega * hertz;
        if (!(desvio > 0.0) || !std::isfinite(desvio)) continue;
        parciais.push_back({numero, hertz, desvio});
        potencias_.push_back(e.potencia);
        falhas = 0;
        somaAmplitudes += 2.0 * std::sqrt(e.potencia) / somaPesos;
        maiorPotencia = std::max(maiorPotencia, e.potencia);
        if (numero <= 3) potenciaBaixas[std::size_t(numero)] = e.potencia;
        if (numero <= 2 && acima >= kAcimaMedianaDb) confirmada = true;
    }
    // Lines far weaker than the strongest partial are the capture's own
    // distortion, or another string's, more often than this one's.
    std::size_t j = 0;
    for (std::size_t i = 0; i < parciais.size(); ++i)
        if (potencias_[i] >= maiorPotencia * kAbaixoMaisForte) {
            parciais[j] = parciais[i];
            potencias_[j++] = potencias_[i];
        }
    parciais.resize(j);
    ajuste = parciais.empty() ? std::nullopt : serie_parciais::ajustar(parciais);
    if (!ajuste || !confirmada) return std::nullopt;
    if (somaAmplitudes < kAmplitudeMinimaDegraus * degrau_) return std::nullopt;

    // An octave above the target sounds only the even partials of its series.
    bool impar = false;
    int pares = 0;
    for (const auto& p : parciais) {
        if (p.numero <= 5 && p.numero % 2 == 1) impar = true;
        if (p.numero <= 6 && p.numero % 2 == 0) ++pares;
    }
    if (!impar && pares >= 2) return std::nullopt;

    const double f1 = ajuste->fundamental;
    if (f1 < fMinimo || f1 > fMaximo) return std::nullopt;

    // An octave below sounds lines halfway between the partials, as strong
    // as they are.
    const double referencia = std::max({potenciaBaixas[1], potenciaBaixas[2], potenciaBaixas[3]});
    int meios = 0;
    for (const double fator : {0.5, 1.5, 2.5}) {
        const double hz = f1 * fator;
        const int k = maisForte(hz - kBuscaMinimaResolucoes * resolucaoHz, hz + kBuscaMinimaResolucoes * resolucaoHz);
        if (k >= 0 && P(k) >= kMeioRelativo * referencia && saliencia(k, mediana(hz)) > 0.0) ++meios;
    }
    if (meios >= 2) return std::nullopt;
    return ajuste;
}

std::optional<EstimadorFrequencia::SerieNova> EstimadorFrequencia::serieNova(double alvo, int n) {
    if (!(alvo > 0.0) || n < kQuadro || n > kMaximoAmostras || total_ - inicio_ < n) return std::nullopt;
    identificando_ = true;
    const std::optional<serie_parciais::Ajuste> ajuste = lerSerie(n, alvo);
    identificando_ = false;
    if (!ajuste) return std::nullopt;
    const double total = crescimentoTotal(n);
    const bool antes = anterioresValidos_;
    // Amplitudes in capture steps: the window's weights scale both stretches alike.
    const double escala = 4.0 / (somaPesos_ * somaPesos_ * degrau_ * degrau_);
    SerieNova serie{ajuste->fundamental, 0.0, 0.0, false};
    for (std::size_t i = 0; i < parciais_.size(); ++i) {
        const double omega = kDoisPi * parciais_[i].hertz / taxa_;
        const double depois = potencias_[i];
        const double anterior = antes ? espectroEm(anteriores_.data(), n, omega).potencia : 0.0;
        serie.crescimento += std::max(0.0, depois - anterior) * escala;
        if (parciais_[i].numero <= 2 && depois >= razaoDb(kCrescimentoBaixasDb) * anterior) serie.baixasCresceram = true;
    }
    serie.parte = total > 0.0 ? serie.crescimento / total : 0.0;
    // What grew where a series an octave or a twelfth below would have
    // partials and this one has none: halfway between its partials, or a
    // third of the way.
    const double f1 = ajuste->fundamental;
    const double limite = std::min(kFracaoNyquist * taxa_, kFrequenciaMaxima);
    auto cresceuEm = [&](double hertz) {
        if (hertz < kFrequenciaMinimaLinhas || hertz > limite) return 0.0;
        double depois = 0.0, anterior = 0.0;
        // The line may lie up to half a resolution bin off the ideal place.
        for (const double desvio : {-0.5, 0.0, 0.5}) {
            const double omega = kDoisPi * (hertz / taxa_ + desvio / n);
            depois = std::max(depois, espectroEm(janelada_.data(), n, omega).potencia);
            if (antes) anterior = std::max(anterior, espectroEm(anteriores_.data(), n, omega).potencia);
        }
        return std::max(0.0, depois - anterior) * escala;
    };
    double meios = 0.0, tercos = 0.0;
    for (int k = 0; k < kParciaisAbaixo; ++k) {
        meios += cresceuEm((k + 0.5) * f1);
        tercos += cresceuEm((k + 1.0 / 3.0) * f1) + cresceuEm((k + 2.0 / 3.0) * f1);
    }
    serie.abaixo = std::max(meios, tercos);
    return serie;
}

double EstimadorFrequencia::crescimentoTotal(int n) {
    if (crescimentoN_ == n && crescimentoEm_ == total_) return crescimento_;
    const TransformadaReal& depois = transformarRecentes(n);
    const int tamanho = depois.tamanho();
    // The same stretch before the onset, when the history still holds it;
    // otherwise what sounded before is taken as silence. It ends a spectrum
    // frame's window before the onset's frame: a soft attack is heard there
    // a frame or two late.
    const std::int64_t atras = total_ - inicio_ + kJanelaQuadro;
    anterioresValidos_ = atras + n <= kMaximoAmostras;
    if (anterioresValidos_) {
        anteriores_.resize(static_cast<std::size_t>(n));
        janela_.aplicar(recentes(static_cast<int>(atras) + n), n, anteriores_.data());
        if (!transformadaAnterior_ || transformadaAnterior_->tamanho() != tamanho)
            transformadaAnterior_ = std::make_unique<TransformadaReal>(tamanho);
        std::copy(anteriores_.begin(), anteriores_.end(), transformadaAnterior_->entrada());
        std::fill(transformadaAnterior_->entrada() + n, transformadaAnterior_->entrada() + tamanho, 0.0);
        transformadaAnterior_->executar();
    }
    // Every line standing clear, where partials are looked for, by what it
    // gained: each counts its peak, as a partial of a series does.
    const double largura = taxa_ / tamanho;
    const int de = std::max(2, static_cast<int>(std::ceil(kFrequenciaMinimaLinhas / largura)));
    const int ate = std::min(tamanho / 2 - 2,
                             static_cast<int>(std::min(kFracaoNyquist * taxa_, kFrequenciaMaxima) / largura));
    double soma = 0.0;
    identificando_ = true;
    for (int k = de; k <= ate; ++k) {
        const double p = depois.potencia(k);
        if (!(p > depois.potencia(k - 1) && p >= depois.potencia(k + 1))) continue;
        const double anterior = anterioresValidos_ ? transformadaAnterior_->potencia(k) : 0.0;
        if (p <= anterior || p < razaoDb(kParcialAcimaDb) * medianaEm(depois, n, k * largura)) continue;
        soma += p - anterior;
    }
    identificando_ = false;
    crescimentoN_ = n;
    crescimentoEm_ = total_;
    crescimento_ = soma * 4.0 / (somaPesos_ * somaPesos_ * degrau_ * degrau_);
    return crescimento_;
}

std::vector<double> EstimadorFrequencia::linhasFortes(int n, int quantas) {
    std::vector<double> linhas;
    if (n < kQuadro || n > kMaximoAmostras || quantas <= 0) return linhas;
    const TransformadaReal& fft = transformarRecentes(n);
    const int tamanho = fft.tamanho();
    const double largura = taxa_ / tamanho;
    const int ultimo = std::min(tamanho / 2 - 2, static_cast<int>(kFracaoNyquist * taxa_ / largura));
    auto P = [&](int k) { return fft.potencia(k); };
    std::vector<std::pair<double, int>> picos;  // power, bin
    for (int k = 2; k <= ultimo; ++k)
        if (P(k) > P(k - 1) && P(k) >= P(k + 1)) picos.emplace_back(P(k), k);
    std::sort(picos.begin(), picos.end(), std::greater<>());
    for (const auto& [potencia, k] : picos) {
        if (static_cast<int>(linhas.size()) >= quantas) break;
        if (potencia < razaoDb(kAcimaMedianaDb) * medianaEm(fft, n, k * largura)) continue;
        double offset = 0.0;
        const double l0 = std::log(P(k - 1)), l1 = std::log(potencia), l2 = std::log(P(k + 1));
        const double curva = l0 - 2.0 * l1 + l2;
        if (std::isfinite(curva) && curva < 0.0) offset = std::clamp(0.5 * (l0 - l2) / curva, -0.5, 0.5);
        linhas.push_back((k + offset) * largura);
    }
    return linhas;
}
