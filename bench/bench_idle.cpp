// What the tuner costs while it waits, measured the way a user runs it: the
// real quindral started from a private copy of its application folder on a
// virtual X screen (Xvfb), capturing from a private PulseAudio server whose
// default source is the monitor of a null sink "mic" (a source that, like a
// microphone's, delivers as often as its streams ask: PulseAudio's
// module-sine-source delivers every two seconds whatever is asked) and whose
// default sink is another null sink.
//
// Three runs: idle (mic silent) through the server's own stream, the
// program's default (the idle_* figures); idle through ALSA's "default" PCM
// (QUINDRAL_WAVEIN_NATIVE=0, the idle_alsa_* figures); and with a 110 Hz sine
// playing into "mic" all along, a string sounding, when the program asks for
// short deliveries (the sounding_* figures).
// One reference tone is played 5 s after the start (space); after 15 s of
// warm-up, 30 s are measured from /proc: CPU time (utime + stime) of the
// program, of its main thread and of the sound server, and the program's
// resident memory at the end. The same sound font choice as the program's
// (the best installed; MXMIDI_SOUNDFONT overrides it).
//
// The floor, in the same run and on the same screen: a bare Qt window of
// the main window's size, and one that also wakes every 50 ms for an empty
// timer as the needle's timer does (the part of the main thread no tuner
// with that timer can save). Skipped when Xvfb or PulseAudio cannot start.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/figures.h"
#include "bench/processes.h"

namespace {

namespace fs = std::filesystem;
using bench::cpuSeconds;
using bench::iniciar;
using bench::parar;
using bench::vivo;

constexpr auto kToque = std::chrono::seconds(5);
constexpr auto kAquecimento = std::chrono::seconds(15);
constexpr auto kMedida = std::chrono::seconds(30);
constexpr const char* kIntervaloPonteiroMs = "50";

using Relogio = std::chrono::steady_clock;

// CPU seconds of everything measured, at one moment.
struct Amostra {
    Relogio::time_point quando;
    double programa, principal, servidor, janela, janelaComTimer;
};

// What one run measures.
struct Caso {
    const char* prefixo;  // of its figure names
    bool nativo;          // the sound server's own stream (else ALSA's "default")
    bool som;             // a sine plays into the microphone
    const char* modo = nullptr;  // the settings file's modo= line, when not the default
};

void BM_IdleProgram(benchmark::State& state, Caso caso) {
    const bench::PastaPrivada privada = bench::copiarAplicacao(QUINDRAL_APP_DIR);
    const fs::path &pasta = privada.pasta, &app = privada.app;
    if (caso.modo)
        std::ofstream(app / "quindral.ini", std::ios::binary)
            << "[geral]\r\nidioma=English\r\nmodo=" << caso.modo << "\r\n";
    for (auto _ : state) {
        bench::AmbientePrivado ambiente;
        std::vector<std::string> modulos = {"module-null-sink sink_name=mic"};
        if (caso.som) modulos.push_back("module-sine sink=mic frequency=110");
        if (!bench::iniciarAmbiente(privada, 200 + getpid() % 100, modulos, "mic.monitor", ambiente)) {
            state.SkipWithError("Xvfb or PulseAudio is not available");
            break;
        }
        const pid_t servidor = ambiente.servidor;
        std::vector<std::string> env = ambiente.env;
        if (!caso.nativo) env.push_back("QUINDRAL_WAVEIN_NATIVE=0");

        const Relogio::time_point inicio = Relogio::now();
        const pid_t p = iniciar({(app / "quindral").string()}, env, app);
        const pid_t janela = iniciar({BARE_WINDOW}, env, pasta);
        const pid_t janelaComTimer = iniciar({BARE_WINDOW, "--tick", kIntervaloPonteiroMs}, env, pasta);
        std::this_thread::sleep_until(inicio + kToque);
        // The window under the pointer of a screen without a window manager
        // takes the keys once focused.
        ambiente.comando("xdotool search --sync --onlyvisible --pid " + std::to_string(p) + " . windowfocus key space");
        std::this_thread::sleep_until(inicio + kAquecimento);

        const std::string principal = "/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/stat";
        auto amostra = [&] {
            return Amostra{Relogio::now(), cpuSeconds(p), cpuSeconds(principal), cpuSeconds(servidor),
                           cpuSeconds(janela), cpuSeconds(janelaComTimer)};
        };
        const Amostra a = amostra();
        std::this_thread::sleep_until(inicio + kAquecimento + kMedida);
        const Amostra b = amostra();
        const long kib = vivo(p) ? bench::rssKiB(p) : -1;
        parar(janela);
        parar(janelaComTimer);
        parar(p);
        ambiente.parar();
        if (kib < 0 || a.programa < 0 || b.servidor < 0 || b.janela < 0 || b.janelaComTimer < 0) {
            state.SkipWithError("the program, the window or the server did not keep running");
            break;
        }

        const double segundos = std::chrono::duration<double>(b.quando - a.quando).count();
        auto pct = [&](double antes, double depois) { return 100.0 * (depois - antes) / segundos; };
        const double programa = pct(a.programa, b.programa), servidorPct = pct(a.servidor, b.servidor);
        const double janelaPct = pct(a.janela, b.janela);
        state.counters["program_pct"] = programa;
        state.counters["server_pct"] = servidorPct;
        const std::string n = caso.prefixo;
        bench::reportFigure(n + "_cpu_total_pct", programa + servidorPct, 2);
        bench::reportFigure(n + "_cpu_program_pct", programa, 2);
        bench::reportFigure(n + "_cpu_main_thread_pct", pct(a.principal, b.principal), 2);
        bench::reportFigure(n + "_cpu_sound_server_pct", servidorPct, 2);
        if (n != "idle") continue;  // the floor and the memory once, for the default
        bench::reportFigure("idle_cpu_bare_qt_window_pct", janelaPct, 3);
        bench::reportFigure("idle_cpu_bare_qt_window_50ms_timer_pct", pct(a.janelaComTimer, b.janelaComTimer), 3);
        bench::reportFigure("idle_rss_mb", static_cast<double>(kib) / 1024.0, 1);
        // The bare window rarely wakes; a floor of a few clock ticks is still
        // a floor, not zero.
        const double piso = std::max(janelaPct, 100.0 / sysconf(_SC_CLK_TCK) / segundos);
        bench::reportFigure("idle_cpu_program_vs_bare_qt_window ratio", programa / piso, 1);
    }
    fs::remove_all(pasta);
}

BENCHMARK_CAPTURE(BM_IdleProgram, native, Caso{"idle", true, false})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// Listening for the string plucked, or for any note, costs nothing more in silence.
BENCHMARK_CAPTURE(BM_IdleProgram, auto_mode, Caso{"idle_auto", true, false, "auto"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IdleProgram, chromatic_mode, Caso{"idle_chromatic", true, false, "cromatico"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IdleProgram, alsa, Caso{"idle_alsa", false, false})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IdleProgram, sounding, Caso{"sounding", true, true})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
