#pragma once
// LeitorTodasCordas: every string of the tuning read at once from one strum.
// No widgets.
//
// A strum's strings interleave their partials (a low E's 3rd and 4th lie on
// B3 and E4, an A's 3rd on E4 too), so no string can be read at its own
// peak. On each reading:
//
//  - Lines. The newest samples since the last onset, or since a hand damped
//    every string (at most 1.49 s), under a Hann window, transformed with
//    twice as many points; every line standing kLinhaAcimaDb above the
//    level around it, and not a sidelobe of a far stronger one, is a
//    candidate partial.
//  - Series. For each string, every series (serie_parciais, with its own
//    stiffness) found up from a line near its target, or near twice or
//    three times it.
//  - Together, from the lowest string up. A line within
//    kSeparacaoResolucoes resolution bins of a partial a lower sounding
//    string's fit puts there is shared: it counts for neither (two partials
//    that close pull each other's peaks). A string sounds only while an
//    unshared line of its own, its fundamental or its 2nd partial, stands
//    kConfirmacaoDb clear (a 2nd partial, or a fundamental that does not
//    stand out over the lines about it, also clear by kSeparacaoConfirmacao
//    of the lower strings' partials), with an odd partial among its
//    unshared ones (even ones alone are a string an octave up); of its
//    series, the one whose unshared partials explain the most wins, the one
//    that continues the string's last reading by far. A string nearly in
//    tune with a lower one's partials sounds too where its fundamental
//    stands kExcessoDb over what that string lends the line (the lower
//    string's partials either side of it); those lines then count as its
//    own, their pull counted in the reading's uncertainty. A string whose
//    fundamental and 2nd partial both lie on lower strings' partials (an
//    octave or a twelfth above one) sounds on kConfirmacaoAltas upper
//    partials of its own standing clear, while every string a whole number
//    of times under it reads, from the second tick in a row it does. Each
//    sounding string is then fitted again without the lines the higher
//    ones claim (and on its odd partials alone while the string an octave
//    up reads none: that string's lines lie on its even ones). A string
//    that was not played finds only other strings' partials, all shared:
//    it reads none, never a neighbour's partial; nor does a muted one.
//  - Each sounding string reads the fundamental of that fit, when the fit
//    agrees with the partial that confirmed it and is sure within
//    kIncertezaMaximaCents (half that without its own fundamental), and
//    only while the newest kCurta samples still hold that partial, or the
//    stronger of its own fundamental and 2nd partial; not while the
//    confirming partial lies on a harmonic of a lower string that sounds
//    but reads none.
//  - A turning peg: the newest kCurta samples are read too; a string whose
//    short readings move smoothly away from the long one reads on them,
//    then on kMedia samples, until the long window holds no movement.
//  - One string struck again while the others ring: until the window since
//    that onset is long enough to read, a string whose fundamental and 2nd
//    partial did not grow at it reads on across it, on the window from
//    before, while it stays within kPonteCents of what it read then. The
//    struck string waits for its own window.
//
// It reads the estimator's history and onsets (the same as the precise
// reading's) and takes no transform while nothing sounds.

#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/serie_parciais.h"
#include "tuner/core/transformada_real.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class LeitorTodasCordas {
public:
    static constexpr int kMinimoAmostras = 5120;  // no reading from fewer samples since the onset (0.46 s)
    static constexpr double kLinhaAcimaDb = 15.0;
    static constexpr double kConfirmacaoDb = 20.0;
    static constexpr double kSeparacaoResolucoes = 2.0;
    static constexpr double kSeparacaoTomada = 2.5;  // for a line the other string's series took
    // A 2nd partial that confirms a string must stand this much further
    // clear of the lower strings' partials; so must a fundamental that does
    // not stand out kDestaqueDb over every line within kDestaqueResolucoes.
    static constexpr double kSeparacaoConfirmacao = 2.0;
    static constexpr double kDestaqueDb = 10.0;
    static constexpr double kDestaqueResolucoes = 6.0;
    // A string's fundamental on a lower string's partial that stands this
    // much over what that string lends the line confirms the string, with
    // its 2nd or 3rd partial also kExcessoApoioDb over.
    static constexpr double kExcessoDb = 15.0;
    static constexpr double kExcessoApoioDb = 3.0;
    // Of a string's series, one whose fundamental continues its last reading
    // (within kContinuidadeSerieCents) counts this many times its saliency:
    // near-equal series (an octave string's under a low one's) take turns
    // otherwise, and the reading jumps between them.
    static constexpr double kContinuidadePeso = 3.0;
    static constexpr double kContinuidadeSerieCents = 5.0;
    // A string whose fundamental and 2nd partial both lie on lower strings'
    // partials (an octave or a twelfth above one) sounds on its upper
    // partials: this many of them, from the 3rd up, standing clear of every
    // lower string's by kSeparacaoConfirmacao separations, where the fit
    // puts them, with its fundamental's line clear where the fit puts it.
    static constexpr int kConfirmacaoAltas = 3;
    // A fit without the string's own fundamental (not found, or shared, as
    // such a string's) reaches it from further up, where stiffness and the
    // fundamental trade off: it must be this much surer.
    static constexpr double kFracaoIncertezaSemFundamental = 0.5;
    static constexpr double kIncertezaMaximaCents = 1.0;
    static constexpr double kFaixaCents = 100.0;  // a string's fundamental, either side of its target
    // The short window (0.37 s) that follows a turning peg, and how far its
    // reading must stray from the long one's to be given instead.
    static constexpr int kCurta = 4096;
    static constexpr int kMedia = 8192;  // a moving string's, once its pitch holds
    static constexpr double kMovimentoCents = 1.0;
    static constexpr double kMovimentoIncertezas = 4.0;  // and this many of the short reading's uncertainties
    static constexpr int kTiquesMovimento = 3;
    // A peg turns at most some 60 cents a second: 3 cents a tick.
    static constexpr double kContinuidadeCents = 3.0;
    // A moving string's partials smear even in the short window: it reads
    // less surely there.
    static constexpr double kIncertezaMovimentoCents = 3.0;
    // A string still sounds while the short window holds a line within
    // this many of its resolution bins of the partial that confirmed it.
    static constexpr double kBuscaCurtaResolucoes = 1.5;
    // Or within this many of the stronger of its own fundamental and 2nd
    // partial (a low string's fundamental under a laptop's high-pass is too
    // weak to show in the short window; its 2nd partial is not).
    static constexpr double kBuscaForteResolucoes = 1.0;
    // A confirming partial agrees with the fit within this many deviations,
    // or this many cents.
    static constexpr double kAcordoDesvios = 4.0;
    static constexpr double kAcordoCents = 2.0;
    // A string that rang on across an onset, its fundamental and 2nd
    // partial not grown, reads on the window from before the onset while
    // the new one is too short, as long as it stays this close to what it
    // read before.
    static constexpr double kPonteCents = 1.0;

    LeitorTodasCordas(double taxaAmostragem, double degrau);
    ~LeitorTodasCordas();

    // The strings' targets, Hz (> 0), in the tuning's order (concert pitch
    // and each string's offset already applied). Drops every reading.
    void definirAlvos(std::vector<double> alvos);
    const std::vector<double>& alvos() const { return alvos_; }
    // Drops every reading (the device opened again, the mode switched).
    void esquecer();

    // One tick: every string read afresh from the newest samples. The
    // readings stay in force until the next call; cents are from each
    // string's own target.
    const std::vector<std::optional<LeituraPrecisa>>& ler(EstimadorFrequencia& estimador);
    const std::vector<std::optional<LeituraPrecisa>>& leituras() const { return leituras_; }

private:
    struct Linha {
        double hertz = 0.0;
        double potencia = 0.0;  // at its peak, as the transform has it
        double ruido = 0.0;     // the level around it
        double desvioHz = 0.0;  // the noise's standard deviation of its frequency
        bool refinada = false;  // hertz and desvioHz from the exact windowed spectrum
    };
    struct Serie {
        std::vector<int> linhas;  // index into linhas_, one per partial found
        std::vector<int> numeros;
        std::optional<serie_parciais::Ajuste> ajuste;
        std::vector<bool> compartilhada;  // per partial
        std::vector<bool> perto;  // per partial: within kSeparacaoConfirmacao of a lower string's
        std::vector<double> excesso;  // per shared partial: its power over what the lower strings explain (ratio; 0: unknown)
        std::vector<double> puxaoHz;  // per shared partial: how far those lower strings' partials may pull it
        bool soa = false;
        bool lida = false;  // sounds, and its fit agreed with what confirmed it, when it was chosen
        // Partial i shared, but standing kExcessoDb (or, at `apoio`,
        // kExcessoApoioDb) over what the lower strings lend its line.
        bool emExcesso(std::size_t i, bool apoio) const;
        // Partial i counts as the string's own: unshared, or in excess at apoio.
        bool propria(std::size_t i) const { return !compartilhada[i] || emExcesso(i, true); }
    };

    // While the window since an onset is too short: the strings that rang
    // on across it, on the window from before it.
    void atravessar(EstimadorFrequencia& estimador, std::int64_t agora, std::vector<std::optional<LeituraPrecisa>>& saida);
    // A turning peg: the newest kCurta samples read against the long window's readings.
    void seguirMovimento(EstimadorFrequencia& estimador, std::int64_t agora, int n);
    // Every string read on the newest `n` samples into `saida`.
    void lerJanela(const double* amostras, int n, double incertezaMaxima,
                   std::vector<std::optional<LeituraPrecisa>>& saida);
    void acharLinhas(const double* amostras, int n);
    Serie seguirSerie(double f0, int n) const;
    // Every distinct series found up from a line near `alvo` (or twice or
    // three times it).
    void candidatas(double alvo, int n, std::vector<Serie>& series) const;
    // Fits `serie` from its unshared partials (or its odd ones alone);
    // false when none is left.
    bool ajustarProprias(Serie& serie, bool soImpares = false);
    // The stronger of the series' own fundamental and 2nd partial that
    // stands kConfirmacaoDb clear, Hz; 0 when neither does.
    double baixaMaisForte(const Serie& serie) const;
    // Whether partial i of `serie` lies where its fit puts it (within
    // kAcordoDesvios deviations, or kAcordoCents).
    bool concorda(const Serie& serie, std::size_t i) const;
    // Whether the fit agrees with a partial that confirms the string (its
    // fundamental or 2nd partial, unshared, standing clear): a series fitted
    // through another string's lines does not.
    // Its frequency, Hz; 0 when none agrees.
    double confirmaAjuste(const Serie& serie, std::size_t corda) const;
    // Whether a fundamental close to a lower string's partial still confirms
    // its string: it stands out over the lines about it, and no lower string
    // a whole number of times under it is silent.
    bool confirmaDePerto(const Linha& linha, std::size_t corda) const;
    // Whether the string sounds on its upper partials (kConfirmacaoAltas);
    // the strongest of them, Hz, or 0. Without a fit yet, whether it may.
    double confirmaPorCima(const Serie& serie, std::size_t corda) const;
    // Whether partial i of `serie` lies within kSeparacaoConfirmacao
    // separations of a partial of a lower sounding string.
    bool pertoDeAbaixo(const Serie& serie, std::size_t i, std::size_t corda) const;
    // Whether the string an octave above `corda` was not read when chosen.
    bool oitavaAcimaSemLeitura(std::size_t corda) const;
    // Whether a lower string a whole number of times under `corda` reads none in `lidas`.
    bool abaixoSemLeitura(std::size_t corda, const std::vector<std::optional<LeituraPrecisa>>& lidas) const;
    // Whether the series' fundamental continues the string's reading of the
    // tick before (only while the long window is read).
    bool continua(const Serie& serie, std::size_t corda) const;
    // Whether a lower string a whole number of times under `corda` reads
    // none: its partials, unclaimed, would pose as this string's.
    bool silenciosaAbaixo(std::size_t corda) const;
    // The whole number of times string `o`'s target lies under `corda`'s
    // (within half kFaixaCents); 0 when none, or when `o` is not lower.
    int vezesAbaixo(std::size_t o, std::size_t corda) const;
    // Whether `hertz`, partial `numero` of `corda`, lies within `tolerancia`
    // on a harmonic of a lower string a whole number of times under that
    // sounds (a line stands clear about its target) but reads none in
    // `lidas`: an octave string's partials when its neighbour below could
    // not be read (DADGAD's muted D4 on an unresolved D3).
    bool deCordaSemLeitura(double hertz, int numero, std::size_t corda,
                           const std::vector<std::optional<LeituraPrecisa>>& lidas, double tolerancia) const;
    // The power `outra` (a sounding string) may lend a line at `hertz`: its
    // partials either side of the one there, the stronger; 0 when neither was found.
    double potenciaEsperada(const Serie& outra, double hertz, double& previstoHz) const;
    // Whether a line of the last window read lies within `tolerancia` Hz of `hertz`.
    bool linhaEm(double hertz, double tolerancia) const;
    // The line's peak on the exact windowed spectrum, once: the transform's
    // grid only starts it.
    void refinar(Linha& linha);
    // Whether partial i of `serie` is shared with `outra` (a sounding string).
    bool compartilhadaCom(const Serie& serie, std::size_t i, const Serie& outra, double separacao) const;

    double taxa_;
    double degrau_;
    std::vector<double> alvos_;
    std::vector<std::optional<LeituraPrecisa>> leituras_;
    std::vector<std::optional<LeituraPrecisa>> curtas_;  // on the short window
    std::vector<double> confirmacoes_;  // per string read: its confirming partial, Hz
    // Per string read: the stronger of its own fundamental and 2nd partial, Hz (0: neither).
    std::vector<double> baixasFortes_;
    std::vector<bool> porCima_;  // per string read: confirmed on its upper partials
    // Per string: its reading of the tick before, when confirmed on its upper partials.
    std::vector<std::optional<double>> porCimaAntes_;
    std::vector<bool> movendo_;  // per string: its peg is turning (or the long window still holds the turn)
    std::vector<std::int64_t> ultimoMovimento_;  // per string: sample number where it was last seen moving
    // Per string: its short readings of the last ticks, cents, oldest first.
    std::vector<std::vector<std::optional<double>>> historicoCurtas_;  // per string: ticks in a row its two windows disagreed
    std::int64_t inicioVisto_ = -1;  // the onset the readings follow
    std::int64_t inicioJanela_ = -1;  // sample number where the last reading's window began
    // Across an onset: where the window before it began (-1: nothing read
    // then), the readings just before it, and per string whether it rang on.
    std::int64_t inicioPonte_ = -1;
    std::vector<std::optional<LeituraPrecisa>> antesDoInicio_;
    std::vector<bool> atravessa_;
    std::vector<Linha> linhas_;  // by frequency
    int n_ = 0;                  // samples under the window
    std::vector<Serie> series_;
    std::vector<Serie> candidatas_;
    // The readings of the tick before, while the long window is read; else null.
    const std::vector<std::optional<LeituraPrecisa>>* anteriores_ = nullptr;
    std::vector<std::optional<LeituraPrecisa>> previas_;
    JanelaHann janela_;
    std::vector<double> janelada_;
    std::vector<double> rascunho_;
    std::array<std::unique_ptr<TransformadaReal>, 5> transformadas_;  // 8192 .. 32768 points (and spare)
};
