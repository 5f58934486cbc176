#pragma once
// Where the mapper's sound goes: a stream to the sound server, or to ALSA's
// default PCM, that runs only while there is something to hear.
//
// Nothing is streamed until a MIDI event leaves voices sounding; the stream
// stops after a second of silence (no voice, or nothing a 16-bit device could
// play), so an idle synthesizer costs neither this process nor the sound
// server anything. While a note only dies away (quiet, no new events) the stream
// buffers deeply and wakes a few times a second; the next event drops that
// buffer so that it is heard as soon as on a shallow stream. A cut of every
// sound drops whatever is queued, so that a note right after it is heard as
// soon as on a stream just started.

#include <memory>

namespace mxmidi {

// What a stream plays; render() is called on the stream's own thread.
class SoundSource {
public:
    struct Block {
        float peak = 0.0f;    // largest absolute sample, full scale 1
        bool voices = false;  // some voice still sounds after the block
    };
    virtual ~SoundSource() = default;
    // The next `frames` frames, interleaved stereo floats, into `out`.
    virtual Block render(float* out, int frames) = 0;
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // A MIDI event has just been applied to the source; `sounding`: voices
    // sound now. Returns at once: never waits for the server or the device.
    virtual void eventApplied(bool sounding) = 0;
    // Every sound has just been cut: what is queued of it may go unplayed,
    // so that the cut, and a note right after it, are heard at once.
    virtual void soundCut() = 0;
};

// PulseAudio if a server answers, else ALSA's default PCM if it opens, else
// PulseAudio once a server answers; the environment variable
// MXMIDI_AUDIO_DRIVER ("pulseaudio" or "alsa") allows only that one. nullptr
// when none can be there. `source` must outlive it.
std::unique_ptr<SoundOutput> openSoundOutput(SoundSource& source);

}  // namespace mxmidi
