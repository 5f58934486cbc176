// Resident memory of the running program: the real quindral, started from a
// private copy of the application folder on a virtual X screen (Xvfb), with
// the file-backed wave input playing an in-tune low E, measured after 30 s of
// capture, analysis and needle movement. Skipped when Xvfb cannot start.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "bench/processes.h"

namespace {

namespace fs = std::filesystem;
using bench::iniciar;
using bench::parar;
using bench::rssKiB;
using bench::vivo;
constexpr int kSegundos = 30;

// An 8-bit mono WAV at 11025 Hz: E2 (82.41 Hz) with its octave.
void escreverWav(const fs::path& caminho, int segundos) {
    const std::uint32_t taxa = 11025, n = taxa * static_cast<std::uint32_t>(segundos);
    std::ofstream f(caminho, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + n);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(taxa);
    u32(taxa);
    u16(1);
    u16(8);
    f.write("data", 4);
    u32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / taxa;
        const double v = 70.0 * std::sin(2 * M_PI * 82.4069 * t) + 30.0 * std::sin(2 * M_PI * 164.8138 * t);
        f.put(static_cast<char>(static_cast<int>(std::lround(128.0 + v))));
    }
}

void BM_ProgramRss(benchmark::State& state) {
    const auto [pasta, app, run] = bench::copiarAplicacao(QUINDRAL_APP_DIR);
    escreverWav(pasta / "e2.wav", 10);

    const int tela = 90 + static_cast<int>(getpid() % 100);
    const std::string display = ":" + std::to_string(tela);
    for (auto _ : state) {
        const pid_t x = iniciar({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, pasta);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (x < 0 || !vivo(x)) {
            parar(x);
            state.SkipWithError("Xvfb is not available");
            break;
        }
        const pid_t p = iniciar({(app / "quindral").string()},
                                {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + run.string(),
                                 "QUINDRAL_WAVEIN=" + (pasta / "e2.wav").string()},
                                app);
        long kib = -1;
        for (int s = 0; s < kSegundos && p > 0 && vivo(p); ++s) std::this_thread::sleep_for(std::chrono::seconds(1));
        if (p > 0 && vivo(p)) kib = rssKiB(p);
        parar(p);
        parar(x);
        if (kib < 0) {
            state.SkipWithError("the program did not keep running");
            break;
        }
        const double mib = static_cast<double>(kib) / 1024.0;
        state.counters["rss_MiB"] = mib;
        bench::reportFigure("program rss MiB after 30 s", mib, 1);
    }
    fs::remove_all(pasta);
}

BENCHMARK(BM_ProgramRss)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
