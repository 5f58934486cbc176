// Per-block cost of the precise reading at the main window's settings: a
// block of 4069 frames of 8-bit mono entering the history, then an estimate
// over the full 16384-sample window of a ringing A2 string. Reference, in the
// same run: FFTW's complex transform of 16384 points, planned once, and the
// analyser's own per-block transform.

#include "audio/captura_afinador.h"
#include "audio/fft_tables.h"
#include "bench/collector.h"
#include "bench/fftw_reference.h"
#include "bench/figures.h"
#include "tuner/core/estimador_frequencia.h"

#include <benchmark/benchmark.h>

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
    return 0;
}
