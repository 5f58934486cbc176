#pragma once
// How deeply a stream that plays the synthesizer should buffer, and when it
// should stop: decided from each block rendered and the events applied.

#include "midi/mxmidi32/sound_output.h"

namespace mxmidi {

class StreamPace {
public:
    enum class Mode {
        Shallow,  // low latency: whatever plays may change at any moment
        Deep,     // a quiet tail rings on and nothing has happened for a while
        Stop,     // silence has lasted a second
    };

    // Below -40 dBFS a tail may be skipped ahead (a deep buffer dropped for
    // an event) without an audible jump.
    static constexpr float kQuietPeak = 0.01f;
    // Silence: no voice, or nothing as loud as one step of 16-bit output
    // (-90 dBFS), which no sound card reproduces. A guitar's tail takes half
    // a minute to fall from there to FluidSynth's end of a voice.
    static constexpr float kSilentPeak = 1.0f / 32768;

    // `rate`: frames per second of the stream.
    explicit StreamPace(int rate) : holdFrames_(rate) {}

    // An event was applied: what follows may be loud again.
    void event() { quietFrames_ = silentFrames_ = 0; }

    Mode after(const SoundSource::Block& block, int frames) {
        silentFrames_ = block.voices && block.peak >= kSilentPeak ? 0 : silentFrames_ + frames;
        quietFrames_ = block.peak >= kQuietPeak ? 0 : quietFrames_ + frames;
        if (silentFrames_ >= holdFrames_) return Mode::Stop;
        if (quietFrames_ >= holdFrames_) return Mode::Deep;
        return Mode::Shallow;
    }

private:
    long holdFrames_;  // one second of frames
    long quietFrames_ = 0;
    long silentFrames_ = 0;
};

}  // namespace mxmidi
