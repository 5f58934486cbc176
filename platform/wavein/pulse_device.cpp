// The default input straight from a PulseAudio-protocol sound server
// (PulseAudio, or PipeWire's PulseAudio service). Through ALSA's pulse plugin
// the server delivers in periods fixed when the PCM is configured; a record
// stream of its own can change its delivery period while it runs: long while
// the room is quiet (each delivery wakes the server, the source and us),
// short while a string sounds.
//
// libpulse runs its own thread (pa_threaded_mainloop); every callback below
// runs there with the mainloop's lock held, and takes the device's mutex_ to
// touch the blocks. The main thread takes the mainloop's lock only for short
// calls that never wait for the server (cork, buffer attributes,
// disconnect), and never while holding mutex_. Nothing here ever waits for
// the server except the opening, which gives up after a few seconds.

#include "platform/pulse/pulse_handles.h"
#include "platform/wavein/backends.h"
#include "platform/wavein/device.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::wavein::detail {
namespace {

std::atomic<bool> soundServerInput{true};

// The source the user chose ("" the server's default), and whether an open
// found it missing since someone last asked.
std::mutex preferredMutex;
std::string preferredSource;
std::atomic<bool> fellBack{false};

std::string preferred() {
    std::lock_guard lock(preferredMutex);
    return preferredSource;
}

struct StreamDeleter {
    void operator()(pa_stream* s) const {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_read_callback(s, nullptr, nullptr);
        pa_stream_set_moved_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};

// How long an opening waits for the server, all steps together.
constexpr pa_usec_t kOpenWait = 3 * PA_USEC_PER_SEC;
constexpr pa_usec_t kStallCheck = PA_USEC_PER_SEC;
// The delivery period at open: idle, the server, its source and this stream
// wake once per delivery, and 100 ms costs under 1 % of a core.
constexpr unsigned kOpenDeliveryMilliseconds = 100;
// The server holds at most this much for a stream that is late reading.
constexpr unsigned kBufferMilliseconds = 2000;

using Clock = std::chrono::steady_clock;

void dropOperation(pa_operation* o) {
    if (o) pa_operation_unref(o);
}

class PulseDevice : public Device {
public:
    PulseDevice(NoticeWindow* target, const WaveFormat& format) : Device(target, format) {}
    ~PulseDevice() override { shutdown(); }

    // Connects; nullopt when no server answers at all (the caller tries
    // ALSA), else the open's result. With `query`, only checks that the
    // server has a default source.
    std::optional<MMRESULT> connect(bool query);

    void shutdown() override {
        if (!mainloop_) return;
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        pa_threaded_mainloop_lock(mainloop_.get());
        dropTimers();
        stream_.reset();
        context_.reset();
        pa_threaded_mainloop_unlock(mainloop_.get());
        mainloop_.reset();  // ends libpulse's thread: it waits for nobody
    }

    MMRESULT setDeliveryPeriod(unsigned milliseconds) override {
        if (milliseconds == 0 || milliseconds > kBufferMilliseconds / 2) return MMSYSERR_INVALPARAM;
        pa_threaded_mainloop_lock(mainloop_.get());
        deliveryMilliseconds_ = milliseconds;
        if (stream_ && pa_stream_get_state(stream_.get()) == PA_STREAM_READY) {
            const pa_buffer_attr attr = bufferAttr();
            // Asynchronous: the server answers on libpulse's thread, and
            // nobody needs to hear it.
            dropOperation(pa_stream_set_buffer_attr(stream_.get(), &attr, nullptr, nullptr));
        }
        pa_threaded_mainloop_unlock(mainloop_.get());
        return MMSYSERR_NOERROR;
    }

protected:
    // Start and stop cork the stream: stopped, the server sends nothing, as a
    // stopped ALSA PCM captures nothing.
    void wake() override {
        bool wanted;
        {
            std::lock_guard lock(mutex_);
            wanted = started_;
        }
        if (wanted == running_.load()) return;  // only the queue changed
        pa_threaded_mainloop_lock(mainloop_.get());
        {
            std::lock_guard lock(mutex_);
            wanted = started_ && !broken_ && !quit_;
        }
        if (stream_ && wanted != running_.load()) {
            running_ = wanted;
            if (wanted) {
                lastData_ = Clock::now();
                delivered_ = false;
            }
            dropOperation(pa_stream_cork(stream_.get(), wanted ? 0 : 1, nullptr, nullptr));
        }
        pa_threaded_mainloop_unlock(mainloop_.get());
    }

private:
    std::uint32_t bytesFor(unsigned milliseconds) const {
        const std::uint64_t frames =
            std::max<std::uint64_t>(1, std::uint64_t{format().samplesPerSec} * milliseconds / 1000);
        return static_cast<std::uint32_t>(frames * frameBytes());
    }

    pa_buffer_attr bufferAttr() const {
        pa_buffer_attr a;
        a.maxlength = bytesFor(kBufferMilliseconds);
        a.fragsize = bytesFor(deliveryMilliseconds_);
        a.tlength = a.prebuf = a.minreq = static_cast<std::uint32_t>(-1);  // playback only
        return a;
    }

    // Waits (lock held) until `done` holds or the opening's time is up.
    template <class Done>
    bool waitFor(Done done) {
        while (!done() && !timedOut_) pa_threaded_mainloop_wait(mainloop_.get());
        return done();
    }

    // A source that exists, once the introspection answers.
    void findSource(const char* name) {
        sourceAnswered_ = false;
        sourceFound_ = false;
        dropOperation(pa_context_get_source_info_by_name(
            context_.get(), name,
            [](pa_context*, const pa_source_info* info, int eol, void* self) {
                auto& d = *static_cast<PulseDevice*>(self);
                if (info) d.sourceFound_ = true;
                if (eol != 0) d.sourceAnswered_ = true;
                pa_threaded_mainloop_signal(d.mainloop_.get(), 0);
            },
            this));
    }

    MMRESULT openStream() {
        // The source the user chose, while the server has it; else its default.
        std::string source = preferred();
        if (!source.empty()) {
            findSource(source.c_str());
            if (!waitFor([this] { return sourceAnswered_; })) return MMSYSERR_BADDEVICEID;
            if (!sourceFound_) {
                source.clear();
                fellBack = true;
            }
        }
        const pa_sample_spec spec{format().bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE,
                                  format().samplesPerSec, static_cast<std::uint8_t>(format().channels)};
        if (!pa_sample_spec_valid(&spec)) return WAVERR_BADFORMAT;
        stream_.reset(pa_stream_new(context_.get(), "Tuner input", &spec, nullptr));
        if (!stream_) return MMSYSERR_NOMEM;
        pa_stream* s = stream_.get();
        pa_stream_set_state_callback(s, &PulseDevice::onStreamState, this);
        pa_stream_set_read_callback(s, &PulseDevice::onRead, this);
        pa_stream_set_moved_callback(s, &PulseDevice::onMoved, this);
        const pa_buffer_attr attr = bufferAttr();
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        if (pa_stream_connect_record(s, source.empty() ? nullptr : source.c_str(), &attr, flags) < 0)
            return MMSYSERR_BADDEVICEID;
        const auto settled = [s] {
            const pa_stream_state_t st = pa_stream_get_state(s);
            return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
        };
        // No source at all, or a hung server: as good as no device.
        if (!waitFor(settled) || pa_stream_get_state(s) != PA_STREAM_READY) return MMSYSERR_BADDEVICEID;
        return MMSYSERR_NOERROR;
    }

    void dropTimers() {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_.get());
        if (openTimer_) api->time_free(openTimer_);
        if (stallTimer_) api->time_free(stallTimer_);
        openTimer_ = stallTimer_ = nullptr;
    }

    // The stream is lost: one report, and nothing more is delivered.
    void fail() {
        bool quitting;
        {
            std::lock_guard lock(mutex_);
            if (broken_) return;
            broken_ = true;
            quitting = quit_;
        }
        if (!quitting && opened_) postFailure(MMSYSERR_BADDEVICEID);
        if (running_ && stream_ && pa_stream_get_state(stream_.get()) == PA_STREAM_READY)
            dropOperation(pa_stream_cork(stream_.get(), 1, nullptr, nullptr));
        running_ = false;
    }

    // Hands `count` bytes to the blocks (lock held), whole frames only; a
    // frame split between two fragments waits in carry_ for its rest.
    void deliverFrames(const std::uint8_t* bytes, std::size_t count) {
        const std::size_t frame = frameBytes();
        if (!carry_.empty()) {
            const std::size_t take = std::min(frame - carry_.size(), count);
            carry_.insert(carry_.end(), bytes, bytes + take);
            bytes += take;
            count -= take;
            if (carry_.size() < frame) return;
            deliverLocked(carry_.data(), frame);
            countFrames(1);
            carry_.clear();
        }
        const std::size_t whole = count / frame * frame;
        if (whole > 0) {
            deliverLocked(bytes, whole);
            countFrames(whole / frame);
        }
        carry_.assign(bytes + whole, bytes + count);
    }

    // Everything the server has sent goes to the blocks in one delivery
    // (one partial report), however many fragments it came in.
    void read(pa_stream* s) {
        incoming_.clear();
        for (;;) {
            const void* data = nullptr;
            std::size_t count = 0;
            if (pa_stream_peek(s, &data, &count) < 0 || count == 0) break;
            if (data) {
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                incoming_.insert(incoming_.end(), bytes, bytes + count);
            } else {
                // A hole in the capture: silence keeps the time.
                incoming_.insert(incoming_.end(), count, format().bitsPerSample == 8 ? 128 : 0);
            }
            pa_stream_drop(s);
        }
        if (incoming_.empty()) return;
        std::lock_guard lock(mutex_);
        // Captured while stopped (on its way before the cork) or after a
        // failure: a stopped PCM would not have it.
        if (!started_ || broken_ || quit_) {
            carry_.clear();
            return;
        }
        deliverFrames(incoming_.data(), incoming_.size());
        lastData_ = Clock::now();
        delivered_ = true;
    }

    void checkStall() {
        if (!running_) return;
        const auto patience = std::chrono::milliseconds(delivered_ ? kStallMilliseconds : kFirstDataMilliseconds);
        // A server that died can leave the stream silent without failing it.
        if (Clock::now() - lastData_ > patience) fail();
    }

    static void onContextState(pa_context* c, void* self) {
        auto& d = *static_cast<PulseDevice*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) d.fail();
        pa_threaded_mainloop_signal(d.mainloop_.get(), 0);
    }
    static void onStreamState(pa_stream* s, void* self) {
        auto& d = *static_cast<PulseDevice*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) d.fail();
        pa_threaded_mainloop_signal(d.mainloop_.get(), 0);
    }
    static void onRead(pa_stream* s, std::size_t, void* self) { static_cast<PulseDevice*>(self)->read(s); }
    // Moved to another source by the user: the new one may take a moment to
    // deliver, which is no stall.
    static void onMoved(pa_stream*, void* self) { static_cast<PulseDevice*>(self)->lastData_ = Clock::now(); }
    static void onOpenTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto& d = *static_cast<PulseDevice*>(self);
        d.timedOut_ = true;
        pa_threaded_mainloop_signal(d.mainloop_.get(), 0);
    }
    static void onStallTimer(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* self) {
        auto& d = *static_cast<PulseDevice*>(self);
        d.checkStall();
        pa_context_rttime_restart(d.context_.get(), e, pa_rtclock_now() + kStallCheck);
    }

    // Declared so that the stream and the context go before the mainloop.
    platform::pulse::Mainloop mainloop_;
    platform::pulse::Context context_;
    std::unique_ptr<pa_stream, StreamDeleter> stream_;
    // Under the mainloop's lock:
    pa_time_event* openTimer_ = nullptr;
    pa_time_event* stallTimer_ = nullptr;
    bool timedOut_ = false;
    bool sourceAnswered_ = false, sourceFound_ = false;
    bool opened_ = false;      // failures are reported from here on
    unsigned deliveryMilliseconds_ = kOpenDeliveryMilliseconds;
    std::atomic<bool> running_{false};  // uncorked; written under the mainloop's lock
    bool delivered_ = false;            // since the last uncork
    Clock::time_point lastData_{};      // or the last uncork, or move
    std::vector<std::uint8_t> incoming_;  // one read's fragments; grows to a delivery once
    // Under mutex_:
    bool broken_ = false;
    bool quit_ = false;
    std::vector<std::uint8_t> carry_;  // the start of a frame split between fragments
};

std::optional<MMRESULT> PulseDevice::connect(bool query) {
    mainloop_.reset(pa_threaded_mainloop_new());
    if (!mainloop_) return MMSYSERR_NOMEM;
    if (pa_threaded_mainloop_start(mainloop_.get()) < 0) {
        mainloop_.reset();
        return MMSYSERR_NOMEM;
    }
    pa_threaded_mainloop* m = mainloop_.get();
    pa_threaded_mainloop_lock(m);
    std::optional<MMRESULT> result;
    context_.reset(pa_context_new(pa_threaded_mainloop_get_api(m), "Zelmora Quindral"));
    if (!context_) {
        result = MMSYSERR_NOMEM;
    } else {
        pa_context* c = context_.get();
        pa_context_set_state_callback(c, &PulseDevice::onContextState, this);
        openTimer_ = pa_context_rttime_new(c, pa_rtclock_now() + kOpenWait, &PulseDevice::onOpenTimeout, this);
        // A client of a per-user server may start it, as any client would.
        if (pa_context_connect(c, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
            const auto settled = [c] {
                const pa_context_state_t st = pa_context_get_state(c);
                return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
            };
            waitFor(settled);
        }
        const pa_context_state_t st = pa_context_get_state(c);
        if (st == PA_CONTEXT_READY) {
            if (query) {
                findSource("@DEFAULT_SOURCE@");
                result = waitFor([this] { return sourceAnswered_; }) && sourceFound_ ? MMSYSERR_NOERROR
                                                                                   : MMSYSERR_BADDEVICEID;
            } else {
                result = openStream();
            }
        } else if (PA_CONTEXT_IS_GOOD(st)) {
            result = MMSYSERR_BADDEVICEID;  // a server that hangs: waiting longer would not help
        }
        // else: no server answered (nullopt).
    }
    if (result == MMSYSERR_NOERROR && !query) {
        dropTimers();
        stallTimer_ = pa_context_rttime_new(context_.get(), pa_rtclock_now() + kStallCheck,
                                            &PulseDevice::onStallTimer, this);
        opened_ = true;
    }
    pa_threaded_mainloop_unlock(m);
    return result;
}

}  // namespace

void setSoundServerInput(bool enabled) { soundServerInput = enabled; }

void setPulsePreferredSource(const std::string& name) {
    std::lock_guard lock(preferredMutex);
    preferredSource = name;
}

std::string pulsePreferredSource() { return preferred(); }

bool takePulseFallback() { return fellBack.exchange(false); }

std::optional<std::vector<InputDevice>> pulseSources() {
    struct Listing {
        platform::pulse::Mainloop mainloop;
        platform::pulse::Context context;
        bool timedOut = false, serverAnswered = false, listed = false;
        std::string defaultSource;
        std::vector<InputDevice> sources;
    } l;
    l.mainloop.reset(pa_threaded_mainloop_new());
    if (!l.mainloop || pa_threaded_mainloop_start(l.mainloop.get()) < 0) return std::nullopt;
    pa_threaded_mainloop* m = l.mainloop.get();
    pa_threaded_mainloop_lock(m);
    l.context.reset(pa_context_new(pa_threaded_mainloop_get_api(m), "Zelmora Quindral"));
    pa_time_event* timer = nullptr;
    if (l.context) {
        pa_context* c = l.context.get();
        pa_context_set_state_callback(
            c, [](pa_context*, void* self) { pa_threaded_mainloop_signal(static_cast<Listing*>(self)->mainloop.get(), 0); },
            &l);
        timer = pa_context_rttime_new(
            c, pa_rtclock_now() + kOpenWait,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                auto& listing = *static_cast<Listing*>(self);
                listing.timedOut = true;
                pa_threaded_mainloop_signal(listing.mainloop.get(), 0);
            },
            &l);
        const auto settled = [c] {
            const pa_context_state_t st = pa_context_get_state(c);
            return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
        };
        if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0)
            while (!settled() && !l.timedOut) pa_threaded_mainloop_wait(m);
        if (pa_context_get_state(c) == PA_CONTEXT_READY) {
            l.serverAnswered = true;
            dropOperation(pa_context_get_server_info(
                c,
                [](pa_context*, const pa_server_info* info, void* self) {
                    auto& listing = *static_cast<Listing*>(self);
                    if (info && info->default_source_name) listing.defaultSource = info->default_source_name;
                    pa_threaded_mainloop_signal(listing.mainloop.get(), 0);
                },
                &l));
            dropOperation(pa_context_get_source_info_list(
                c,
                [](pa_context*, const pa_source_info* info, int eol, void* self) {
                    auto& listing = *static_cast<Listing*>(self);
                    if (info)
                        listing.sources.push_back({info->name ? info->name : "",
                                                   info->description ? info->description : "",
                                                   info->monitor_of_sink != PA_INVALID_INDEX});
                    if (eol != 0) listing.listed = true;
                    pa_threaded_mainloop_signal(listing.mainloop.get(), 0);
                },
                &l));
            while (!l.listed && !l.timedOut) pa_threaded_mainloop_wait(m);
        }
        if (timer) pa_threaded_mainloop_get_api(m)->time_free(timer);
    }
    l.context.reset();
    pa_threaded_mainloop_unlock(m);
    l.mainloop.reset();
    if (!l.serverAnswered || !l.listed) return std::nullopt;

    // What records sound: the inputs, not the monitors of outputs, unless a
    // monitor is the default. The default first.
    std::vector<InputDevice> out;
    for (InputDevice& d : l.sources) {
        const bool monitor = d.isDefault;  // filled with "is a monitor" above
        d.isDefault = d.name == l.defaultSource;
        if (monitor && !d.isDefault) continue;
        if (d.isDefault)
            out.insert(out.begin(), std::move(d));
        else
            out.push_back(std::move(d));
    }
    return out;
}

std::optional<MMRESULT> pulseOpen(Device** handle, const WaveFormat& format, NoticeWindow* target, bool query) {
    if (!soundServerInput) return std::nullopt;
    if (const char* v = std::getenv("QUINDRAL_WAVEIN_NATIVE"); v && std::string_view(v) == "0") return std::nullopt;
    if (!isSupportedPcm(format)) return WAVERR_BADFORMAT;
    auto device = std::make_unique<PulseDevice>(target, format);
    const std::optional<MMRESULT> result = device->connect(query);
    if (result == MMSYSERR_NOERROR && !query) *handle = device.release();
    return result;
}

}  // namespace platform::wavein::detail
