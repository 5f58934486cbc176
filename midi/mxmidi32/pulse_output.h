#pragma once
// The synthesizer's stream on a PulseAudio server (or PipeWire's PulseAudio
// service), driven by the server's requests on libpulse's own thread.

#include <memory>

#include "midi/mxmidi32/sound_output.h"

namespace mxmidi {

class PulseOutput final : public SoundOutput {
public:
    // Connects to the server; nullptr when none answers within a few seconds.
    static std::unique_ptr<PulseOutput> open(SoundSource& source);
    // Not connected yet: the first event that sounds calls the server, and
    // so does every later one until it answers (a server that starts after
    // the program). nullptr only when libpulse cannot run at all.
    static std::unique_ptr<PulseOutput> openLater(SoundSource& source);
    ~PulseOutput() override;

    // Starts the stream when `sounding`; drops a deep buffer.
    // A server that has gone is called again; until it answers, the events
    // stay silent.
    void eventApplied(bool sounding) override;
    // Drops what the stream has queued.
    void soundCut() override;

    struct State;

private:
    explicit PulseOutput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace mxmidi
