// Cost of scanning a hand-edited tunings file per entry, the way the reader
// scans it, against a well-formed file of the same entries measured in the
// same run; and how that cost grows with the file when every entry is
// broken (4 for work linear in the file).

#include "bench/collector.h"
#include "bench/figures.h"
#include "platform/xml/xml_scanner.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kEntries = 4000;

std::string entry(const std::string& name, const std::string& instrumentEnd) {
    return "  <Afinacao>\n    <instrumento>" + name + instrumentEnd +
           "\n    <numeroCordas>4</numeroCordas>\n    <frequenciasMIDI><nota>28</nota><nota>33</nota>"
           "<nota>38</nota><nota>43</nota></frequenciasMIDI>\n  </Afinacao>\n";
}

// `broken(i)` tells whether entry i has a mistyped end tag; every entry's
// name holds a bare "&".
template <typename Broken>
std::string document(int entries, Broken broken) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Afinacoes>\n";
    for (int i = 0; i < entries; ++i) doc += entry("Bass & " + std::to_string(i), broken(i) ? "</instrumentos>" : "</instrumento>");
    return doc + "</Afinacoes>\n";
}

void scan(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        platform::xml::XmlScanner scanner("Afinacao");
        scanner.loadFromBuffer(doc);
        benchmark::DoNotOptimize(scanner.parts().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(state.range(0)));
}

void BM_WellFormed(benchmark::State& state) {
    scan(state, document(static_cast<int>(state.range(0)), [](int) { return false; }));
}
BENCHMARK(BM_WellFormed)->Arg(kEntries)->Unit(benchmark::kMicrosecond);

// One fault at the top: every later entry is read by a parser of its own.
void BM_FirstEntryBroken(benchmark::State& state) {
    scan(state, document(static_cast<int>(state.range(0)), [](int i) { return i == 0; }));
}
BENCHMARK(BM_FirstEntryBroken)->Arg(kEntries)->Unit(benchmark::kMicrosecond);

void BM_EveryEntryBroken(benchmark::State& state) {
    scan(state, document(static_cast<int>(state.range(0)), [](int) { return true; }));
}
BENCHMARK(BM_EveryEntryBroken)->Arg(kEntries)->Arg(4 * kEntries)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Collector collector = bench::runBenchmarks(argc, argv);

    const auto perEntry = [&](const std::string& name, int entries) {
        const auto it = collector.nanoseconds.find(name);
        return it == collector.nanoseconds.end() ? -1.0 : it->second / entries;
    };
    const std::string n = "/" + std::to_string(kEntries);
    const double wellFormed = perEntry("BM_WellFormed" + n, kEntries);
    const double firstBroken = perEntry("BM_FirstEntryBroken" + n, kEntries);
    const double everyBroken = perEntry("BM_EveryEntryBroken" + n, kEntries);
    const double everyBroken4 = perEntry("BM_EveryEntryBroken/" + std::to_string(4 * kEntries), 4 * kEntries);
    if (wellFormed <= 0 || firstBroken <= 0 || everyBroken <= 0 || everyBroken4 <= 0) return 0;
    bench::reportFigure("xml scan well-formed per entry ns", wellFormed, 0);
    bench::reportFigure("xml scan after a first broken entry per entry ns", firstBroken, 0);
    bench::reportFigure("xml scan every entry broken per entry ns", everyBroken, 0);
    bench::reportFigure("xml scan first entry broken vs well-formed ratio", firstBroken / wellFormed, 2);
    bench::reportFigure("xml scan every entry broken vs well-formed ratio", everyBroken / wellFormed, 2);
    // Time for four times the broken entries over time for one: 4 when linear.
    bench::reportFigure("xml scan every entry broken 4x entries time ratio", 4 * everyBroken4 / everyBroken, 2);
    return 0;
}
