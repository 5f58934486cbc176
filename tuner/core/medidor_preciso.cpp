/*
 * Feeds every captured block into the EstimadorFrequencia but estimates only on ticks (atualizar),
 * so estimation follows the needle's timer rather than the capture rate. novas_ links the two: it
 * is set by each block and by a new target, and cleared by the tick that estimates and by a device
 * reopening. In auto and chromatic modes the selectors run before the reading, so the owner can
 * aim through aoEscolher_ within the same tick. Dropping a reading calls aoMedir_ only when
 * something was showing.
 */
#include "tuner/core/medidor_preciso.h"

#include "audio/recorder.h"

#include <algorithm>
#include <cmath>

MedidorPreciso::MedidorPreciso(TRecorder& gravador, double taxaAmostragem, double degrau)
    : gravador_(&gravador),
      estimador_(taxaAmostragem, degrau),
      seletorCorda_(taxaAmostragem),
      seletorNota_(taxaAmostragem),
      leitorTodas_(taxaAmostragem, degrau),
      amostrasAteEspacar_(static_cast<std::int64_t>(kSilencioAntesDeEspacar * taxaAmostragem)),
      amostrasSemSom_(amostrasAteEspacar_) {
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
    // The same target, including none twice, keeps the reading and forces no re-estimate.
    if (alvo == alvo_) return;
    alvo_ = alvo;
    novas_ = true;  // the next tick reads for the new target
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

void MedidorPreciso::acrescentar(const int* valores, int quantidade) {
    if (quantidade <= 0) return;
    // Converts the int samples to the doubles the estimator takes, in a reused buffer.
    amostras_.assign(valores, valores + quantidade);
    estimador_.acrescentar(amostras_.data(), quantidade);
    novas_ = true;
    // Saturates at the limit, so a long silence cannot overflow the count; any block with sound
    // resets it to 0 and delivery returns to 25 ms.
    amostrasSemSom_ = estimador_.somPresente() ? 0 : std::min(amostrasSemSom_ + quantidade, amostrasAteEspacar_);
}

void MedidorPreciso::definirCordas(std::vector<double> alvos) {
    seletorCorda_.definirAlvos(alvos);
    leitorTodas_.definirAlvos(std::move(alvos));
    // Notifies only when per-string readings were showing.
    if (leiturasCordas_.empty()) return;
    leiturasCordas_.clear();
    avisar();
}

void MedidorPreciso::definirModo(ModoAfinacao modo) {
    modo_ = modo;
    seletorCorda_.esquecer();
    seletorNota_.esquecer();
    leitorTodas_.esquecer();
    // Per-string readings are kept only in all-strings mode.
    if (modo_ != ModoAfinacao::todas) leiturasCordas_.clear();
}

std::optional<LeituraPrecisa> MedidorPreciso::lerTodas() {
    leiturasCordas_ = leitorTodas_.ler(estimador_);
    // Without a target the per-string readings still refresh, but none goes beside the needle.
    if (!alvo_) return std::nullopt;
    // The selected string's reading: the string whose target is the one aimed at.
    const std::vector<double>& alvos = leitorTodas_.alvos();
    for (std::size_t i = 0; i < alvos.size() && i < leiturasCordas_.size(); ++i)
        if (std::fabs(alvos[i] - *alvo_) <= 1e-6 * *alvo_) return leiturasCordas_[i];
    return std::nullopt;
}

void MedidorPreciso::escolher(std::optional<int> escolha) {
    if (escolha && aoEscolher_) aoEscolher_(*escolha);
}

void MedidorPreciso::atualizar() {
    if (!novas_) return;
    // Returns before clearing novas_, so the first tick after the assistant closes still
    // estimates.
    if (assistenteAtivo_ && assistenteAtivo_()) return;
    novas_ = false;
    // The owner's callback may call definirAlvo here, which changes alvo_ before the reading
    // below.
    if (modo_ == ModoAfinacao::automatico) escolher(seletorCorda_.avaliar(estimador_));
    if (modo_ == ModoAfinacao::cromatico) escolher(seletorNota_.avaliar(estimador_));
    if (modo_ == ModoAfinacao::todas) {
        leitura_ = lerTodas();
        avisar();
        return;
    }
    leitura_ = alvo_ ? estimador_.estimar(*alvo_) : std::nullopt;
    if (modo_ == ModoAfinacao::cromatico) {
        if (const std::optional<int> vizinha = seletorNota_.acompanhar(leitura_)) {
            // Read again at the neighbour, so no tick shows a note more than
            // a semitone off.
            escolher(vizinha);
            // Uses the alvo_ the owner set for the neighbour in the escolher callback.
            leitura_ = alvo_ ? estimador_.estimar(*alvo_) : std::nullopt;
        }
    }
    avisar();
}

void MedidorPreciso::aoGravador(platform::Component* sender, TAudioEvent event) {
    // Only openings matter here; samples arrive through acrescentar.
    if (event != aeOpen || !dynamic_cast<TRecorder*>(sender)) return;
    estimador_.reiniciar();
    leitorTodas_.esquecer();
    novas_ = false;
    amostrasSemSom_ = amostrasAteEspacar_;
    // Taken before the readings are cleared, to decide whether anyone must be told.
    const bool havia = leitura_ || std::any_of(leiturasCordas_.begin(), leiturasCordas_.end(),
                                               [](const auto& l) { return l.has_value(); });
    // Only in all-strings mode is the list refilled, from the reader that has just forgotten its
    // state.
    if (!leiturasCordas_.empty()) leiturasCordas_ = leitorTodas_.leituras();
    leitura_.reset();
    if (havia) avisar();
}
