// Cost of reading every string of a strum at once, at the main window's
// settings: per tick (20 a second) 551 new frames (50 ms) enter the history
// and all six strings of a guitar are read, on a strum of six stiff strings
// struck again every 6 s, and on silence; the share of one core that costs.
// Reference, in the same run: FFTW's complex transform of 16384 points,
// planned once.

#include "audio/captura_afinador.h"
#include "bench/fftw_reference.h"
#include "bench/per_tick.h"
#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/leitor_todas_cordas.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = captura_afinador::kTaxaAmostragem;
const std::vector<double> kCordas = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};

// 18 s of the six strings, each a few cents off, 15 ms apart, 16 partials
// each fading faster than the one below, over faint noise.
std::vector<double> strum() {
    constexpr double cada = 6.0, rigidez = 1e-4;
    const double desvios[] = {7.0, -12.0, 4.0, -3.0, 15.0, -8.0};
    std::vector<double> samples(static_cast<std::size_t>(18 * kRate));
    std::uint32_t ruido = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = std::fmod(i / kRate, cada);
        double v = 0;
        for (std::size_t c = 0; c < kCordas.size(); ++c) {
            const double tc = t - 0.015 * double(c);
            if (tc < 0) continue;
            const double f0 = kCordas[c] * std::exp2(desvios[c] / 1200.0);
            for (int n = 1; n <= 16; ++n) {
                const double fn = n * f0 * std::sqrt(1 + rigidez * n * n);
                if (fn > 0.45 * kRate) break;
                v += 12.0 / n * std::exp(-tc * (0.5 + 0.2 * n)) * std::sin(2 * std::numbers::pi * fn * tc + n + c);
            }
        }
        ruido = ruido * 1664525u + 1013904223u;
        v += 0.4 * (double(ruido >> 8) / double(1u << 24) - 0.5);
        samples[i] = 64.0 * std::round(std::clamp(v, -128.0, 127.0));
    }
    return samples;
}

void perTick(benchmark::State& state, const std::vector<double>& sound, bool mustRead) {
    EstimadorFrequencia estimador(kRate, captura_afinador::kDegrauAmostra);
    LeitorTodasCordas leitor(kRate, captura_afinador::kDegrauAmostra);
    leitor.definirAlvos(kCordas);
    bench::TickFeeder feed(estimador, sound);
    long readings = 0, ticks = 0;
    for (auto _ : state) {
        feed();
        const auto& leituras = leitor.ler(estimador);
        readings += std::count_if(leituras.begin(), leituras.end(), [](const auto& l) { return l.has_value(); });
        ++ticks;
        benchmark::DoNotOptimize(leituras.data());
    }
    if (mustRead && readings < ticks) state.SkipWithError("fewer readings than one string a tick");
    if (!mustRead && readings > 0) state.SkipWithError("a reading where there is nothing to read");
}

void BM_TodasPerTickStrum(benchmark::State& state) {
    static const std::vector<double> sound = strum();
    perTick(state, sound, true);
}
BENCHMARK(BM_TodasPerTickStrum)->Unit(benchmark::kNanosecond);

void BM_TodasPerTickSilence(benchmark::State& state) {
    static const std::vector<double> sound(static_cast<std::size_t>(18 * kRate), 0.0);
    perTick(state, sound, false);
}
BENCHMARK(BM_TodasPerTickSilence)->Unit(benchmark::kNanosecond);

void BM_FftwComplex16384(benchmark::State& state) {
    std::vector<double> samples = strum();
    samples.resize(16384);
    bench::runFftwComplex(state, samples);
}
BENCHMARK(BM_FftwComplex16384)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Collector collector = bench::runBenchmarks(argc, argv);
    bench::reportPerTick(collector, "BM_TodasPerTick", "all strings", {{"Strum", "strum"}, {"Silence", "silence"}},
                         collector.cpuNanosecondsOf("BM_FftwComplex16384"));
    return 0;
}
