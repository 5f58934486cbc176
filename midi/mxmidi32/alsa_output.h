#pragma once
// The synthesizer's stream on ALSA's default PCM, written by a thread of its
// own that sleeps while nothing sounds. The PCM is open only while the
// stream runs; it keeps a shallow buffer throughout (no deep mode).

#include <memory>

#include "midi/mxmidi32/sound_output.h"

namespace mxmidi {

class AlsaOutput final : public SoundOutput {
public:
    // nullptr when the default PCM does not open.
    static std::unique_ptr<AlsaOutput> open(SoundSource& source);
    ~AlsaOutput() override;

    void eventApplied(bool sounding) override;
    // Only counts as an event: the PCM's buffer is shallow anyway.
    void soundCut() override { eventApplied(false); }

    struct State;

private:
    explicit AlsaOutput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace mxmidi
