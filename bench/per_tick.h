#pragma once
// The main window's tick for the reading benchmarks: 551 new frames (50 ms
// at 11025 Hz) enter the estimator's history, 20 times a second; and the
// share of one core that costs.

#include "bench/collector.h"
#include "bench/figures.h"
#include "tuner/core/estimador_frequencia.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Feeds `estimador` a tick at a time, cycling through `sound`; 2 s of it
// first, so that the history is full.
class TickFeeder {
public:
    static constexpr int kFrames = 551;

    TickFeeder(EstimadorFrequencia& estimador, const std::vector<double>& sound) : estimador_(estimador), sound_(sound) {
        for (int i = 0; i < 40; ++i) (*this)();
    }
    void operator()() {
        if (at_ + kFrames > sound_.size()) at_ = 0;
        estimador_.acrescentar(sound_.data() + at_, kFrames);
        at_ += kFrames;
    }

private:
    EstimadorFrequencia& estimador_;
    const std::vector<double>& sound_;
    std::size_t at_ = 0;
};

// For each (case, name): "<label> per tick <name> pct of a core" from the
// benchmark "<benchmark><case>", and its ratio to `fftw` (ns; none when not
// above 0) as "... vs fftw complex 16384 ratio".
inline void reportPerTick(const Collector& collector, const std::string& benchmark, const std::string& label,
                          std::initializer_list<std::pair<const char*, const char*>> cases, double fftw) {
    for (const auto& [caso, nome] : cases) {
        const double tick = collector.cpuNanosecondsOf(benchmark + caso);
        if (tick < 0) continue;
        // 20 ticks a second: nanoseconds per tick * 20 / 1e9 s, in percent.
        reportFigure(label + " per tick " + nome + " pct of a core", tick * 20 / 1e7, 3);
        if (fftw > 0) reportFigure(label + " per tick " + nome + " vs fftw complex 16384 ratio", tick / fftw, 2);
    }
}

}  // namespace bench
