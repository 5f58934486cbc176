/*
 * Opens the first MIDI output that accepts and turns each request into short messages through
 * enviarMensagem, which drops them while no output is open. desviado_ records, per channel,
 * whether a bend away from the centre was sent.
 */
#include "midi/saida_midi.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFaixaDesvioCents = 200.0;  // the bend range we set: two semitones
constexpr int kCentroDesvio = 8192;

}  // namespace

SaidaMIDI::SaidaMIDI(const std::filesystem::path& localBiblioteca)
    : biblioteca_(std::make_unique<TMaxMidi>(localBiblioteca)), saida_(std::make_unique<TMaxMidiOut>()) {
    // The output holds the library's raw pointer, so the destructor releases the output first.
    saida_->setMaxMidi(biblioteca_.get());
    const int quantidade = saida_->numDevices();
    // Stops at the first device that opens; isOpen is checked before each try.
    for (int d = TMaxMidiOut::Mapper; d < quantidade && !saida_->isOpen(); ++d) {
        dispositivo_ = d;
        saida_->open(d, TamanhoBuffer);
    }
    enviarMensagem(0xC0, 27, 0);
}

SaidaMIDI::~SaidaMIDI() {
    if (saida_->isOpen()) {
        saida_->flush();
        saida_->reset();
        saida_->close();
    }
    saida_.reset();
    biblioteca_.reset();
}

void SaidaMIDI::silenciar() {
    if (saida_->isOpen()) saida_->reset();
}

void SaidaMIDI::enviarMensagem(uint8_t status, uint8_t dado1, uint8_t dado2) {
    if (!saida_->isOpen()) return;
    const MidiEvent evento{0, status, dado1, dado2, 0};
    saida_->put(evento);
}

void SaidaMIDI::selecionarInstrumento(uint8_t canal, uint8_t programa) {
    // Past channel 15, 0xB0 + canal would be some other message entirely.
    if (canal > 15 || programa > 127) return;
    // Controller 0 is bank select, which takes effect at the next program change, so it goes
    // first.
    enviarMensagem(0xB0 + canal, 0, 0);
    enviarMensagem(0xC0 + canal, programa, 0);
}

void SaidaMIDI::desviarAfinacao(uint8_t canal, double cents) {
    if (canal > 15 || !std::isfinite(cents)) return;
    const double limitado = std::clamp(cents, -kFaixaDesvioCents, kFaixaDesvioCents);
    // For 100 cents this gives 8192 + 4096 = 12288. At +200 cents it gives 16384, which the clamp
    // holds at 16383, the 14-bit top.
    const int valor = std::clamp(
        static_cast<int>(std::lround(kCentroDesvio + limitado / kFaixaDesvioCents * kCentroDesvio)), 0, 16383);
    // Once a channel was bent, a return to the centre is still sent; the flag clears only after
    // that.
    if (valor == kCentroDesvio && !desviado_[canal]) return;
    const uint8_t controle = 0xB0 + canal;
    // Bend range (RPN 0) of two semitones, then the RPN closed again so a
    // stray data entry cannot change it.
    enviarMensagem(controle, 101, 0);
    enviarMensagem(controle, 100, 0);
    enviarMensagem(controle, 6, 2);
    enviarMensagem(controle, 38, 0);
    enviarMensagem(controle, 101, 127);
    enviarMensagem(controle, 100, 127);
    // Pitch bend carries the low 7 bits first: 12288 goes as 0, then 96.
    enviarMensagem(0xE0 + canal, static_cast<uint8_t>(valor & 0x7F), static_cast<uint8_t>(valor >> 7));
    desviado_[canal] = valor != kCentroDesvio;
}
