/*
 * Plays the synthesizer on ALSA's default PCM from a worker thread. open only checks that the
 * device opens. eventApplied counts each event in the pace and wakes the thread when something
 * sounds. The thread then opens the PCM and renders and writes one period at a time, until the
 * pace says stop or a write fails. It then closes the PCM and sleeps again. running, quit and pace
 * are shared under one mutex, and the destructor sets quit and joins the thread.
 */
#include "midi/mxmidi32/alsa_output.h"

#include <alsa/asoundlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "midi/mxmidi32/alsa_errors.h"
#include "midi/mxmidi32/stream_pace.h"
#include "midi/mxmidi32/synth_output.h"

namespace mxmidi {
namespace {

struct PcmCloser {
    void operator()(snd_pcm_t* p) const { snd_pcm_close(p); }
};
using PcmPtr = std::unique_ptr<snd_pcm_t, PcmCloser>;

constexpr int kRate = SynthSettings::sampleRate;
constexpr int kPeriod = SynthSettings::periodSize;
// Latency of the whole buffer in microseconds, multiplied before dividing so only the end result
// is truncated: 3 periods of 256 frames at 48000 Hz would give 1000000 * 768 / 48000 = 16000.
constexpr unsigned kLatencyUs = 1000000u * SynthSettings::periods * SynthSettings::periodSize / kRate;

PcmPtr openPcm(int mode) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, mode) < 0) return nullptr;
    return PcmPtr(pcm);
}

}  // namespace

struct AlsaOutput::State {
    explicit State(SoundSource& s) : source(s), pace(kRate) {}

    SoundSource& source;
    std::mutex mutex;
    std::condition_variable wake;
    StreamPace pace;        // under mutex
    bool running = false;   // under mutex: the thread streams or is about to
    bool quit = false;      // under mutex
    std::thread thread;

    void run() {
        std::vector<float> buffer(2 * kPeriod);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return running || quit; });
            if (quit) return;
            lock.unlock();
            PcmPtr pcm = openPcm(0);
            // A PCM that opens but refuses float stereo at kRate is closed again, so the streaming
            // loop below does not run.
            if (pcm && snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate,
                                          1, kLatencyUs) < 0)
                pcm.reset();
            lock.lock();
            while (pcm && running && !quit) {
                // Rendering and the write, which can block, happen without the lock, so
                // eventApplied can update the pace meanwhile.
                lock.unlock();
                const SoundSource::Block block = source.render(buffer.data(), kPeriod);
                const bool written = write(pcm.get(), buffer.data());
                lock.lock();
                if (!written || pace.after(block, kPeriod) == StreamPace::Mode::Stop) break;
            }
            // A device that failed to open or write leaves the event silent;
            // the next one tries again.
            running = false;
            // running is already false here, so an event arriving while the PCM closes sets it
            // again and the next pass reopens the device.
            lock.unlock();
            pcm.reset();
            lock.lock();
        }
    }

    static bool write(snd_pcm_t* pcm, const float* frames) {
        snd_pcm_sframes_t left = kPeriod;
        while (left > 0) {
            // The buffer holds interleaved stereo, so the next unwritten frame starts at twice the
            // number of frames already written.
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, frames + 2 * (kPeriod - left), left);
            if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);  // an underrun restarts the PCM
            if (n < 0) return false;
            left -= n;
        }
        return true;
    }
};

AlsaOutput::AlsaOutput(std::unique_ptr<State> state) : state_(std::move(state)) {
    state_->thread = std::thread([s = state_.get()] { s->run(); });
}

AlsaOutput::~AlsaOutput() {
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
    }
    state_->wake.notify_one();
    state_->thread.join();
}

std::unique_ptr<AlsaOutput> AlsaOutput::open(SoundSource& source) {
    silenceAlsaErrors();
    // Only whether it opens: the stream opens it again when it starts.
    if (!openPcm(SND_PCM_NONBLOCK)) return nullptr;
    return std::unique_ptr<AlsaOutput>(new AlsaOutput(std::make_unique<State>(source)));
}

void AlsaOutput::eventApplied(bool sounding) {
    {
        std::lock_guard lock(state_->mutex);
        state_->pace.event();
        if (!sounding || state_->running) return;
        state_->running = true;
    }
    state_->wake.notify_one();
}

}  // namespace mxmidi
