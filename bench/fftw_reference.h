#pragma once
// The reference transform of several benchmarks: FFTW's complex transform,
// planned once with FFTW_MEASURE, over the given real samples.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <vector>

namespace bench {

inline void runFftwComplex(benchmark::State& state, const std::vector<double>& samples) {
    const int n = static_cast<int>(samples.size());
    fftw_complex* in = fftw_alloc_complex(samples.size());
    fftw_complex* out = fftw_alloc_complex(samples.size());
    const fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i) {
        in[i][0] = samples[std::size_t(i)];
        in[i][1] = 0.0;
    }
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

}  // namespace bench
