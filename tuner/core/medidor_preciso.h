#pragma once
// MedidorPreciso: the precise reading beside the needle. Its owner hands it
// every captured sample as soon as the recorder has it (acrescentar, from
// TRecorder::OnFresh) and asks for a fresh reading at every tick of the
// needle (atualizar): the EstimadorFrequencia then reads the selected
// string's fundamental near the target it was given from the newest samples.
// The reading stays in force until the next tick that has new samples.
//
// The device opening again (aeOpen) starts the history afresh, as the
// analyser's does; a new target drops the reading until the next tick.
//
// Modes (ModoAfinacao). With strings picked by hand (the default) the target
// is whatever the owner gives. In auto mode each tick first asks the
// SeletorCorda whether a new onset's string is known; in chromatic mode the
// SeletorNota which note sounds, and after the reading whether it strayed to
// a neighbour. Either answer goes to the owner (definirAoEscolher), who
// aims at it (definirAlvo) before the tick reads. In all-strings mode each
// tick reads every string of the tuning (LeitorTodasCordas); the reading
// beside the needle is then the selected string's among them.
// While the setup assistant is the active window the samples still enter
// the history but nothing is estimated and the reading is left as it was.

#include "audio/audio_listener.h"
#include "platform/core/component.h"
#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/leitor_todas_cordas.h"
#include "tuner/core/seletor_corda.h"
#include "tuner/core/seletor_nota.h"
#include "tunings/diapasao.h"
#include "tunings/modo_afinacao.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TRecorder;

class MedidorPreciso : public platform::Component {
public:
    // Listens to `gravador` (borrowed; the link is dropped by whichever of
    // the two goes first) for its openings. taxaAmostragem and degrau as for
    // the estimator, in the units of TRecorder::SampleValue.
    MedidorPreciso(TRecorder& gravador, double taxaAmostragem, double degrau);
    ~MedidorPreciso() override;

    // Target of the selected string, Hz; none (or <= 0): nothing is read.
    // Another target than before drops the reading.
    void definirAlvo(std::optional<double> alvo);
    // The reading is not refreshed while this answers true. Empty: never.
    void definirAssistenteAtivo(std::function<bool()> assistenteAtivo);
    // Told after every tick that estimated and whenever the reading is dropped.
    void definirAoMedir(std::function<void()> aoMedir);

    // What the tuner aims at. Switching mode forgets the string or note
    // found so far; the onset under way may be looked at again.
    void definirModo(ModoAfinacao modo);
    ModoAfinacao modo() const { return modo_; }
    // Auto and all-strings modes: the targets (Hz) of the tuning's strings,
    // in its order.
    void definirCordas(std::vector<double> alvos);
    // Chromatic mode: the concert pitch the notes follow.
    void definirDiapasao(Diapasao diapasao) { seletorNota_.definirDiapasao(diapasao); }
    // Told, during a tick, the index of the string plucked (auto) or the
    // MIDI note heard (chromatic) whenever it changes.
    void definirAoEscolher(std::function<void(int)> aoEscolher) { aoEscolher_ = std::move(aoEscolher); }
    // Chromatic mode: the note aimed at, or nothing before the first.
    std::optional<int> notaCromatica() const { return seletorNota_.nota(); }
    // The target of MIDI note `nota` at the concert pitch in force, Hz.
    double alvoNota(int nota) const { return seletorNota_.alvo(nota); }

    // The newest `quantidade` samples, oldest first, as TRecorder::OnFresh
    // gives them.
    void acrescentar(const int* valores, int quantidade);
    // One tick: a fresh reading from the newest samples, when samples came
    // since the last one (and the assistant is not active).
    void atualizar();

    const std::optional<LeituraPrecisa>& leitura() const { return leitura_; }
    // All-strings mode: each string's reading, in the tuning's order (none
    // where a string reads none); empty in the other modes.
    const std::vector<std::optional<LeituraPrecisa>>& leiturasCordas() const { return leiturasCordas_; }

    // How often the capture should deliver, ms: often while something sounds
    // (each tick then reads samples at most about one delivery old), seldom
    // once kSilencioAntesDeEspacar seconds of samples have passed without
    // sound (each delivery wakes the sound server: idle costs least with
    // long ones), and seldom before anything has sounded.
    static constexpr int kEntregaComSomMs = 25;
    static constexpr int kEntregaEmSilencioMs = 100;
    static constexpr double kSilencioAntesDeEspacar = 2.0;
    int periodoEntrega() const {
        return amostrasSemSom_ < amostrasAteEspacar_ ? kEntregaComSomMs : kEntregaEmSilencioMs;
    }

protected:
    void Notification(platform::Component* component, Operation operation) override;

private:
    void aoGravador(platform::Component* sender, TAudioEvent event);
    void avisar();
    void escolher(std::optional<int> escolha);
    std::optional<LeituraPrecisa> lerTodas();

    TRecorder* gravador_;
    EstimadorFrequencia estimador_;
    std::optional<double> alvo_;
    std::optional<LeituraPrecisa> leitura_;
    std::function<bool()> assistenteAtivo_;
    std::function<void()> aoMedir_;
    std::function<void(int)> aoEscolher_;
    ModoAfinacao modo_ = ModoAfinacao::cordas;
    SeletorCorda seletorCorda_;
    SeletorNota seletorNota_;
    LeitorTodasCordas leitorTodas_;
    std::vector<std::optional<LeituraPrecisa>> leiturasCordas_;
    std::vector<double> amostras_;
    bool novas_ = false;  // samples came since the last estimate
    // Samples since something last sounded; the limit for periodoEntrega.
    std::int64_t amostrasAteEspacar_;
    std::int64_t amostrasSemSom_;
};
