#include "midi/mxmidi32/sound_output.h"

#include <cstdlib>
#include <string>

#include "midi/mxmidi32/alsa_output.h"
#include "midi/mxmidi32/pulse_output.h"

namespace mxmidi {

std::unique_ptr<SoundOutput> openSoundOutput(SoundSource& source) {
    const char* chosen = std::getenv("MXMIDI_AUDIO_DRIVER");
    const std::string only = chosen ? chosen : "";
    if (only.empty() || only == "pulseaudio")
        if (auto pulse = PulseOutput::open(source)) return pulse;
    if (only.empty() || only == "alsa")
        if (auto alsa = AlsaOutput::open(source)) return alsa;
    // No output yet, as on a desktop whose sound server starts after the
    // program: the notes go to the server once it answers.
    if (only.empty() || only == "pulseaudio") return PulseOutput::openLater(source);
    return nullptr;
}

}  // namespace mxmidi
