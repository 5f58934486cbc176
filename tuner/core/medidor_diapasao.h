#pragma once
// MedidorDiapasao: the "take the pitch from an instrument" listening on a
// recorder's blocks (the same the analyser and the precise reading get).
// Idle until iniciar(); then each block goes to a fresh OuvinteDiapasao
// until it has an outcome, which stays readable until the next iniciar().
// The main window's chooser button and the tracking tool both run it.

#include "audio/audio_listener.h"
#include "platform/core/component.h"
#include "tuner/core/ouvinte_diapasao.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TRecorder;

class MedidorDiapasao : public platform::Component {
public:
    // Registers with `gravador` (borrowed; the link is dropped by whichever
    // of the two goes first). taxaAmostragem and degrau as for the estimator.
    MedidorDiapasao(TRecorder& gravador, double taxaAmostragem, double degrau);
    ~MedidorDiapasao() override;

    // Starts listening from the next block, naming notes at `atual`;
    // forgets any earlier outcome.
    void iniciar(Diapasao atual);
    // Stops listening; no outcome.
    void cancelar();
    // Told after every block listened to (progress) and when the outcome comes.
    void definirAoAtualizar(std::function<void()> aoAtualizar);

    bool ouvindo() const { return ouvinte_ && !ouvinte_->terminado(); }
    double progresso() const { return ouvinte_ ? ouvinte_->progresso() : 0.0; }
    std::optional<ResultadoDiapasao> resultado() const {
        return ouvinte_ ? ouvinte_->resultado() : std::nullopt;
    }

protected:
    void Notification(platform::Component* component, Operation operation) override;

private:
    void aoGravador(platform::Component* sender, TAudioEvent event);

    TRecorder* gravador_;
    double taxa_;
    double degrau_;
    Diapasao atual_;
    std::unique_ptr<OuvinteDiapasao> ouvinte_;
    std::function<void()> aoAtualizar_;
    std::vector<double> bloco_;
};
