// Time from SaidaMIDI::enviarMensagem to the first audible sample of the
// reference note.
//
// Measured through a private PulseAudio server with a null sink: the note's
// first sample above -60 dBFS is watched for on the sink's monitor, and the
// time it arrives there, plus the device's share of the stream's buffer
// (what a sound card would still hold before playing it), is the latency.
// The monitor's own delivery delay only adds to it. Each time as the program
// clicks (cut, then the note): on a running stream (a soft note has sounded
// for 300 ms), on a woken one (nothing sounded for 1.5 s: the stream had
// stopped) and on one that buffered deeply under a soft note for 1.5 s.
//
// The synthesizer's own part - block quantisation and the attack up to
// -60 dBFS - is also measured alone by rendering offline, at every position
// of the note-on within a 64-frame synthesis block. The benchmarks compare
// the cost of a click (reset, note-on, one period rendered) through the
// whole library path with the same work done on FluidSynth directly.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fluidsynth.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/collector.h"
#include "bench/figures.h"
#include "bench/processes.h"
#include "midi/saida_midi.h"

namespace {

constexpr float kAudible = 1e-3f;  // -60 dBFS
constexpr int kNote = 40;          // low E of a guitar

struct Hooks {
    int (*render)(float*, float*, int) = nullptr;
    int (*settings)(int*, int*, int*, char*, int) = nullptr;
};

Hooks hooks() {
    static void* lib = dlopen(MIDI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    Hooks h;
    if (!lib) return h;
    h.render = reinterpret_cast<decltype(h.render)>(dlsym(lib, "MxMidiRender"));
    h.settings = reinterpret_cast<decltype(h.settings)>(dlsym(lib, "MxMidiMapperSettings"));
    return h;
}

// The offline mapper behind a SaidaMIDI, as the main window sets it up.
SaidaMIDI& saida() {
    static std::unique_ptr<SaidaMIDI> s = [] {
        setenv("MXMIDI_OFFLINE", "1", 1);
        auto p = std::make_unique<SaidaMIDI>(MIDI_LIBRARY);
        p->selecionarInstrumento(0, 24);
        return p;
    }();
    return *s;
}

std::vector<float> render(int frames) {
    std::vector<float> left(frames), right(frames);
    hooks().render(left.data(), right.data(), frames);
    for (int i = 0; i < frames; ++i) left[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    return left;
}

// Frames from the note-on to the first audible sample, the note-on coming
// `phase` frames into a synthesis block.
int onsetFrames(int phase) {
    SaidaMIDI& s = saida();
    s.silenciar();
    render(4096 - phase);  // ends on a block boundary: 4096 is 64 blocks
    render(phase);
    s.enviarMensagem(0x90, kNote, 127);
    const std::vector<float> sound = render(4096);
    const auto first = std::find_if(sound.begin(), sound.end(), [](float v) { return v > kAudible; });
    return static_cast<int>(first - sound.begin());
}

void BM_ClickThroughLibrary(benchmark::State& state) {
    SaidaMIDI& s = saida();
    int periodSize = 0;
    hooks().settings(nullptr, &periodSize, nullptr, nullptr, 0);
    std::vector<float> left(periodSize), right(periodSize);
    for (auto _ : state) {
        s.silenciar();
        s.enviarMensagem(0x90, kNote, 127);
        hooks().render(left.data(), right.data(), periodSize);
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_ClickThroughLibrary);

void BM_ClickOnFluidSynth(benchmark::State& state) {
    int rate = 0, periodSize = 0;
    char font[512] = {};
    saida();
    hooks().settings(&rate, &periodSize, nullptr, font, sizeof font);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, font, 1);
    fluid_synth_program_change(synth, 0, 24);
    std::vector<float> left(periodSize), right(periodSize);
    for (auto _ : state) {
        fluid_synth_all_sounds_off(synth, -1);
        fluid_synth_noteon(synth, 0, kNote, 127);
        fluid_synth_write_float(synth, periodSize, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(BM_ClickOnFluidSynth);

// ---- Through a sound server --------------------------------------------------

using Clock = std::chrono::steady_clock;

// Watches the null sink's monitor and notes when sound first arrives there.
class SinkWatch {
public:
    explicit SinkWatch(int rate) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate), 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = kFragment * sizeof(float);
        pa_ = pa_simple_new(nullptr, "bench_midi_latency", PA_STREAM_RECORD, "tsink.monitor", "watch", &spec,
                            nullptr, &attr, nullptr);
        if (pa_) thread_ = std::thread([this] { run(); });
    }
    ~SinkWatch() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        if (pa_) pa_simple_free(pa_);
    }
    bool ok() const { return pa_ != nullptr; }
    // Forgets what arrived so far; the next sound counts.
    void arm() {
        heard_ = false;
        armed_ = true;
    }
    // When sound arrived after arm(), waiting up to a second for it.
    bool heardAt(Clock::time_point& when) {
        for (int i = 0; i < 1000 && !heard_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        armed_ = false;
        when = heardWhen_;
        return heard_;
    }

private:
    static constexpr int kFragment = 48;  // 1 ms at 48 kHz
    void run() {
        float buffer[kFragment];
        while (!quit_) {
            if (pa_simple_read(pa_, buffer, sizeof buffer, nullptr) < 0) return;
            const Clock::time_point now = Clock::now();
            if (!armed_ || heard_) continue;
            if (std::any_of(buffer, buffer + kFragment, [](float v) { return std::fabs(v) > kAudible; })) {
                heardWhen_ = now;
                heard_ = true;
            }
        }
    }
    pa_simple* pa_ = nullptr;
    std::thread thread_;
    std::atomic<bool> quit_{false}, armed_{false}, heard_{false};
    Clock::time_point heardWhen_;
};

struct Latencies {
    std::vector<double> running, woken, deep;  // ms
};

// The real mapper on a private server; empty when there is no server here.
Latencies measureThroughServer(int rate, int periodSize, int periods) {
    Latencies result;
    char model[] = "/tmp/quindral-bench-midi-XXXXXX";
    const std::filesystem::path run = mkdtemp(model);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    unsetenv("PULSE_SERVER");
    const pid_t server = bench::iniciar({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                         "--disallow-exit", "--log-level=0", "-L", "module-native-protocol-unix",
                                         "-L", "module-null-sink sink_name=tsink rate=" + std::to_string(rate)},
                                        {}, run);
    bool ready = false;
    for (int i = 0; i < 50 && !ready && bench::vivo(server); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ready = std::system("pactl info >/dev/null 2>&1") == 0;
    }
    if (ready) {
        unsetenv("MXMIDI_OFFLINE");
        SaidaMIDI real(MIDI_LIBRARY);
        real.selecionarInstrumento(0, 24);
        SinkWatch watch(rate);
        // The device holds (tlength - 2 * minreq) / 2 of the stream's buffer.
        const double deviceMs = (periods - 2) * periodSize / 2.0 * 1000.0 / rate;
        // The program's click: cut, then the note, `after` a note soft
        // enough to stay below -60 dBFS by then (it keeps the stream
        // running) or after silence.
        auto once = [&](std::vector<double>& into, int softVelocity, std::chrono::milliseconds after) {
            real.silenciar();
            if (softVelocity) real.enviarMensagem(0x90, kNote + 24, uint8_t(softVelocity));
            std::this_thread::sleep_for(after);
            watch.arm();
            const Clock::time_point sent = Clock::now();
            real.silenciar();
            real.enviarMensagem(0x90, kNote, 127);
            Clock::time_point heard;
            if (watch.heardAt(heard))
                into.push_back(std::chrono::duration<double, std::milli>(heard - sent).count() + deviceMs);
        };
        std::this_thread::sleep_for(std::chrono::seconds(1));  // a monitor's first data come late
        for (int i = 0; watch.ok() && i < 10; ++i) {
            once(result.woken, 0, std::chrono::milliseconds(1500));  // the stream stops after 1 s of silence
            once(result.running, 8, std::chrono::milliseconds(300));
            once(result.deep, 15, std::chrono::milliseconds(1500));  // quiet, not silent, for a second: deep
        }
        setenv("MXMIDI_OFFLINE", "1", 1);
    }
    bench::parar(server);
    std::filesystem::remove_all(run);
    return result;
}

void reportLatencies(const std::string& what, const std::vector<double>& ms) {
    if (ms.empty()) return;
    double sum = 0;
    for (double v : ms) sum += v;
    bench::reportFigure("midi note-on to sound " + what + " worst ms", *std::max_element(ms.begin(), ms.end()), 2);
    bench::reportFigure("midi note-on to sound " + what + " mean ms", sum / static_cast<double>(ms.size()), 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (!hooks().render || !saida().estaAberta()) {
        std::fprintf(stderr, "bench_midi_latency: the synthesizer does not open (no sound font?)\n");
        return 1;
    }
    int rate = 0, periodSize = 0, periods = 0;
    char font[512] = {};
    hooks().settings(&rate, &periodSize, &periods, font, sizeof font);

    int worst = 0;
    double sum = 0;
    for (int phase = 0; phase < 64; ++phase) {
        const int onset = onsetFrames(phase);
        worst = std::max(worst, onset);
        sum += onset;
    }
    const double msPerFrame = 1000.0 / rate;
    std::printf("sound font %s, %d Hz, period %d frames, %d periods\n", font, rate, periodSize, periods);
    bench::reportFigure("midi queued audio ms", double(periods) * periodSize * msPerFrame, 2);
    bench::reportFigure("midi synth onset worst ms", worst * msPerFrame, 2);
    bench::reportFigure("midi synth onset mean ms", sum / 64 * msPerFrame, 2);

    const Latencies real = measureThroughServer(rate, periodSize, periods);
    if (real.running.empty() || real.woken.empty())
        std::fprintf(stderr, "bench_midi_latency: no PulseAudio server here; no latency through one\n");
    reportLatencies("running", real.running);
    reportLatencies("woken", real.woken);
    reportLatencies("over a quiet tail", real.deep);

    benchmark::Initialize(&argc, argv);
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const auto ours = collector.nanoseconds.find("BM_ClickThroughLibrary");
    const auto direct = collector.nanoseconds.find("BM_ClickOnFluidSynth");
    if (ours != collector.nanoseconds.end() && direct != collector.nanoseconds.end() && direct->second > 0) {
        bench::reportFigure("midi click per period ns", ours->second, 0);
        bench::reportFigure("midi click library vs fluidsynth ratio", ours->second / direct->second, 2);
    }
    return 0;
}
