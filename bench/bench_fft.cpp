// Per-block cost of the analyser at the main window's settings (N = 16384,
// blocks of 4069 frames of 8-bit mono): history shift, sample conversion,
// bit-reversed copy and transform; against FFTW's complex transform of the
// same size, planned once, measured in the same run.

#include "audio/fft_tables.h"
#include "bench/collector.h"
#include "bench/fftw_reference.h"
#include "bench/figures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 16384;
constexpr int kBlock = 4069;

// The fixed seed gives the same bytes on every run, so both benchmarks measure identical input.
std::vector<std::uint8_t> randomBlock() {
    std::mt19937 random(1);
    std::vector<std::uint8_t> block(kBlock);
    for (auto& b : block) b = std::uint8_t(random() & 0xFF);
    return block;
}

void BM_FftAnalysisPerBlock(benchmark::State& state) {
    FftTables tables;
    tables.build(kPoints);
    const std::vector<std::uint8_t> block = randomBlock();
    for (auto _ : state) {
        double* tail = tables.shiftHistory(kBlock);
        // Centres each unsigned 8-bit sample in steps of 64, the same conversion the FFTW case
        // uses: 128 becomes 0, 0 becomes -8192 and 255 becomes 8128.
        for (int f = 0; f < kBlock; ++f) tail[f] = double(block[std::size_t(f)] * 64 - 8192);
        tables.transform();
        benchmark::DoNotOptimize(tables.spectrum());
        // Stops the compiler from dropping the history and spectrum writes as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftAnalysisPerBlock)->Unit(benchmark::kNanosecond);

void BM_FftwPerBlock(benchmark::State& state) {
    const std::vector<std::uint8_t> block = randomBlock();
    std::vector<double> samples(kPoints);
    // Fills all 16384 points by repeating the 4069-frame block, so sample 4069 is block[0] again.
    for (int i = 0; i < kPoints; ++i) samples[std::size_t(i)] = double(block[std::size_t(i % kBlock)] * 64 - 8192);
    bench::runFftwComplex(state, samples);
}
BENCHMARK(BM_FftwPerBlock)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Collector collector = bench::runBenchmarks(argc, argv);

    // A benchmark left out by a filter has no entry, so each figure below is reported only if its
    // run exists.
    const auto ours = collector.nanoseconds.find("BM_FftAnalysisPerBlock");
    const auto fftw = collector.nanoseconds.find("BM_FftwPerBlock");
    if (ours != collector.nanoseconds.end()) bench::reportFigure("fft analysis per block ns", ours->second, 0);
    if (fftw != collector.nanoseconds.end()) bench::reportFigure("fftw per block ns", fftw->second, 0);
    // The ratio needs both runs and a positive FFTW time, so there is never a division by zero.
    if (ours != collector.nanoseconds.end() && fftw != collector.nanoseconds.end() && fftw->second > 0)
        bench::reportFigure("fft vs fftw ratio", ours->second / fftw->second, 2);

    // Builds a separate set of tables only to report their memory size.
    FftTables tables;
    tables.build(kPoints);
    bench::reportFigure("fft tables bytes (N=16384)", double(tables.bytes()), 0);
    return 0;
}
