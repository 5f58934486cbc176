#include "tuner/core/medidor_preciso.h"

#include "audio/recorder.h"

MedidorPreciso::MedidorPreciso(TRecorder& gravador, double taxaAmostragem, double degrau)
    : gravador_(&gravador), estimador_(taxaAmostragem, degrau) {
    gravador.AddListener(makeAudioListener(this, &MedidorPreciso::aoGravador));
}

MedidorPreciso::~MedidorPreciso() {
    if (gravador_) gravador_->RemoveListener(makeAudioListener(this, &MedidorPreciso::aoGravador));
}

void MedidorPreciso::Notification(platform::Component* component, Operation operation) {
    if (operation == Operation::opRemove && component == gravador_) gravador_ = nullptr;
    platform::Component::Notification(component, operation);
}

void MedidorPreciso::definirAlvo(std::optional<double> alvo) {
    if (alvo == alvo_) return;
    alvo_ = alvo;
    if (!leitura_) return;
    leitura_.reset();
    avisar();
}

void MedidorPreciso::definirAssistenteAtivo(std::function<bool()> assistenteAtivo) {
    assistenteAtivo_ = std::move(assistenteAtivo);
}

void MedidorPreciso::definirAoMedir(std::function<void()> aoMedir) { aoMedir_ = std::move(aoMedir); }

void MedidorPreciso::avisar() {
    if (aoMedir_) aoMedir_();
}

void MedidorPreciso::aoGravador(platform::Component* sender, TAudioEvent event) {
    auto* gravador = dynamic_cast<TRecorder*>(sender);
    if (!gravador) return;
    if (event == aeOpen) {
        estimador_.reiniciar();
        if (leitura_) {
            leitura_.reset();
            avisar();
        }
        return;
    }
    if (event != aeData) return;

    const int quadros = gravador->BlockFrames();
    bloco_.resize(static_cast<std::size_t>(quadros));
    for (int f = 0; f < quadros; ++f) bloco_[std::size_t(f)] = gravador->SampleValue(f);
    estimador_.acrescentar(bloco_.data(), quadros);

    if (assistenteAtivo_ && assistenteAtivo_()) return;
    leitura_ = alvo_ ? estimador_.estimar(*alvo_) : std::nullopt;
    avisar();
}
