#include "midi/mxmidi32/pulse_output.h"

#include "midi/mxmidi32/stream_pace.h"
#include "midi/mxmidi32/synth_output.h"
#include "platform/pulse/pulse_handles.h"

#include <pulse/pulseaudio.h>

namespace mxmidi {
namespace {

struct StreamDeleter {
    void operator()(pa_stream* s) const {
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};

constexpr int kRate = SynthSettings::sampleRate;
constexpr uint32_t kFrameBytes = 2 * sizeof(float);

// With PA_STREAM_ADJUST_LATENCY, tlength is the whole latency; the server
// gives the device (tlength - 2 * minreq) / 2 of it.
pa_buffer_attr bufferAttr(uint32_t targetFrames, uint32_t requestFrames) {
    pa_buffer_attr a;
    a.maxlength = static_cast<uint32_t>(-1);
    a.tlength = targetFrames * kFrameBytes;
    a.prebuf = static_cast<uint32_t>(-1);  // start once tlength is there
    a.minreq = requestFrames * kFrameBytes;
    a.fragsize = static_cast<uint32_t>(-1);
    return a;
}
// Shallow: what the synthesizer used to queue through FluidSynth's own
// driver, (periods) periods of periodSize frames.
const pa_buffer_attr kShallow =
    bufferAttr(SynthSettings::periods * SynthSettings::periodSize, SynthSettings::periodSize);
// Deep: two seconds queued, refilled half a second at a time; the device's
// part is half a second, so the server and this stream wake about twice a
// second through a tail that may ring for half a minute. An event drops
// the queue, so the depth never delays a note.
const pa_buffer_attr kDeep = bufferAttr(2 * kRate, kRate / 2);

constexpr pa_usec_t kConnectTimeout = 3 * PA_USEC_PER_SEC;

void dropOperation(pa_operation* o) {
    if (o) pa_operation_unref(o);
}

}  // namespace

// Everything below runs with the mainloop's lock held: on libpulse's thread
// (callbacks) or on the caller's after pa_threaded_mainloop_lock.
struct PulseOutput::State {
    explicit State(SoundSource& s) : source(s), pace(kRate) {}

    SoundSource& source;
    StreamPace pace;
    platform::pulse::Mainloop mainloop;
    platform::pulse::Context context;
    std::unique_ptr<pa_stream, StreamDeleter> stream;
    bool deep = false;
    bool wanted = false;              // start the stream once the context is ready
    pa_stream* stopping = nullptr;    // the stream, once it has been told to stop
    pa_time_event* timeout = nullptr; // while open() waits for the server
    bool timedOut = false;

    pa_context_state_t contextState() const {
        return context ? pa_context_get_state(context.get()) : PA_CONTEXT_FAILED;
    }

    bool connect(pa_context_flags_t flags) {
        stream.reset();
        context.reset(pa_context_new(pa_threaded_mainloop_get_api(mainloop.get()), "Zelmora Quindral"));
        if (!context) return false;
        pa_context_set_state_callback(context.get(), &State::onContextState, this);
        return pa_context_connect(context.get(), nullptr, flags, nullptr) >= 0;
    }

    void startStream() {
        wanted = false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 2};
        pa_stream* s = pa_stream_new(context.get(), "Reference tone", &spec, nullptr);
        if (!s) return;
        stream.reset(s);
        stopping = nullptr;
        deep = false;
        pace.event();
        pa_stream_set_write_callback(s, &State::onWrite, this);
        pa_stream_set_state_callback(s, &State::onStreamState, this);
        if (pa_stream_connect_playback(s, nullptr, &kShallow, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            stream.reset();
    }

    // From a callback of the stream itself: let the callback return first.
    void stopStreamLater() {
        markStopping();
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(mainloop.get()), &State::onStop, this);
    }

    // Silence has lasted a second, but a deep queue holds more than that,
    // and its oldest part may be the last of a tail: it plays out first.
    void finish() {
        if (!deep) return stopStreamLater();
        if (stopping == stream.get()) return;
        markStopping();
        dropOperation(pa_stream_drain(stream.get(), &State::onDrained, this));
    }

    void markStopping() {
        stopping = stream.get();
        pa_stream_set_write_callback(stream.get(), nullptr, nullptr);
    }

    void goDeep() {
        if (!stream || deep) return;
        deep = true;
        dropOperation(pa_stream_set_buffer_attr(stream.get(), &kDeep, nullptr, nullptr));
    }

    // What is queued was rendered before the event: play from the event on.
    void dropQueued() {
        if (!stream) return;
        if (deep) dropOperation(pa_stream_set_buffer_attr(stream.get(), &kShallow, nullptr, nullptr));
        deep = false;
        dropOperation(pa_stream_flush(stream.get(), nullptr, nullptr));
    }

    // Called with the lock held, before an event is handled.
    void eventComing() {
        pace.event();
        // A stream on its way out (quiet, or its server gone) cannot play it.
        if (stream && stream.get() == stopping) stream.reset();
    }

    void write(pa_stream* s, size_t bytes) {
        while (bytes >= kFrameBytes) {
            void* data = nullptr;
            size_t size = bytes;
            if (pa_stream_begin_write(s, &data, &size) < 0 || !data || size < kFrameBytes) return;
            const int frames = static_cast<int>(size / kFrameBytes);
            const SoundSource::Block block = source.render(static_cast<float*>(data), frames);
            if (pa_stream_write(s, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
            bytes -= frames * kFrameBytes;
            switch (pace.after(block, frames)) {
                case StreamPace::Mode::Stop: finish(); return;
                case StreamPace::Mode::Deep: goDeep(); break;
                case StreamPace::Mode::Shallow: break;
            }
        }
    }

    static void onContextState(pa_context* c, void* self) {
        State& st = *static_cast<State*>(self);
        switch (pa_context_get_state(c)) {
            case PA_CONTEXT_READY:
                if (st.wanted) st.startStream();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED: st.wanted = false; break;
            default: break;
        }
        pa_threaded_mainloop_signal(st.mainloop.get(), 0);
    }
    static void onStreamState(pa_stream* s, void* self) {
        State& st = *static_cast<State*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) st.stopStreamLater();
    }
    static void onWrite(pa_stream* s, size_t bytes, void* self) { static_cast<State*>(self)->write(s, bytes); }
    static void onDrained(pa_stream* s, int, void* self) {
        State& st = *static_cast<State*>(self);
        if (st.stream.get() == s && st.stopping == s) st.stopStreamLater();
    }
    static void onStop(pa_mainloop_api*, void* self) {
        State& st = *static_cast<State*>(self);
        if (st.stream && st.stream.get() == st.stopping) st.stream.reset();
    }
    static void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<State*>(self)->timedOut = true;
        pa_threaded_mainloop_signal(static_cast<State*>(self)->mainloop.get(), 0);
    }
};

PulseOutput::PulseOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseOutput::~PulseOutput() {
    pa_threaded_mainloop* m = state_->mainloop.get();
    pa_threaded_mainloop_lock(m);
    state_->stream.reset();
    state_->context.reset();
    pa_threaded_mainloop_unlock(m);
    state_->mainloop.reset();  // stops libpulse's thread
}

std::unique_ptr<PulseOutput> PulseOutput::open(SoundSource& source) {
    auto st = std::make_unique<State>(source);
    st->mainloop.reset(pa_threaded_mainloop_new());
    if (!st->mainloop || pa_threaded_mainloop_start(st->mainloop.get()) < 0) return nullptr;
    pa_threaded_mainloop* m = st->mainloop.get();

    pa_threaded_mainloop_lock(m);
    // The first connection may start a per-user server as any client would.
    bool ready = st->connect(PA_CONTEXT_NOFLAGS);
    if (ready) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m);
        st->timeout = pa_context_rttime_new(st->context.get(), pa_rtclock_now() + kConnectTimeout,
                                            &State::onTimeout, st.get());
        pa_context_state_t s;
        while ((s = st->contextState()) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(s) && !st->timedOut)
            pa_threaded_mainloop_wait(m);
        if (st->timeout) api->time_free(st->timeout);
        st->timeout = nullptr;
        ready = s == PA_CONTEXT_READY;
    }
    if (!ready) st->context.reset();
    pa_threaded_mainloop_unlock(m);
    if (!ready) return nullptr;  // the destructor of st stops the thread
    return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(st)));
}

std::unique_ptr<PulseOutput> PulseOutput::openLater(SoundSource& source) {
    auto st = std::make_unique<State>(source);
    st->mainloop.reset(pa_threaded_mainloop_new());
    if (!st->mainloop || pa_threaded_mainloop_start(st->mainloop.get()) < 0) return nullptr;
    return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(st)));
}

void PulseOutput::eventApplied(bool sounding) {
    State& st = *state_;
    pa_threaded_mainloop_lock(st.mainloop.get());
    st.eventComing();
    if (st.stream) {
        // Under a deep buffer the event would be heard up to two seconds late;
        // on a shallow one it comes soon enough without dropping anything.
        if (st.deep) st.dropQueued();
    } else if (sounding) {
        switch (st.contextState()) {
            case PA_CONTEXT_READY: st.startStream(); break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                // The server went away; a server that is gone for good is
                // not to be started again by a tuner.
                st.wanted = st.connect(PA_CONTEXT_NOAUTOSPAWN);
                break;
            default: st.wanted = true; break;  // still connecting
        }
    }
    pa_threaded_mainloop_unlock(st.mainloop.get());
}

void PulseOutput::soundCut() {
    State& st = *state_;
    pa_threaded_mainloop_lock(st.mainloop.get());
    st.eventComing();
    st.dropQueued();
    pa_threaded_mainloop_unlock(st.mainloop.get());
}

}  // namespace mxmidi
