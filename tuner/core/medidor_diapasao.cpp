/*
 * Forwards each recorder block to the current OuvinteDiapasao while it is still listening, copying
 * the samples into doubles, and calls the update callback after each one. A device reopening
 * replaces the listener with a fresh one at the same pitch. The recorder's removal clears
 * gravador_, so the destructor skips unregistering from it.
 */
#include "tuner/core/medidor_diapasao.h"

#include "audio/recorder.h"

MedidorDiapasao::MedidorDiapasao(TRecorder& gravador, double taxaAmostragem, double degrau)
    : gravador_(&gravador), taxa_(taxaAmostragem), degrau_(degrau) {
    gravador.AddListener(makeAudioListener(this, &MedidorDiapasao::aoGravador));
}

MedidorDiapasao::~MedidorDiapasao() {
    if (gravador_) gravador_->RemoveListener(makeAudioListener(this, &MedidorDiapasao::aoGravador));
}

void MedidorDiapasao::Notification(platform::Component* component, Operation operation) {
    if (operation == Operation::opRemove && component == gravador_) gravador_ = nullptr;
    platform::Component::Notification(component, operation);
}

void MedidorDiapasao::iniciar(Diapasao atual) {
    atual_ = atual;
    ouvinte_ = std::make_unique<OuvinteDiapasao>(taxa_, degrau_, atual);
}

void MedidorDiapasao::cancelar() { ouvinte_.reset(); }

void MedidorDiapasao::definirAoAtualizar(std::function<void()> aoAtualizar) { aoAtualizar_ = std::move(aoAtualizar); }

void MedidorDiapasao::aoGravador(platform::Component* sender, TAudioEvent event) {
    // False before iniciar, after cancelar and once an outcome exists, so a finished outcome is
    // never replaced by later blocks or reopenings.
    if (!ouvindo()) return;
    auto* gravador = dynamic_cast<TRecorder*>(sender);
    if (!gravador) return;
    if (event == aeOpen) {
        // The device opened again: what was heard before is not this sound.
        ouvinte_ = std::make_unique<OuvinteDiapasao>(taxa_, degrau_, atual_);
        return;
    }
    if (event != aeData) return;
    const int quadros = gravador->BlockFrames();
    // bloco_ is reused across blocks and only grows when a block is larger.
    bloco_.resize(static_cast<std::size_t>(quadros));
    for (int f = 0; f < quadros; ++f) bloco_[std::size_t(f)] = gravador->SampleValue(f);
    ouvinte_->acrescentar(bloco_.data(), quadros);
    // Also called after the block that produces the outcome, so the callback sees it.
    if (aoAtualizar_) aoAtualizar_();
}
