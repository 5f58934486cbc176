#pragma once
// The mapper: a FluidSynth General-MIDI synthesizer playing through the
// default audio output (sound_output.h: streamed only while something
// sounds), or rendered on demand when opened offline.
//
// Only the samples of the presets selected on some channel are in memory,
// and only the tables of the presets ever selected (sound_font_subset.h).
// A channel that never had a program change gets its General-MIDI default
// (piano, drums on channel 10) at its first note-on.

#include <filesystem>
#include <memory>
#include <string>

#include "midi/mxmidi32/output.h"

namespace mxmidi {

// Sound settings of the mapper. While notes play, the stream keeps `periods`
// periods queued (16 ms), refilled a period at a time; a note-on waits at
// most for that audio plus the period being refilled.
struct SynthSettings {
    static constexpr int sampleRate = 48000;  // Hz; what PulseAudio and PipeWire run at
    static constexpr int periodSize = 256;    // frames per audio write (5.3 ms)
    static constexpr int periods = 3;         // periods queued ahead of the device
    static constexpr double gain = 0.5;       // one note at velocity 127 peaks near 0.2
    // The program plays one note at a time (two voices); 32 leave room for
    // chords and drums above General MIDI's 24, and each voice costs 10 kB.
    static constexpr int polyphony = 32;
};

// The General-MIDI sound font to use: $MXMIDI_SOUNDFONT when it names a
// file, else the best one installed (FluidR3_GM, the system's default-GM,
// TimGM6mb, then the other usual places). Empty when there is none.
std::filesystem::path findSoundFont();

class SynthOutput final : public Output {
public:
    // Opens the synthesizer. `offline`: no audio output; sound comes only
    // from render(). Returns nullptr when there is no sound font, or no audio
    // output (PulseAudio, then ALSA) is there.
    static std::unique_ptr<SynthOutput> open(bool offline);
    ~SynthOutput() override;

    int put(const MidiEvent& event) override;
    int reset() override;
    int flush() override { return MXMIDI_OK; }  // nothing is ever held back

    bool offline() const;
    int render(float* left, float* right, int frames);
    const std::filesystem::path& soundFont() const { return soundFont_; }
    // Bank, program and preset name on `channel`; false when it has none.
    bool program(int channel, int& bank, int& program, std::string& name) const;

private:
    struct Handles;
    void completeProgram(int channel);
    explicit SynthOutput(std::unique_ptr<Handles> handles, std::filesystem::path soundFont);
    std::unique_ptr<Handles> handles_;
    std::filesystem::path soundFont_;
};

}  // namespace mxmidi
