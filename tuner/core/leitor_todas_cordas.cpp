#include "tuner/core/leitor_todas_cordas.h"

#include "tuner/core/espectro_janelado.h"
#include "tuner/core/seletor_corda.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDoisPi = 2.0 * std::numbers::pi;
double razaoDb(double db) { return std::pow(10.0, db / 10.0); }

// Lines are looked for from here up to the lower of these.
constexpr double kFrequenciaMinima = 25.0;
constexpr double kFrequenciaMaxima = 4000.0;
constexpr double kFracaoNyquist = 0.45;
// The level around a line: the median of blocks of this many resolution
// bins, the middle one of three neighbouring blocks.
constexpr int kBlocoResolucoes = 32;
// A series: at most this many partials, no further once this many in a row
// are missing past the first few; lines far under its strongest partial
// are another string's or the capture's distortion.
constexpr int kParciaisMaximo = 20;
constexpr int kParciaisAntesDeDesistir = 4;
constexpr int kFalhasSeguidas = 4;
constexpr double kAbaixoMaisForte = 1e-4;
// Candidates: lines where the first partials could lie, each partial looked
// for this far from where the candidate puts it until two pin the series.
constexpr int kParciaisCandidatos = 3;
constexpr double kBuscaInicialCents = 25.0;
constexpr double kBuscaMinimaResolucoes = 1.5;
constexpr double kSalienciaMaximaDb = 30.0;
constexpr int kImparesAte = 5;
constexpr std::size_t kParciaisFixam = 4;
constexpr double kRigidezUsual = 5e-4;  // about the stiffest guitar or bass string
constexpr int kRodadas = 6;
constexpr double kLoboLateralResolucoes = 4.0;
constexpr double kLoboLateralDb = 25.0;  // of fitting the sounding strings again

}  // namespace

LeitorTodasCordas::LeitorTodasCordas(double taxaAmostragem, double degrau) : taxa_(taxaAmostragem), degrau_(degrau) {}

LeitorTodasCordas::~LeitorTodasCordas() = default;

void LeitorTodasCordas::definirAlvos(std::vector<double> alvos) {
    alvos_ = std::move(alvos);
    esquecer();
}

void LeitorTodasCordas::esquecer() {
    leituras_.assign(alvos_.size(), std::nullopt);
    movendo_.assign(alvos_.size(), false);
    ultimoMovimento_.assign(alvos_.size(), 0);
    historicoCurtas_.assign(alvos_.size(), {});
    inicioJanela_ = inicioPonte_ = -1;
    porCimaAntes_.assign(alvos_.size(), std::nullopt);
    antesDoInicio_.assign(alvos_.size(), std::nullopt);
    atravessa_.assign(alvos_.size(), false);
}

void LeitorTodasCordas::acharLinhas(const double* amostras, int n) {
    int tamanho = 8192;
    std::size_t i = 0;
    while (tamanho < 2 * n && i + 1 < transformadas_.size()) {
        tamanho *= 2;
        ++i;
    }
    if (!transformadas_[i]) transformadas_[i] = std::make_unique<TransformadaReal>(tamanho);
    TransformadaReal& fft = *transformadas_[i];
    n_ = n;
    janelada_.resize(static_cast<std::size_t>(n));
    janela_.aplicar(amostras, n, janelada_.data());
    std::copy(janelada_.begin(), janelada_.end(), fft.entrada());
    std::fill(fft.entrada() + n, fft.entrada() + tamanho, 0.0);
    fft.executar();

    const double largura = taxa_ / tamanho;
    const int de = std::max(2, static_cast<int>(std::ceil(kFrequenciaMinima / largura)));
    const int ate = std::min(tamanho / 2 - 2, static_cast<int>(std::min(kFracaoNyquist * taxa_, kFrequenciaMaxima) / largura));
    // The level around each line: block medians.
    const int bloco = std::max(8, static_cast<int>(kBlocoResolucoes * double(tamanho) / n));
    const int blocos = ate / bloco + 1;
    std::vector<double> medianas(static_cast<std::size_t>(blocos));
    for (int b = 0; b < blocos; ++b) {
        rascunho_.clear();
        for (int k = std::max(1, b * bloco); k < std::min(tamanho / 2, (b + 1) * bloco); ++k) rascunho_.push_back(fft.potencia(k));
        if (rascunho_.empty()) continue;
        auto meio = rascunho_.begin() + static_cast<std::ptrdiff_t>(rascunho_.size() / 2);
        std::nth_element(rascunho_.begin(), meio, rascunho_.end());
        medianas[std::size_t(b)] = *meio;
    }
    auto ruidoEm = [&](int k) {
        const int b = std::clamp(k / bloco, 0, blocos - 1);
        double v[3] = {medianas[std::size_t(std::max(0, b - 1))], medianas[std::size_t(b)],
                       medianas[std::size_t(std::min(blocos - 1, b + 1))]};
        std::sort(v, v + 3);
        return v[1];
    };
    linhas_.clear();
    double maior = 0.0;
    for (int k = de; k <= ate; ++k) {
        const double p = fft.potencia(k);
        if (!(p > fft.potencia(k - 1) && p >= fft.potencia(k + 1))) continue;
        const double ruido = ruidoEm(k);
        if (!(p >= razaoDb(kLinhaAcimaDb) * ruido)) continue;
        const double l0 = std::log(fft.potencia(k - 1)), l1 = std::log(p), l2 = std::log(fft.potencia(k + 1));
        const double curva = l0 - 2.0 * l1 + l2;
        const double desvio = curva < 0.0 ? std::clamp(0.5 * (l0 - l2) / curva, -0.5, 0.5) : 0.0;
        Linha l;
        l.hertz = (k + desvio) * largura;
        l.potencia = p;
        l.ruido = ruido;
        // Until refined: a fraction of a resolution bin, less the clearer it stands.
        l.desvioHz = taxa_ / n * std::sqrt(ruido / p);
        linhas_.push_back(l);
        maior = std::max(maior, p);
    }
    // Far under the strongest line: the capture's rounding. Far under a line
    // a few resolution bins away: that line's sidelobe (a Hann window's are
    // 31 dB down and more), or a partial no reading could trust.
    std::erase_if(linhas_, [&](const Linha& l) { return l.potencia < 1e-7 * maior; });
    const double vizinhanca = kLoboLateralResolucoes * taxa_ / n;
    std::vector<bool> lateral(linhas_.size(), false);
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        for (std::size_t j = i + 1; j < linhas_.size() && linhas_[j].hertz - linhas_[i].hertz <= vizinhanca; ++j) {
            if (linhas_[j].potencia < razaoDb(-kLoboLateralDb) * linhas_[i].potencia) lateral[j] = true;
            if (linhas_[i].potencia < razaoDb(-kLoboLateralDb) * linhas_[j].potencia) lateral[i] = true;
        }
    std::size_t k = 0;
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        if (!lateral[i]) linhas_[k++] = linhas_[i];
    linhas_.resize(k);
}

LeitorTodasCordas::Serie LeitorTodasCordas::seguirSerie(double f0, int n) const {
    Serie serie;
    std::vector<serie_parciais::Parcial> parciais;
    serie_parciais::Previsao previsao{f0, 0.0};
    const double resolucao = taxa_ / n;
    const double limite = std::min(kFracaoNyquist * taxa_, kFrequenciaMaxima);
    double maior = 0.0;
    int falhas = 0;
    for (int numero = 1; numero <= kParciaisMaximo; ++numero) {
        std::optional<serie_parciais::Ajuste> ajuste;
        if (!parciais.empty()) ajuste = serie_parciais::ajustar(parciais, numero, previsao);
        if (!ajuste) previsao = {f0 * numero, 0.0};
        // A few partials that ask for a stiffness no guitar string has hold
        // one merged with another string's line: look where the lowest one
        // puts this partial, wide, until more pin the series down.
        const bool desviada = ajuste && parciais.size() < kParciaisFixam && ajuste->rigidez > kRigidezUsual;
        if (desviada) previsao = {parciais.front().hertz / parciais.front().numero * numero, 0.0};
        const double previsto = previsao.hertz;
        if (previsto > limite) break;
        if (numero >= kParciaisAntesDeDesistir && falhas >= kFalhasSeguidas) break;
        ++falhas;
        double abaixo = kBuscaMinimaResolucoes * resolucao, acima = abaixo;
        if (parciais.size() >= 2 && !desviada) {
            abaixo = acima = std::max(abaixo, 4.0 * previsao.desvioHz);
        } else {
            const double largo = previsto * (std::exp2(kBuscaInicialCents / 1200.0) - 1.0);
            const double rigido = serie_parciais::frequencia(previsto / numero, serie_parciais::kRigidezMaxima, numero) - previsto;
            abaixo = std::max(abaixo, largo);
            acima = std::max(acima, largo + rigido);
        }
        abaixo = std::min(abaixo, 0.45 * previsto / numero);
        acima = std::min(acima, 0.45 * previsto / numero);
        // The strongest line there.
        auto maisForte = [&](double de, double ate) {
            auto it = std::lower_bound(linhas_.begin(), linhas_.end(), de, [](const Linha& l, double hz) { return l.hertz < hz; });
            int melhor = -1;
            for (; it != linhas_.end() && it->hertz <= ate; ++it)
                if (melhor < 0 || it->potencia > linhas_[std::size_t(melhor)].potencia)
                    melhor = static_cast<int>(it - linhas_.begin());
            return melhor;
        };
        int melhor = maisForte(previsto - abaixo, previsto + acima);
        if (desviada) {
            // Not the strongest line about the harmonic (another string's
            // may lie there) but the nearest above it, as a stiff string's is.
            const double usual = serie_parciais::frequencia(previsto / numero, kRigidezUsual / 4.0, numero);
            auto it = std::lower_bound(linhas_.begin(), linhas_.end(), previsto - abaixo,
                                       [](const Linha& l, double hz) { return l.hertz < hz; });
            for (melhor = -1; it != linhas_.end() && it->hertz <= previsto + acima; ++it)
                if (melhor < 0 || std::fabs(it->hertz - usual) < std::fabs(linhas_[std::size_t(melhor)].hertz - usual))
                    melhor = static_cast<int>(it - linhas_.begin());
        }
        // Two partials, one of them merged with another string's, can
        // mislead the fit: until a few are found, a partial missing where
        // the fit says is looked for where the lowest one found puts it.
        if (melhor < 0 && parciais.size() >= 2 && parciais.size() < kParciaisFixam) {
            const double harmonico = parciais.front().hertz / parciais.front().numero * numero;
            const double largo = harmonico * (std::exp2(kBuscaInicialCents / 1200.0) - 1.0);
            melhor = maisForte(harmonico - largo, serie_parciais::frequencia(harmonico / numero, serie_parciais::kRigidezMaxima, numero) + largo);
        }
        if (melhor < 0) continue;
        const Linha& l = linhas_[std::size_t(melhor)];
        parciais.push_back({numero, l.hertz, l.desvioHz});
        serie.linhas.push_back(melhor);
        serie.numeros.push_back(numero);
        maior = std::max(maior, l.potencia);
        falhas = 0;
    }
    // Lines far weaker than its strongest partial are not its own.
    for (std::size_t i = serie.linhas.size(); i-- > 0;)
        if (linhas_[std::size_t(serie.linhas[i])].potencia < kAbaixoMaisForte * maior) {
            serie.linhas.erase(serie.linhas.begin() + static_cast<std::ptrdiff_t>(i));
            serie.numeros.erase(serie.numeros.begin() + static_cast<std::ptrdiff_t>(i));
        }
    serie.compartilhada.assign(serie.linhas.size(), false);
    serie.perto.assign(serie.linhas.size(), false);
    serie.excesso.assign(serie.linhas.size(), 0.0);
    serie.puxaoHz.assign(serie.linhas.size(), 0.0);
    return serie;
}

void LeitorTodasCordas::candidatas(double alvo, int n, std::vector<Serie>& series) const {
    const double fMinimo = alvo * std::exp2(-kFaixaCents / 1200.0);
    const double fMaximo = alvo * std::exp2(kFaixaCents / 1200.0);
    series.clear();
    for (int m = 1; m <= kParciaisCandidatos; ++m) {
        const double de = m * fMinimo, ate = serie_parciais::frequencia(fMaximo, serie_parciais::kRigidezMaxima, m);
        auto it = std::lower_bound(linhas_.begin(), linhas_.end(), de, [](const Linha& l, double hz) { return l.hertz < hz; });
        for (; it != linhas_.end() && it->hertz <= ate; ++it) {
            Serie serie = seguirSerie(std::clamp(it->hertz / m, fMinimo, fMaximo), n);
            if (serie.linhas.empty()) continue;
            // Candidates from lines of one series find that series again.
            const bool repetida = std::any_of(series.begin(), series.end(), [&](const Serie& s) { return s.linhas == serie.linhas; });
            if (!repetida) series.push_back(std::move(serie));
        }
    }
}

void LeitorTodasCordas::refinar(Linha& linha) {
    if (linha.refinada) return;
    linha.refinada = true;
    double omega = kDoisPi * linha.hertz / taxa_;
    PontoEspectral ponto;
    if (!refinarPico(janelada_.data(), n_, omega, ponto)) return;
    const double hertz = omega * taxa_ / kDoisPi;
    // Further than the grid's own error: another line pulled it away.
    if (std::fabs(hertz - linha.hertz) > 0.5 * taxa_ / n_) return;
    // The median of a noise periodogram lies at ln 2 of its mean.
    const double desvio = janela_.desvioPico(ponto, linha.ruido / std::numbers::ln2) * taxa_ / kDoisPi;
    if (!(desvio > 0.0) || !std::isfinite(desvio)) return;
    linha.hertz = hertz;
    linha.desvioHz = desvio;
}

bool LeitorTodasCordas::compartilhadaCom(const Serie& serie, std::size_t i, const Serie& outra, double separacao) const {
    const int linha = serie.linhas[i];
    const double hz = linhas_[std::size_t(linha)].hertz;
    // The other string's fit puts a partial within the separation, or its
    // series took the line and its fit puts that partial not far off (real
    // strings stray from the law further up). A line its series took that
    // its fit puts well away is another string's.
    const double f0 = outra.ajuste->f0, b = outra.ajuste->rigidez;
    const int k = std::max(1, static_cast<int>(std::lround(hz / outra.ajuste->fundamental)));
    for (int j = std::max(1, k - 1); j <= k + 1; ++j)
        if (std::fabs(serie_parciais::frequencia(f0, b, j) - hz) < separacao) return true;
    for (std::size_t j = 0; j < outra.linhas.size(); ++j)
        if (outra.linhas[j] == linha)
            return std::fabs(serie_parciais::frequencia(f0, b, outra.numeros[j]) - hz) < kSeparacaoTomada * separacao;
    return false;
}

double LeitorTodasCordas::potenciaEsperada(const Serie& outra, double hertz, double& previstoHz) const {
    const double f0 = outra.ajuste->f0, b = outra.ajuste->rigidez;
    int numero = std::max(1, static_cast<int>(std::lround(hertz / outra.ajuste->fundamental)));
    for (int j = std::max(1, numero - 1); j <= numero + 1; ++j)
        if (std::fabs(serie_parciais::frequencia(f0, b, j) - hertz) < std::fabs(serie_parciais::frequencia(f0, b, numero) - hertz)) numero = j;
    previstoHz = serie_parciais::frequencia(f0, b, numero);
    double maior = 0.0;
    for (std::size_t j = 0; j < outra.linhas.size(); ++j)
        if (std::abs(outra.numeros[j] - numero) == 1) maior = std::max(maior, linhas_[std::size_t(outra.linhas[j])].potencia);
    return maior;
}

bool LeitorTodasCordas::continua(const Serie& serie, std::size_t corda) const {
    if (!anteriores_ || corda >= anteriores_->size() || !(*anteriores_)[corda]) return false;
    if (serie.numeros.empty() || serie.numeros.front() != 1) return false;
    const double hertz = linhas_[std::size_t(serie.linhas.front())].hertz;
    return std::fabs(1200.0 * std::log2(hertz / (*anteriores_)[corda]->hertz)) < kContinuidadeSerieCents;
}

bool LeitorTodasCordas::confirmaDePerto(const Linha& linha, std::size_t corda) const {
    const double vizinhanca = kDestaqueResolucoes * taxa_ / n_;
    for (const Linha& outra : linhas_)
        if (&outra != &linha && std::fabs(outra.hertz - linha.hertz) <= vizinhanca &&
            outra.potencia * razaoDb(kDestaqueDb) > linha.potencia)
            return false;
    return !silenciosaAbaixo(corda);
}

bool LeitorTodasCordas::deCordaSemLeitura(double hertz, int numero, std::size_t corda,
                                          const std::vector<std::optional<LeituraPrecisa>>& lidas,
                                          double tolerancia) const {
    for (std::size_t o = 0; o < alvos_.size(); ++o) {
        const int razao = vezesAbaixo(o, corda);
        if (razao == 0 || lidas[o]) continue;
        // A line standing clear about its target: it sounds.
        const double de = alvos_[o] * std::exp2(-kFaixaCents / 1200.0), ate = alvos_[o] * std::exp2(kFaixaCents / 1200.0);
        auto it = std::lower_bound(linhas_.begin(), linhas_.end(), de, [](const Linha& l, double hz) { return l.hertz < hz; });
        for (; it != linhas_.end() && it->hertz <= ate; ++it)
            if (it->potencia >= razaoDb(kConfirmacaoDb) * it->ruido && std::fabs(it->hertz * razao * numero - hertz) < tolerancia)
                return true;
    }
    return false;
}

bool LeitorTodasCordas::silenciosaAbaixo(std::size_t corda) const {
    for (std::size_t o = 0; o < alvos_.size(); ++o)
        if (!series_[o].lida && vezesAbaixo(o, corda) > 0) return true;
    return false;
}

int LeitorTodasCordas::vezesAbaixo(std::size_t o, std::size_t corda) const {
    if (alvos_[o] >= alvos_[corda]) return 0;
    const double razao = alvos_[corda] / alvos_[o];
    const double inteira = std::round(razao);
    return std::fabs(1200.0 * std::log2(razao / inteira)) < kFaixaCents / 2.0 ? static_cast<int>(inteira) : 0;
}

bool LeitorTodasCordas::Serie::emExcesso(std::size_t i, bool apoio) const {
    return compartilhada[i] && excesso[i] >= razaoDb(apoio ? kExcessoApoioDb : kExcessoDb);
}

double LeitorTodasCordas::confirmaAjuste(const Serie& serie, std::size_t corda) const {
    for (std::size_t i = 0; i < serie.linhas.size(); ++i) {
        const Linha& l = linhas_[std::size_t(serie.linhas[i])];
        if ((serie.compartilhada[i] && !serie.emExcesso(i, false)) || serie.numeros[i] > 2 ||
            l.potencia < razaoDb(kConfirmacaoDb) * l.ruido)
            continue;
        if (serie.perto[i] && !confirmaDePerto(l, corda)) continue;
        // The fit takes a 2nd partial a separation from a lower string's;
        // confirming the string, it stands further clear.
        if (serie.numeros[i] == 2 && !serie.emExcesso(i, false) && pertoDeAbaixo(serie, i, corda)) continue;
        if (concorda(serie, i)) return l.hertz;
    }
    return confirmaPorCima(serie, corda);
}

double LeitorTodasCordas::confirmaPorCima(const Serie& serie, std::size_t corda) const {
    if (serie.numeros.empty() || serie.numeros.front() != 1 || silenciosaAbaixo(corda)) return 0.0;
    const Linha& fundamental = linhas_[std::size_t(serie.linhas.front())];
    if (fundamental.potencia < razaoDb(kConfirmacaoDb) * fundamental.ruido) return 0.0;
    // Its fundamental's line, merged with a lower string's partial, lies
    // within a separation of where the fit puts it.
    if (serie.ajuste &&
        std::fabs(fundamental.hertz - serie.ajuste->fundamental) > kSeparacaoResolucoes * taxa_ / n_)
        return 0.0;
    int altas = 0;
    double maior = 0.0, hertz = 0.0;
    for (std::size_t i = 0; i < serie.linhas.size(); ++i) {
        const Linha& l = linhas_[std::size_t(serie.linhas[i])];
        if (serie.numeros[i] < 3 || serie.compartilhada[i] || l.potencia < razaoDb(kConfirmacaoDb) * l.ruido ||
            pertoDeAbaixo(serie, i, corda))
            continue;
        if (serie.ajuste && !concorda(serie, i)) continue;
        ++altas;
        if (l.potencia > maior) {
            maior = l.potencia;
            hertz = l.hertz;
        }
    }
    return altas >= kConfirmacaoAltas ? hertz : 0.0;
}

double LeitorTodasCordas::baixaMaisForte(const Serie& serie) const {
    double maior = 0.0, hertz = 0.0;
    for (std::size_t i = 0; i < serie.linhas.size() && serie.numeros[i] <= 2; ++i) {
        const Linha& l = linhas_[std::size_t(serie.linhas[i])];
        if (!serie.compartilhada[i] && l.potencia >= razaoDb(kConfirmacaoDb) * l.ruido && l.potencia > maior) {
            maior = l.potencia;
            hertz = l.hertz;
        }
    }
    return hertz;
}

bool LeitorTodasCordas::concorda(const Serie& serie, std::size_t i) const {
    const Linha& l = linhas_[std::size_t(serie.linhas[i])];
    const double previsto = serie_parciais::frequencia(serie.ajuste->f0, serie.ajuste->rigidez, serie.numeros[i]);
    const double folga = std::max(kAcordoDesvios * l.desvioHz, previsto * (std::exp2(kAcordoCents / 1200.0) - 1.0));
    return std::fabs(l.hertz - previsto) <= folga;
}

bool LeitorTodasCordas::pertoDeAbaixo(const Serie& serie, std::size_t i, std::size_t corda) const {
    const double quanto = kSeparacaoConfirmacao * kSeparacaoResolucoes * taxa_ / n_;
    for (std::size_t o = 0; o < alvos_.size(); ++o)
        if (series_[o].soa && alvos_[o] < alvos_[corda] && compartilhadaCom(serie, i, series_[o], quanto)) return true;
    return false;
}

bool LeitorTodasCordas::oitavaAcimaSemLeitura(std::size_t corda) const {
    for (std::size_t o = 0; o < alvos_.size(); ++o)
        if (vezesAbaixo(corda, o) == 2 && !series_[o].lida) return true;
    return false;
}

bool LeitorTodasCordas::abaixoSemLeitura(std::size_t corda, const std::vector<std::optional<LeituraPrecisa>>& lidas) const {
    for (std::size_t o = 0; o < alvos_.size(); ++o)
        if (vezesAbaixo(o, corda) > 0 && !lidas[o]) return true;
    return false;
}

bool LeitorTodasCordas::linhaEm(double hertz, double tolerancia) const {
    auto it = std::lower_bound(linhas_.begin(), linhas_.end(), hertz - tolerancia,
                               [](const Linha& l, double hz) { return l.hertz < hz; });
    return it != linhas_.end() && it->hertz <= hertz + tolerancia;
}

bool LeitorTodasCordas::ajustarProprias(Serie& serie, bool soImpares) {
    std::vector<serie_parciais::Parcial> parciais;
    for (std::size_t i = 0; i < serie.linhas.size(); ++i) {
        if (!serie.propria(i) || (soImpares && serie.numeros[i] % 2 == 0)) continue;
        Linha& l = linhas_[std::size_t(serie.linhas[i])];
        refinar(l);
        // A line in excess may be pulled by the lower string's partial on it.
        const double desvio = serie.compartilhada[i] ? std::hypot(l.desvioHz, serie.puxaoHz[i]) : l.desvioHz;
        parciais.push_back({serie.numeros[i], l.hertz, desvio});
    }
    serie.ajuste = parciais.empty() ? std::nullopt : serie_parciais::ajustar(parciais);
    return serie.ajuste.has_value();
}

const std::vector<std::optional<LeituraPrecisa>>& LeitorTodasCordas::ler(EstimadorFrequencia& estimador) {
    previas_ = leituras_;
    leituras_.assign(alvos_.size(), std::nullopt);
    if (alvos_.empty() || !estimador.somPresente()) return leituras_;
    const std::int64_t agora = estimador.inicioNota() + estimador.amostrasDesdeInicio();
    if (estimador.inicioNota() != inicioVisto_) {
        inicioVisto_ = estimador.inicioNota();
        std::fill(movendo_.begin(), movendo_.end(), false);
        for (auto& historico : historicoCurtas_) historico.clear();
        // One string struck again while the others ring: they may read on
        // across the onset (atravessar).
        const bool lendo = std::any_of(previas_.begin(), previas_.end(), [](const auto& l) { return l.has_value(); });
        inicioPonte_ = lendo ? inicioJanela_ : -1;
        antesDoInicio_ = previas_;
        atravessa_.assign(alvos_.size(), false);
    }
    const std::int64_t desde = std::min(estimador.amostrasDesdeInicio(), estimador.amostrasDesdeQueda());
    const int n = static_cast<int>(std::min<std::int64_t>(desde, EstimadorFrequencia::kMaximoAmostras));
    if (n < kMinimoAmostras) {
        atravessar(estimador, agora, leituras_);
        return leituras_;
    }
    anteriores_ = &previas_;
    lerJanela(estimador.amostrasRecentes(n), n, kIncertezaMaximaCents, leituras_);
    anteriores_ = nullptr;
    inicioJanela_ = agora - n;
    const std::vector<bool> porCima = porCima_;
    if (n >= kCurta + kCurta / 2) seguirMovimento(estimador, agora, n);
    // A string read on its upper partials alone: only while every string a
    // whole number of times under it reads (else those are that string's
    // partials), and from the second tick in a row (a lone tick is a lower
    // string's partials passing for its own).
    for (std::size_t c = 0; c < leituras_.size(); ++c) {
        std::optional<double>& porCimaAntes = porCimaAntes_[c];
        if (!porCima[c] || !leituras_[c]) {
            porCimaAntes.reset();
            continue;
        }
        if (abaixoSemLeitura(c, leituras_)) {
            leituras_[c].reset();
            porCimaAntes.reset();
            continue;
        }
        const std::optional<double> antes = porCimaAntes ? porCimaAntes : previas_[c] ? std::optional<double>(previas_[c]->cents) : std::nullopt;
        porCimaAntes = leituras_[c]->cents;
        if (!antes || std::fabs(*antes - leituras_[c]->cents) > kAcordoCents) leituras_[c].reset();
    }
    return leituras_;
}

void LeitorTodasCordas::seguirMovimento(EstimadorFrequencia& estimador, std::int64_t agora, int n) {
    // A peg turning: the long window smears the string's partials, the
    // newest stretch does not. Where the two disagree on a few ticks in a
    // row the string is moving, and the short one is given (also where
    // only it reads) until they agree again. And a string reads only while
    // the newest stretch still holds it.
    const std::vector<double> confirmacoes = confirmacoes_;
    const std::vector<double> baixasFortes = baixasFortes_;
    lerJanela(estimador.amostrasRecentes(kCurta), kCurta, kIncertezaMovimentoCents, curtas_);
    const double tolerancia = kBuscaCurtaResolucoes * taxa_ / kCurta;
    const double toleranciaForte = kBuscaForteResolucoes * taxa_ / kCurta;
    std::vector<bool> presentes(leituras_.size());
    for (std::size_t c = 0; c < leituras_.size(); ++c)
        presentes[c] = linhaEm(confirmacoes[c], tolerancia) ||
                       (baixasFortes[c] > 0.0 && linhaEm(baixasFortes[c], toleranciaForte));
    std::optional<std::vector<std::optional<LeituraPrecisa>>> medias;  // read when a string moves
    for (std::size_t c = 0; c < leituras_.size(); ++c) {
        const std::optional<LeituraPrecisa>& curta = curtas_[c];
        std::optional<LeituraPrecisa>& longa = leituras_[c];
        // A turning peg shows as short readings that run on smoothly from
        // tick to tick (a jump is another string's partials read in the
        // short window) and move; a steady misreading in the short window
        // does not move.
        std::vector<std::optional<double>>& historico = historicoCurtas_[c];
        const bool segue = curta && !historico.empty() && historico.back() &&
                           std::fabs(curta->cents - *historico.back()) <= kContinuidadeCents;
        historico.push_back(curta ? std::optional<double>(curta->cents) : std::nullopt);
        if (historico.size() > std::size_t(kTiquesMovimento) + 1) historico.erase(historico.begin());
        const bool discordam = curta && longa &&
                               std::fabs(longa->cents - curta->cents) >
                                   std::max(kMovimentoCents, 3.0 * std::hypot(longa->incerteza, curta->incerteza));
        bool seguidas = historico.size() == std::size_t(kTiquesMovimento) + 1;
        for (std::size_t k = 0; seguidas && k < historico.size(); ++k)
            seguidas = historico[k] && (k == 0 || std::fabs(*historico[k] - *historico[k - 1]) <= kContinuidadeCents);
        // It moves further than the short window reads surely (a weak bass
        // string's short readings wander by cents).
        const bool move = seguidas && std::fabs(*historico.back() - *historico.front()) >
                                          std::max(kMovimentoCents, kMovimentoIncertezas * curta->incerteza);
        if (!movendo_[c] && move && (!longa || discordam)) movendo_[c] = true;
        // Still moving: the newest short window ends here; none of the
        // short readings before it was steady.
        if (movendo_[c] && (move || !curta)) ultimoMovimento_[c] = agora;
        // The long window holds no movement any more: it reads again.
        if (movendo_[c] && agora - ultimoMovimento_[c] >= n) movendo_[c] = false;
        if (movendo_[c]) {
            // Moving: the short reading where it runs on, else none (the
            // long one lags); once the medium window holds no movement,
            // its reading (surer than the short one's).
            longa = segue ? curta : std::nullopt;
            if (n >= kMedia && agora - ultimoMovimento_[c] >= kMedia - kCurta) {
                if (!medias) {
                    medias.emplace();
                    lerJanela(estimador.amostrasRecentes(kMedia), kMedia, kIncertezaMaximaCents, *medias);
                }
                if ((*medias)[c]) longa = (*medias)[c];
            }
        } else if (longa && !presentes[c]) {
            // Its confirming partial has died away: the long window only
            // remembers the string.
            longa.reset();
        }
    }
}

void LeitorTodasCordas::atravessar(EstimadorFrequencia& estimador, std::int64_t agora,
                                   std::vector<std::optional<LeituraPrecisa>>& saida) {
    saida.assign(alvos_.size(), std::nullopt);
    // Not after a hand damped the strings, nor with too little behind.
    if (inicioPonte_ < 0 || estimador.amostrasDesdeQueda() < estimador.amostrasDesdeInicio()) return;
    const int n = static_cast<int>(std::min<std::int64_t>(agora - inicioPonte_, EstimadorFrequencia::kMaximoAmostras));
    if (n < kMinimoAmostras) return;
    // Which strings rang on: their fundamental and 2nd partial did not grow
    // (a struck string's do). Judged each tick on all that followed the
    // onset until they are found: the longer, the better lines close to the
    // struck string's are told from it (a string whose partials lie on the
    // struck one's grows with it).
    const int janela = static_cast<int>(estimador.amostrasDesdeInicio());
    if (janela < SeletorCorda::janelaPara(taxa_, alvos_)) return;
    for (std::size_t c = 0; c < alvos_.size(); ++c) {
        if (!antesDoInicio_[c] || atravessa_[c]) continue;
        const std::optional<EstimadorFrequencia::SerieNova> serie = estimador.serieNova(alvos_[c], janela);
        atravessa_[c] = serie && !serie->baixasCresceram;
    }
    if (std::none_of(atravessa_.begin(), atravessa_.end(), [](bool a) { return a; })) return;
    anteriores_ = &antesDoInicio_;
    lerJanela(estimador.amostrasRecentes(n), n, kIncertezaMaximaCents, saida);
    anteriores_ = nullptr;
    inicioJanela_ = agora - n;
    for (std::size_t c = 0; c < saida.size(); ++c) {
        const std::optional<LeituraPrecisa>& antes = antesDoInicio_[c];
        if (!atravessa_[c] || !antes || (saida[c] && std::fabs(saida[c]->cents - antes->cents) > kPonteCents))
            saida[c].reset();
    }
}

void LeitorTodasCordas::lerJanela(const double* amostras, int n, double incertezaMaxima,
                                  std::vector<std::optional<LeituraPrecisa>>& saida) {
    saida.assign(alvos_.size(), std::nullopt);
    confirmacoes_.assign(alvos_.size(), 0.0);
    baixasFortes_.assign(alvos_.size(), 0.0);
    porCima_.assign(alvos_.size(), false);
    acharLinhas(amostras, n);

    const double separacao = kSeparacaoResolucoes * taxa_ / n;
    const std::size_t cordas = alvos_.size();
    series_.assign(cordas, Serie());
    // From the lowest string up: a line a lower sounding string's fit puts
    // a partial on is shared, and a string sounds only while an unshared
    // fundamental or 2nd partial of its own stands clear. Of the series
    // near its target, the one whose unshared partials explain the most
    // wins: a lower string's partials pose as a series near many a target.
    // A lower string is fitted before any higher one can claim its upper
    // partials: its stiffness, from all of them, says where they lie.
    std::vector<std::size_t> ordem(cordas);
    for (std::size_t c = 0; c < cordas; ++c) ordem[c] = c;
    std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) { return alvos_[a] < alvos_[b]; });
    auto marcar = [&](Serie& s, std::size_t c, bool soAbaixo) {
        for (std::size_t i = 0; i < s.linhas.size(); ++i) {
            bool compartilhada = false;
            // What confirms a string must stand well clear of the others;
            // a fundamental close by may still (confirmaDePerto).
            const bool confirma = s.numeros[i] <= 2 && soAbaixo;
            const double quanto = confirma && s.numeros[i] == 2 ? kSeparacaoConfirmacao * separacao : separacao;
            for (std::size_t o = 0; o < cordas && !compartilhada; ++o) {
                if (o == c || !series_[o].soa || (soAbaixo && alvos_[o] >= alvos_[c])) continue;
                compartilhada = compartilhadaCom(s, i, series_[o], quanto);
            }
            s.compartilhada[i] = compartilhada;
            if (soAbaixo) s.perto[i] = confirma && s.numeros[i] == 1 && !compartilhada && pertoDeAbaixo(s, i, c);
            if (!soAbaixo || !compartilhada) continue;
            // How much of the line the lower strings sharing it explain:
            // each (a string that reads) as much as its partials either
            // side of the one there. Unknown where a string lends it a
            // partial it does not put there, or reads none.
            const Linha& l = linhas_[std::size_t(s.linhas[i])];
            double esperada = 0.0, puxao = 0.0;
            bool conhecida = true;
            for (std::size_t o = 0; o < cordas && conhecida; ++o) {
                if (o == c || !series_[o].soa || alvos_[o] >= alvos_[c] || !compartilhadaCom(s, i, series_[o], separacao)) continue;
                double previsto = 0.0;
                const double p = potenciaEsperada(series_[o], l.hertz, previsto);
                conhecida = p > 0.0 && std::fabs(previsto - l.hertz) < separacao && series_[o].lida;
                esperada += p;
                puxao = std::max(puxao, std::fabs(previsto - l.hertz) * std::sqrt(p / l.potencia));
            }
            s.excesso[i] = conhecida && esperada > 0.0 ? l.potencia / esperada : 0.0;
            s.puxaoHz[i] = puxao;
        }
    };
    for (const std::size_t c : ordem) {
        candidatas(alvos_[c], n, candidatas_);
        double melhor = 0.0;
        for (Serie& s : candidatas_) {
            marcar(s, c, true);
            bool confirmada = false, impar = false;
            double pontos = 0.0;
            // A fundamental on a lower string's partial that stands far
            // over what that string lends the line, with a 2nd or 3rd
            // partial of its own or also over it: the string sounds there
            // (an E4 or B3 nearly in tune), and its lines in excess count
            // as its own. Not while a lower string a whole number of times
            // under is silent: its unclaimed partials would be the excess.
            bool porExcesso = false, apoio = false;
            for (std::size_t i = 0; i < s.linhas.size(); ++i) {
                const Linha& l = linhas_[std::size_t(s.linhas[i])];
                if (s.numeros[i] == 1 && s.emExcesso(i, false) && l.potencia >= razaoDb(kConfirmacaoDb) * l.ruido) porExcesso = true;
                if ((s.numeros[i] == 2 || s.numeros[i] == 3) && s.propria(i)) apoio = true;
            }
            if (!(porExcesso && apoio) || silenciosaAbaixo(c)) std::fill(s.excesso.begin(), s.excesso.end(), 0.0);
            for (std::size_t i = 0; i < s.linhas.size(); ++i) {
                if (!s.propria(i)) continue;
                const Linha& l = linhas_[std::size_t(s.linhas[i])];
                const bool clara = s.compartilhada[i] ? s.emExcesso(i, false) : l.potencia >= razaoDb(kConfirmacaoDb) * l.ruido;
                if (s.numeros[i] <= 2 && clara) confirmada = true;
                if (s.numeros[i] <= kImparesAte && s.numeros[i] % 2 == 1) impar = true;
                // How far it stands above the level a line needs, up to a bound.
                pontos += std::clamp(10.0 * std::log10(l.potencia / l.ruido) - kLinhaAcimaDb, 0.0, kSalienciaMaximaDb);
            }
            // Even partials alone are a string an octave up (DADGAD's D4
            // under D3).
            if (continua(s, c)) pontos *= kContinuidadePeso;
            if (!confirmada) confirmada = confirmaPorCima(s, c) > 0.0;
            if (!confirmada || !impar || pontos <= melhor) continue;
            melhor = pontos;
            series_[c] = s;
        }
        series_[c].soa = melhor > 0.0 && ajustarProprias(series_[c]);
        series_[c].lida = series_[c].soa && confirmaAjuste(series_[c], c) > 0.0;
    }
    // Then each sounding string without the lines the higher ones claim.
    for (const std::size_t c : ordem) {
        if (!series_[c].soa) continue;
        marcar(series_[c], c, false);
        if (!ajustarProprias(series_[c])) series_[c].soa = false;
    }
    // Lowest first: whether a lower string reads decides whether what
    // confirms a higher one may be that string's.
    for (const std::size_t c : ordem) {
        Serie& s = series_[c];
        if (!s.soa || !s.ajuste) continue;
        // A string an octave up that reads none may hide its lines in this
        // one's even partials (DADGAD's D3 on D2's), pulling them: this
        // string is fitted, and confirmed, on its odd partials alone.
        if (oitavaAcimaSemLeitura(c) && !ajustarProprias(s, true)) continue;
        const double confirmacao = confirmaAjuste(s, c);
        if (confirmacao <= 0.0) continue;
        const int numero = static_cast<int>(std::lround(confirmacao / s.ajuste->fundamental));
        if (deCordaSemLeitura(confirmacao, numero, c, saida, kSeparacaoConfirmacao * separacao)) continue;
        const bool porCima = numero >= 3;
        if (porCima && abaixoSemLeitura(c, saida)) continue;
        const double f1 = s.ajuste->fundamental;
        const double cents = 1200.0 * std::log2(f1 / alvos_[c]);
        const double incerteza = 1200.0 / std::numbers::ln2 * s.ajuste->incertezaHz / f1;
        // Without its own fundamental the fit reaches it from further up,
        // where stiffness and the fundamental trade off.
        const bool semFundamental = s.numeros.front() != 1 || !s.propria(0);
        if (std::fabs(cents) > kFaixaCents ||
            incerteza > (semFundamental ? kFracaoIncertezaSemFundamental : 1.0) * incertezaMaxima)
            continue;
        saida[c] = LeituraPrecisa{f1, cents, incerteza};
        confirmacoes_[c] = confirmacao;
        baixasFortes_[c] = baixaMaisForte(s);
        porCima_[c] = porCima;
    }
}
