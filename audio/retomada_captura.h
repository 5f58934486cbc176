#pragma once
// Keeps a recorder capturing when its device fails while it captures (the
// sound server killed, the microphone unplugged): the recorder is stopped and
// closed, which also drops every report still pending from the dead device,
// the owner is told once per outage, and capture is tried again after 250 ms,
// then after pauses doubling up to 8 s, until the device opens. The outage
// ends with the first block that arrives: a device that opens and fails again
// at once is not announced again and keeps the pauses growing.
//
// A first start that fails is an outage too: iniciar() lets its EInOutError
// pass for the owner to tell, and the retries begin (a sound server started
// after the program brings capture with it).
//
// Each retry first asks, off the main thread, whether the device opens
// (platform::wavein::OpenProbe): a sound server that hangs keeps that answer
// waiting for seconds, and the window goes on meanwhile. Only a device that
// answered is opened, on the main thread, as the recorder always opens.

#include "audio/audio_listener.h"
#include "platform/core/component.h"
#include "platform/core/deferred_call.h"
#include "platform/wavein/open_probe.h"

#include <chrono>
#include <functional>

class TRecorder;

// The tag of the message that tells a lost input: the windows close it once
// capture is back (platform::ui::dismissMessages).
inline constexpr const char* kMensagemEntradaPerdida = "entradaPerdida";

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

    // Starts capture (TRecorder::Start); EInOutError passes on, and the
    // retries begin. Cancels a pending retry.
    void iniciar();
    // Stops and closes the recorder and cancels a pending retry.
    void parar();

    // For the owner's checks and tests.
    bool emFalta() const { return emFalta_; }                 // an outage is going on
    bool tentativaPendente() const { return tentativa_.pending() || sonda_.waiting(); }
    // A retry is waiting for the device's answer (off the main thread).
    bool sondando() const { return sonda_.waiting(); }
    std::chrono::milliseconds proximaPausa() const { return pausa_; }

private:
    void gravadorFalhou(int codigo);
    void tratarFalha();
    void tentar();
    void depoisDaSonda(unsigned resultado);
    void abrir();
    void agendar();
    void gravadorAudio(platform::Component* sender, TAudioEvent event);

    TRecorder& gravador_;
    Avisos avisos_;
    bool emFalta_ = false;
    int codigo_ = 0;
    std::chrono::milliseconds pausa_ = kPrimeiraPausa;
    platform::DeferredCall tratamento_;
    platform::DeferredCall tentativa_;
    platform::wavein::OpenProbe sonda_;
};
