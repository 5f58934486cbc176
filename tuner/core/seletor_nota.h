#pragma once
// SeletorNota: the equal-tempered note nearest what is played, from C1 to
// C7 at the concert pitch in force, for tuning anything without a tuning.
// No widgets.
//
// At an onset, once a 2048-sample window (0.19 s) fits after it: every note
// that one of the strongest lines could be a partial of (the line divided
// by 1..5) is a candidate; each is read as a string would be (its series
// near the note, the fundamental or the 2nd partial standing clear, octave
// above and below refused) and the one whose series explains the most of
// what grew at the onset, its own low partials included, names the note.
// Then the note follows the reading: one more than kTrocaCents from its
// note moves to the note nearest it (a slow glide, a peg turned far).
// While something sounds and the reading has been missing for
// kProcurarSegundos, the notes are looked for again, every as often.
// Silence keeps the note.

#include "tuner/core/estimador_frequencia.h"
#include "tunings/diapasao.h"

#include <cstdint>
#include <optional>
#include <vector>

class SeletorNota {
public:
    static constexpr int kNotaMinima = 24;  // C1
    static constexpr int kNotaMaxima = 96;  // C7
    static constexpr int kJanela = 2048;
    static constexpr int kLinhas = 6;       // strongest lines looked at
    static constexpr int kParcialMaximo = 5;  // a line may be up to this partial of its note
    static constexpr double kTrocaCents = 60.0;
    static constexpr double kProcurarSegundos = 0.3;

    explicit SeletorNota(double taxaAmostragem) : taxa_(taxaAmostragem) {}

    void definirDiapasao(Diapasao diapasao) { diapasao_ = diapasao; }
    Diapasao diapasao() const { return diapasao_; }
    // The note's target, Hz, at the concert pitch in force.
    double alvo(int nota) const { return diapasao_.frequencia(nota); }
    // The note aimed at: MIDI number, or nothing before the first one.
    std::optional<int> nota() const { return nota_; }
    // Forgets the note (a mode switched on anew).
    void esquecer();

    // One tick, before the reading: the note to read at when a new one was
    // found; nothing when it stays.
    std::optional<int> avaliar(EstimadorFrequencia& estimador);
    // The same tick, after the reading taken at the note's target: the
    // neighbour note when the reading strayed that far; nothing otherwise.
    std::optional<int> acompanhar(const std::optional<LeituraPrecisa>& leitura);

private:
    std::optional<int> identificar(EstimadorFrequencia& estimador);
    int maisProxima(double hertz) const;

    double taxa_;
    Diapasao diapasao_;
    std::optional<int> nota_;
    std::int64_t inicioTratado_ = -1;       // the onset whose note was found (or given up)
    std::int64_t ultimaProcura_ = INT64_MIN / 2;  // sample number of the last search
    std::int64_t ultimaLeitura_ = INT64_MIN / 2;  // sample number of the last reading
    std::int64_t agora_ = 0;                // sample number of the tick under way
    std::vector<std::optional<EstimadorFrequencia::SerieNova>> series_;  // one per candidate, reused
};
