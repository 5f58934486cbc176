// Cost of the precise reading at the main window's settings. Per block: a
// block of 4069 frames of 8-bit mono entering the history, then an estimate
// of a ringing A2. Per tick, as the window reads it 20 times a second: 551
// new frames (50 ms) and an estimate, on a stiff low E string plucked again
// every 4 s (its whole partial series is read), on a sine away from the
// string listened for, and on silence; the share of one core that costs.
// Reference, in the same run: FFTW's complex transform of 16384 points,
// planned once, and the analyser's own per-block transform.

#include "audio/captura_afinador.h"
#include "audio/fft_tables.h"
#include "bench/collector.h"
#include "bench/fftw_reference.h"
#include "bench/figures.h"
#include "bench/per_tick.h"
#include "tuner/core/estimador_frequencia.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kPoints = 16384;
constexpr int kBlock = captura_afinador::kTamanhoBuffer;
constexpr double kRate = captura_afinador::kTaxaAmostragem;
constexpr double kTarget = 110.0;

// Samples as the recorder gives them (8-bit steps of 64): an A2 string 17
// cents sharp with two harmonics, at 41 whole periods per block, so that
// feeding the same block again and again continues it seamlessly.
std::vector<double> stringSamples(int count) {
    std::vector<double> samples(static_cast<std::size_t>(count));
    const double f = 41.0 * kRate / kBlock;
    for (int i = 0; i < count; ++i) {
        double v = 0;
        for (int h = 1; h <= 3; ++h) v += 0.4 / h * std::sin(2 * std::numbers::pi * f * h * i / kRate);
        samples[std::size_t(i)] = 64.0 * std::round(127.0 * v);
    }
    return samples;
}

void BM_LeituraPrecisaPerBlock(benchmark::State& state) {
    EstimadorFrequencia estimador(kRate, captura_afinador::kDegrauAmostra);
    const std::vector<double> block = stringSamples(kBlock);
    for (int i = 0; i < 5; ++i) estimador.acrescentar(block.data(), kBlock);
    bool read = true;
    for (auto _ : state) {
        estimador.acrescentar(block.data(), kBlock);
        const auto leitura = estimador.estimar(kTarget);
        read = read && leitura.has_value();
        benchmark::DoNotOptimize(leitura);
    }
    if (!read) state.SkipWithError("no reading on the benchmark's string");
}
BENCHMARK(BM_LeituraPrecisaPerBlock)->Unit(benchmark::kNanosecond);

// 20 s of a low E (stiff, 16 partials, each fading faster than the one
// below) plucked every 4 s over faint noise, as the recorder gives it.
std::vector<double> pluckedString() {
    constexpr double f0 = 82.41, rigidez = 1e-4, cada = 4.0;
    std::vector<double> samples(static_cast<std::size_t>(20 * kRate));
    std::uint32_t ruido = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = std::fmod(i / kRate, cada);
        double v = 0;
        for (int n = 1; n <= 16; ++n) {
            const double fn = n * f0 * std::sqrt(1 + rigidez * n * n);
            v += 60.0 / n * std::exp(-t * (0.5 + 0.2 * n)) * std::sin(2 * std::numbers::pi * fn * t + n);
        }
        ruido = ruido * 1664525u + 1013904223u;
        v += 0.4 * (double(ruido >> 8) / double(1u << 24) - 0.5);
        samples[i] = 64.0 * std::round(std::clamp(v, -128.0, 127.0));
    }
    return samples;
}

std::vector<double> sine(double hz, double steps) {
    std::vector<double> samples(static_cast<std::size_t>(20 * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 64.0 * std::round(steps * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
    return samples;
}

// One tick: 50 ms of new samples, then an estimate for E2, cycling through `sound`.
void perTick(benchmark::State& state, const std::vector<double>& sound, bool mustRead) {
    EstimadorFrequencia estimador(kRate, captura_afinador::kDegrauAmostra);
    const double alvo = 82.41;
    bench::TickFeeder feed(estimador, sound);
    long readings = 0, ticks = 0;
    for (auto _ : state) {
        feed();
        const auto leitura = estimador.estimar(alvo);
        readings += leitura.has_value();
        ++ticks;
        benchmark::DoNotOptimize(leitura);
    }
    if (mustRead && readings < ticks / 2) state.SkipWithError("the string read on fewer than half the ticks");
    if (!mustRead && readings > 0) state.SkipWithError("a reading where there is nothing to read");
}

void BM_LeituraPrecisaPerTickString(benchmark::State& state) {
    static const std::vector<double> sound = pluckedString();
    perTick(state, sound, true);
}
BENCHMARK(BM_LeituraPrecisaPerTickString)->Unit(benchmark::kNanosecond);

// The idle benchmark's input: a strong 110 Hz sine while the low E is listened for.
void BM_LeituraPrecisaPerTickOtherNote(benchmark::State& state) {
    static const std::vector<double> sound = sine(110.0, 60.0);
    perTick(state, sound, false);
}
BENCHMARK(BM_LeituraPrecisaPerTickOtherNote)->Unit(benchmark::kNanosecond);

void BM_LeituraPrecisaPerTickSilence(benchmark::State& state) {
    static const std::vector<double> sound(static_cast<std::size_t>(20 * kRate), 0.0);
    perTick(state, sound, false);
}
BENCHMARK(BM_LeituraPrecisaPerTickSilence)->Unit(benchmark::kNanosecond);

void BM_FftwComplex16384(benchmark::State& state) { bench::runFftwComplex(state, stringSamples(kPoints)); }
BENCHMARK(BM_FftwComplex16384)->Unit(benchmark::kNanosecond);

void BM_AnalyserPerBlock(benchmark::State& state) {
    FftTables tables;
    tables.build(kPoints);
    const std::vector<double> samples = stringSamples(kBlock);
    for (auto _ : state) {
        double* tail = tables.shiftHistory(kBlock);
        for (int f = 0; f < kBlock; ++f) tail[f] = samples[std::size_t(f)];
        tables.transform();
        benchmark::DoNotOptimize(tables.spectrum());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnalyserPerBlock)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Collector collector = bench::runBenchmarks(argc, argv);

    const double leitura = collector.cpuNanosecondsOf("BM_LeituraPrecisaPerBlock");
    const double fftw = collector.cpuNanosecondsOf("BM_FftwComplex16384");
    const double analyser = collector.cpuNanosecondsOf("BM_AnalyserPerBlock");
    if (leitura >= 0) bench::reportFigure("precise reading per block ns", leitura, 0);
    if (leitura > 0 && fftw > 0) bench::reportFigure("precise reading vs fftw complex 16384 ratio", leitura / fftw, 2);
    if (leitura > 0 && analyser > 0)
        bench::reportFigure("precise reading vs analyser per block ratio", leitura / analyser, 2);
    bench::reportPerTick(collector, "BM_LeituraPrecisaPerTick", "precise reading",
                         {{"String", "string"}, {"OtherNote", "other note"}, {"Silence", "silence"}}, fftw);
    return 0;
}
