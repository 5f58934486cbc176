#pragma once
// Whether a device opens, asked off the caller's thread. A sound server that
// hangs (stopped, not dead) keeps an opening waiting for seconds before it
// gives up, and a window that asked on its own thread would freeze for as
// long. The query runs on a thread of its own that ends with it; its answer
// comes back on the thread that owns the probe (the main thread), through
// the event loop.

#include "platform/wavein/wavein.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace platform::wavein {

class OpenProbe {
public:
    using Answer = std::function<void(MMRESULT)>;

    OpenProbe();
    // Waits for a query still running: it gives up by itself after a few
    // seconds (see wavein.h), so no thread outlives its probe.
    ~OpenProbe();
    OpenProbe(const OpenProbe&) = delete;
    OpenProbe& operator=(const OpenProbe&) = delete;

    // Asks whether device `deviceId` accepts `format`, as waveInOpen with
    // WAVE_FORMAT_QUERY does; `answer` gets the result later, on this
    // object's thread, unless cancel() or a newer ask() comes first. A query
    // still running when asked again is left to end on its own; the new one
    // starts after it.
    void ask(int deviceId, const WaveFormat& format, Answer answer);
    // Drops the answer of the query asked last; a running query still ends
    // on its own.
    void cancel();
    // A query has been asked and its answer has not come yet.
    bool waiting() const { return waiting_; }

private:
    struct Request {
        int deviceId;
        WaveFormat format;
    };
    void launch(const Request& request);
    void receive(std::intptr_t result);

    class Receiver;
    std::unique_ptr<Receiver> receiver_;
    std::thread worker_;
    bool running_ = false;   // worker_ has not answered yet
    bool waiting_ = false;   // answer_ is to be called
    std::optional<Request> next_;  // asked while the worker still ran
    Answer answer_;
};

}  // namespace platform::wavein
