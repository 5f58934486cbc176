#pragma once
// Keeps a recorder capturing when its device fails while it captures (the
// sound server killed, the microphone unplugged): the recorder is stopped and
// closed, which also drops every report still pending from the dead device,
// the owner is told once per outage, and capture is tried again after 250 ms,
// then after pauses doubling up to 8 s, until the device opens. The outage
// ends with the first block that arrives: a device that opens and fails again
// at once is not announced again and keeps the pauses growing.
//
// The first start is the owner's own business: iniciar() lets its
// EInOutError pass, and a failed start is not retried here.

#include "audio/audio_listener.h"
#include "platform/core/component.h"
#include "platform/core/deferred_call.h"

#include <chrono>
#include <functional>

class TRecorder;

class RetomadaCaptura : public platform::Component {
public:
    struct Avisos {
        std::function<void(int codigo)> erro;  // once per outage: the wave-input result code
        std::function<void()> perdida;         // capture has stopped
        std::function<void()> retomada;        // capture runs again (no block yet)
    };

    static constexpr std::chrono::milliseconds kPrimeiraPausa{250};
    static constexpr std::chrono::milliseconds kPausaMaxima{8000};

    // Takes the recorder's OnFailure and one of its listener slots; the
    // recorder must outlive this object.
    RetomadaCaptura(TRecorder& gravador, Avisos avisos);
    ~RetomadaCaptura() override;

    // Starts capture (TRecorder::Start); EInOutError passes on. Cancels a
    // pending retry.
    void iniciar();
    // Stops and closes the recorder and cancels a pending retry.
    void parar();

    // For the owner's checks and tests.
    bool emFalta() const { return emFalta_; }                 // an outage is going on
    bool tentativaPendente() const { return tentativa_.pending(); }
    std::chrono::milliseconds proximaPausa() const { return pausa_; }

private:
    void gravadorFalhou(int codigo);
    void tratarFalha();
    void tentar();
    void agendar();
    void gravadorAudio(platform::Component* sender, TAudioEvent event);

    TRecorder& gravador_;
    Avisos avisos_;
    bool emFalta_ = false;
    int codigo_ = 0;
    std::chrono::milliseconds pausa_ = kPrimeiraPausa;
    platform::DeferredCall tratamento_;
    platform::DeferredCall tentativa_;
};
