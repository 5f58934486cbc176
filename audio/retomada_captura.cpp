#include "audio/retomada_captura.h"

#include "audio/recorder.h"
#include "platform/core/exceptions.h"

#include <algorithm>
#include <cstdint>

RetomadaCaptura::RetomadaCaptura(TRecorder& gravador, Avisos avisos)
    : gravador_(gravador),
      avisos_(std::move(avisos)),
      tratamento_([this] { tratarFalha(); }),
      tentativa_([this] { tentar(); }) {
    gravador_.OnFailure = [this](TRecorder*, int codigo) { gravadorFalhou(codigo); };
    gravador_.AddListener(makeAudioListener(this, &RetomadaCaptura::gravadorAudio));
}

RetomadaCaptura::~RetomadaCaptura() {
    gravador_.OnFailure = nullptr;
    gravador_.RemoveListener(makeAudioListener(this, &RetomadaCaptura::gravadorAudio));
}

void RetomadaCaptura::iniciar() {
    tentativa_.cancel();
    sonda_.cancel();
    // A device whose failure is still to be handled would be started as it is.
    if (tratamento_.pending()) {
        tratamento_.cancel();
        gravador_.Stop();
        gravador_.Close();
    }
    try {
        gravador_.Start();
    } catch (const EInOutError&) {
        // The owner tells this one; the next ones are the outage's.
        gravador_.Stop();  // clears the open guard for the retries
        gravador_.Close();
        emFalta_ = true;
        pausa_ = kPrimeiraPausa;
        if (avisos_.perdida) avisos_.perdida();
        agendar();
        throw;
    }
}

void RetomadaCaptura::parar() {
    tentativa_.cancel();
    sonda_.cancel();
    tratamento_.cancel();
    gravador_.Stop();
    gravador_.Close();
}

void RetomadaCaptura::gravadorFalhou(int codigo) {
    // The report arrives through the recorder's notice window, which closing
    // the recorder destroys: the handling runs after this call returns.
    codigo_ = codigo;
    tratamento_.start(std::chrono::milliseconds(0));
}

void RetomadaCaptura::tratarFalha() {
    gravador_.Stop();
    gravador_.Close();
    const bool novaFalta = !emFalta_;
    if (novaFalta) {
        emFalta_ = true;
        pausa_ = kPrimeiraPausa;
    }
    if (avisos_.perdida) avisos_.perdida();
    agendar();
    // Last: a message box runs its own loop, and the retry goes on under it.
    if (novaFalta && avisos_.erro) avisos_.erro(codigo_);
}

void RetomadaCaptura::agendar() {
    tentativa_.start(pausa_);
    pausa_ = std::min(pausa_ * 2, kPausaMaxima);
}

void RetomadaCaptura::tentar() {
    platform::wavein::WaveFormat formato{};
    const TAudioLineParameters& q = gravador_.Quality();
    formato.formatTag = platform::wavein::WAVE_FORMAT_PCM;
    formato.channels = static_cast<std::uint16_t>(q.Channels());
    formato.samplesPerSec = static_cast<std::uint32_t>(q.Frequency());
    formato.bitsPerSample = static_cast<std::uint16_t>(q.BitsPerSample());
    formato.blockAlign = static_cast<std::uint16_t>(q.Channels() * q.BitsPerSample() / 8);
    formato.avgBytesPerSec = formato.samplesPerSec * formato.blockAlign;
    sonda_.ask(gravador_.Device().id(), formato, [this](unsigned resultado) { depoisDaSonda(resultado); });
}

void RetomadaCaptura::depoisDaSonda(unsigned resultado) {
    if (resultado != platform::wavein::MMSYSERR_NOERROR) {
        agendar();
        return;
    }
    abrir();
}

void RetomadaCaptura::abrir() {
    try {
        gravador_.Start();
    } catch (const EInOutError&) {
        gravador_.Stop();  // clears the open guard for the next try
        gravador_.Close();
        agendar();
        return;
    }
    if (avisos_.retomada) avisos_.retomada();
}

void RetomadaCaptura::gravadorAudio(platform::Component*, TAudioEvent event) {
    if (event == aeData && emFalta_ && gravador_.BlockFrames() > 0) {
        emFalta_ = false;
        pausa_ = kPrimeiraPausa;
    }
}
