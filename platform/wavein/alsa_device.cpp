// ALSA capture. The PCM is configured on the caller's thread at open, so that
// failures come back as result codes at once; from then on only the worker
// thread touches it. The worker waits in poll() on the PCM's descriptors and
// an eventfd that the main thread signals on every change of state, so stop,
// reset and close never wait for the device.

#include "platform/wavein/backends.h"
#include "platform/wavein/device.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::wavein::detail {
namespace {

// ALSA prints its own complaints to stderr; the result codes say it all.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

// The capture PCMs ALSA lists, read once per process so that device numbers
// stay put while the program runs.
const std::vector<std::string>& capturePcms() {
    static const std::vector<std::string> names = [] {
        silenceAlsa();
        std::vector<std::string> out;
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0) return out;
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* io = snd_device_name_get_hint(*h, "IOID");
            if (name && (!io || std::string(io) == "Input")) out.emplace_back(name);
            std::free(name);
            std::free(io);
        }
        snd_device_name_free_hint(hints);
        return out;
    }();
    return names;
}

struct PcmCloser {
    void operator()(snd_pcm_t* p) const { snd_pcm_close(p); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

MMRESULT openError(int err) {
    switch (-err) {
    case EBUSY:
    case EAGAIN:
        return MMSYSERR_ALLOCATED;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    // The sound server behind the PCM is not running: PulseAudio's plugin
    // answers ECONNREFUSED, PipeWire's EHOSTDOWN.
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ECONNABORTED:
    case ENOTCONN:
    case ECONNRESET:
    case EPIPE:
        // No such device; with nothing to capture from at all, no driver.
        return capturePcms().empty() ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    case ENOMEM:
        return MMSYSERR_NOMEM;
    default:
        return MMSYSERR_ERROR;
    }
}

// A failure during capture: whatever ALSA says, the input is gone for now,
// unless memory ran out.
MMRESULT captureError(int err) { return err == -ENOMEM ? MMSYSERR_NOMEM : MMSYSERR_BADDEVICEID; }

// Applies the format; answers 0, WAVERR_BADFORMAT or another code.
MMRESULT configure(snd_pcm_t* pcm, const WaveFormat& f, snd_pcm_uframes_t* period) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) < 0) return MMSYSERR_ERROR;
    snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return WAVERR_BADFORMAT;
    const auto format = f.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_hw_params_set_format(pcm, hw, format) < 0) return WAVERR_BADFORMAT;
    if (snd_pcm_hw_params_set_channels(pcm, hw, f.channels) < 0) return WAVERR_BADFORMAT;
    if (snd_pcm_hw_params_set_rate(pcm, hw, f.samplesPerSec, 0) < 0) return WAVERR_BADFORMAT;
    if (!period) return MMSYSERR_NOERROR;  // a query stops at the format

    // Every period wakes this worker, the sound server and its source, and
    // a sample waits up to a period before anyone sees it. Idle, with the
    // server, 100 ms periods cost about 0.9 % of a core, 40 ms about 1.7 %
    // and 25 ms about 2 %: periods stay long. Half a second of buffer rides
    // out a worker that is late now and then.
    unsigned periodTime = 100000, bufferTime = 500000;
    int dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodTime, &dir);
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, &dir);
    if (const int err = snd_pcm_hw_params(pcm, hw); err < 0) {
        // A sound server with no input at all fails here (EIO), not at open.
        if (err == -EINVAL) return WAVERR_BADFORMAT;
        if (err == -ENOMEM) return MMSYSERR_NOMEM;
        if (err == -EBUSY || err == -EAGAIN) return MMSYSERR_ALLOCATED;
        return MMSYSERR_BADDEVICEID;
    }
    snd_pcm_hw_params_get_period_size(hw, period, &dir);
    if (*period == 0) *period = f.samplesPerSec / 64 + 1;

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) == 0) {
        snd_pcm_sw_params_set_avail_min(pcm, sw, *period);
        snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
        snd_pcm_sw_params(pcm, sw);
    }
    return MMSYSERR_NOERROR;
}

// How long a caller waits for the sound server behind a PCM: opening, and
// the worker's last drop and close.
constexpr int kOpenWaitMilliseconds = 3000;
constexpr int kStallCheckMilliseconds = 1000;
constexpr int kWorkerWaitMilliseconds = 1000;
// A PCM that is no microphone (ALSA's null or file devices) has its samples
// ready as fast as they are read: reading runs at most this far ahead of the
// real rate.
constexpr int kPaceLeadMilliseconds = 200;

// Opening and configuring talk to the sound server behind the PCM, and a hung
// server would hold the caller for as long as it hangs: both run on a helper
// thread, and the caller gives up after kOpenWaitMilliseconds.
MMRESULT openAndConfigure(const std::string& name, const WaveFormat& format, bool query, Pcm& pcm,
                          snd_pcm_uframes_t& period) {
    struct Opening {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false, abandoned = false;
        MMRESULT result = MMSYSERR_ERROR;
        Pcm pcm;
        snd_pcm_uframes_t period = 0;
    };
    auto opening = std::make_shared<Opening>();
    std::thread([opening, name, format, query] {
        Pcm opened;
        snd_pcm_uframes_t size = 0;
        snd_pcm_t* raw = nullptr;
        // Non-blocking: a busy device answers at once instead of waiting.
        const int err = snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        MMRESULT result = openError(err);
        if (err >= 0) {
            opened.reset(raw);
            result = configure(opened.get(), format, query ? nullptr : &size);
        }
        {
            std::lock_guard lock(opening->mutex);
            opening->finished = true;
            opening->result = result;
            if (!opening->abandoned && result == MMSYSERR_NOERROR && !query) {
                opening->pcm = std::move(opened);
                opening->period = size;
            }
        }
        opening->done.notify_all();
        // A query's PCM, a failed one, or one nobody waits for closes here.
    }).detach();

    std::unique_lock lock(opening->mutex);
    if (!opening->done.wait_for(lock, std::chrono::milliseconds(kOpenWaitMilliseconds),
                                [&] { return opening->finished; })) {
        opening->abandoned = true;
        return MMSYSERR_BADDEVICEID;  // nothing answers: as good as no device
    }
    pcm = std::move(opening->pcm);
    period = opening->period;
    return opening->result;
}

class AlsaDevice : public Device {
public:
    AlsaDevice(NoticeWindow* target, const WaveFormat& format, Pcm pcm, snd_pcm_uframes_t period, int wakeFd)
        : Device(target, format), pcm_(std::move(pcm)), period_(period), wakeFd_(wakeFd) {
        worker_ = std::thread([this] { run(); });
    }

    ~AlsaDevice() override {
        shutdown();
        close(wakeFd_);
    }

    // The worker closes the PCM itself; a hung sound server can hold it there
    // for as long as it hangs, so the caller waits only a while for it.
    void shutdown() override {
        if (!worker_.joinable()) return;
        std::unique_lock lock(mutex_);
        quit_ = true;
        lock.unlock();
        wake();
        lock.lock();
        const auto wait = std::chrono::milliseconds(kWorkerWaitMilliseconds);
        finishedChanged_.wait_for(lock, wait, [this] { return finished_; });
        if (!finished_) return;
        lock.unlock();
        worker_.join();
    }

    void release() override {
        {
            std::lock_guard lock(mutex_);
            if (worker_.joinable() && !finished_) {
                // Still held by the server: the worker frees the device on its way out.
                orphaned_ = true;
                worker_.detach();
                return;
            }
        }
        if (worker_.joinable()) worker_.join();
        delete this;
    }

protected:
    void wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }

private:
    void drainWake() {
        std::uint64_t value = 0;
        [[maybe_unused]] ssize_t n = read(wakeFd_, &value, sizeof value);
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        snd_pcm_t* pcm = pcm_.get();
        const int pcmFds = std::max(0, snd_pcm_poll_descriptors_count(pcm));
        std::vector<pollfd> fds(1 + static_cast<std::size_t>(pcmFds));
        std::vector<std::uint8_t> buffer(period_ * frameBytes());
        bool running = false;
        bool broken = false;  // the device went away: capture nothing more
        Clock::time_point lastData{};
        bool delivered = false;  // since the last start
        Clock::time_point paceStart{};   // the last start
        std::uint64_t pacedFrames = 0;   // read since then
        const std::uint64_t rate = format().samplesPerSec;
        // Frames reading may have reached by now: real time plus a lead that
        // grows slowly, so that a device whose clock runs a little fast is
        // never held back, while one that is no clock at all is.
        auto framesAllowed = [&] {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - paceStart).count();
            const auto lead = std::max<std::int64_t>(kPaceLeadMilliseconds, elapsed / 100);
            return static_cast<std::uint64_t>(elapsed + lead) * rate / 1000;
        };
        auto fail = [&](int err) {
            broken = true;
            {
                std::lock_guard lock(mutex_);
                if (!quit_) postFailure(captureError(err));
            }
            // Last: with a hung server, dropping waits as long as it hangs.
            if (running) snd_pcm_drop(pcm);
            running = false;
        };
        for (;;) {
            bool want;
            {
                std::lock_guard lock(mutex_);
                if (quit_) break;
                want = started_ && !broken;
            }
            if (want && !running) {
                if (snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(pcm);
                const int err = snd_pcm_start(pcm);
                running = err == 0;
                lastData = paceStart = Clock::now();
                pacedFrames = 0;
                delivered = false;
                if (!running) fail(err);
            } else if (!want && running) {
                snd_pcm_drop(pcm);
                running = false;
            }

            fds[0] = pollfd{wakeFd_, POLLIN, 0};
            int count = 1;
            // The timeout only serves to notice a stall, which takes seconds.
            int timeout = running ? kStallCheckMilliseconds : -1;
            std::uint64_t budget = 0;
            if (running) {
                const std::uint64_t allowed = framesAllowed();
                budget = allowed > pacedFrames ? allowed - pacedFrames : 0;
                if (budget < period_) {
                    // Ahead of the real rate: wait until a period is due.
                    timeout = static_cast<int>((period_ - budget) * 1000 / rate) + 1;
                } else if (pcmFds > 0) {
                    count += snd_pcm_poll_descriptors(pcm, fds.data() + 1, static_cast<unsigned>(pcmFds));
                }
            }
            const int ready = poll(fds.data(), static_cast<nfds_t>(count), timeout);
            if (ready > 0 && (fds[0].revents & POLLIN)) drainWake();
            if (!running) continue;
            if (budget < period_) {
                lastData = Clock::now();  // held back by us, not stalled
                continue;
            }
            unsigned short revents = 0;
            if (count > 1) snd_pcm_poll_descriptors_revents(pcm, fds.data() + 1, static_cast<unsigned>(count - 1), &revents);
            const std::uint32_t before = position();
            if (const int err = readAvailable(pcm, buffer, budget, pacedFrames); err < 0) {
                fail(err);
                continue;
            }
            const auto patience = std::chrono::milliseconds(delivered ? kStallMilliseconds : kFirstDataMilliseconds);
            if (position() != before) {
                lastData = Clock::now();
                delivered = true;
            } else if (Clock::now() - lastData > patience) {
                // A server that died can leave the PCM silent without an error.
                fail(-ENODEV);
            }
        }
        if (running) snd_pcm_drop(pcm);
        pcm_.reset();
        bool orphaned;
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
            orphaned = orphaned_;
        }
        finishedChanged_.notify_all();
        if (orphaned) delete this;  // nobody else holds the device any more
    }

    // Reads whatever the PCM holds, up to `budget` frames, into the blocks,
    // counting them in `read`; a negative error code when it failed for good,
    // else 0.
    int readAvailable(snd_pcm_t* pcm, std::vector<std::uint8_t>& buffer, std::uint64_t budget, std::uint64_t& read) {
        std::uint64_t taken = 0;
        for (int attempts = 0; attempts < 64 && taken < budget; ++attempts) {
            const auto want = static_cast<snd_pcm_uframes_t>(std::min<std::uint64_t>(period_, budget - taken));
            const snd_pcm_sframes_t got = snd_pcm_readi(pcm, buffer.data(), want);
            if (got == -EAGAIN || got == 0) return 0;
            if (got == -EPIPE || got == -ESTRPIPE || got == -EINTR) {
                // Overrun or suspend: what was missed is gone; carry on.
                if (const int err = snd_pcm_recover(pcm, static_cast<int>(got), 1); err < 0) return err;
                snd_pcm_start(pcm);
                continue;
            }
            if (got < 0) return static_cast<int>(got);
            taken += static_cast<std::uint64_t>(got);
            read += static_cast<std::uint64_t>(got);
            countFrames(static_cast<std::uint64_t>(got));
            std::lock_guard lock(mutex_);
            // Capture with no block queued is lost, as a microphone's would be.
            if (started_) deliverLocked(buffer.data(), static_cast<std::size_t>(got) * frameBytes());
        }
        return 0;
    }

    Pcm pcm_;
    snd_pcm_uframes_t period_;
    int wakeFd_;
    bool quit_ = false;      // guarded by mutex_
    bool finished_ = false;  // the worker is out of ALSA for good; guarded by mutex_
    bool orphaned_ = false;  // closed while the worker was held; guarded by mutex_
    std::condition_variable finishedChanged_;
    std::thread worker_;
};

}  // namespace

unsigned alsaDeviceCount() { return static_cast<unsigned>(capturePcms().size()); }

MMRESULT alsaOpen(Device** handle, int deviceId, const WaveFormat& format, NoticeWindow* target, bool query) {
    silenceAlsa();
    const auto& names = capturePcms();
    if (deviceId < -1 || deviceId >= static_cast<int>(names.size()))
        return names.empty() ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    if (!isSupportedPcm(format)) return WAVERR_BADFORMAT;
    const std::string name = deviceId == WAVE_MAPPER ? "default" : names[static_cast<std::size_t>(deviceId)];

    // ALSA reads its configuration once and keeps it, and what "default"
    // means may depend on whether a sound server ran at that moment
    // (PulseAudio's plugin is configured only if one does): read afresh, so
    // that a server started since is found.
    // Freeing it also unloads the plugins no PCM uses; PipeWire's library,
    // which the PipeWire plugin brings in, keeps its global state until the
    // process ends and would leave it behind at every unloading: it stays.
    if (deviceId == WAVE_MAPPER) {
        dlopen("libpipewire-0.3.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        snd_config_update_free_global();
    }

    Pcm pcm;
    snd_pcm_uframes_t period = 0;
    const MMRESULT configured = openAndConfigure(name, format, query, pcm, period);
    if (configured != MMSYSERR_NOERROR || query) return configured;

    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return MMSYSERR_NOMEM;
    *handle = new AlsaDevice(target, format, std::move(pcm), period, wakeFd);
    return MMSYSERR_NOERROR;
}

}  // namespace platform::wavein::detail
