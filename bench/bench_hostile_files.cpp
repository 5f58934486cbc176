// What hostile files cost against ordinary ones, measured in the same run:
// a 2 MiB progressive JPEG claiming 32768 x 32768 pixels against decoding
// an ordinary window picture, and key expansion of a tuning name of 4
// million "#" against a name of the same length without keys and against
// a quarter of it (4 for work linear in the name, 16 for quadratic).

#include "bench/collector.h"
#include "bench/figures.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/progressive_jpeg.h"
#include "tunings/xml_afinacao_parser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kNameLength = 4 * 1024 * 1024;

void decode(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        try {
            const platform::Picture p = platform::jpeg::decode(bytes.data(), bytes.size());
            benchmark::DoNotOptimize(p.rgb.data());
        } catch (const platform::jpeg::EJPEG&) {
        }
    }
}

// The size of the main window's background.
void BM_DecodeWindowPicture(benchmark::State& state) { decode(state, test_support::progressiveGreyJpeg(802, 532)); }
BENCHMARK(BM_DecodeWindowPicture)->Unit(benchmark::kMicrosecond);

void BM_DecodeBomb(benchmark::State& state) { decode(state, test_support::progressiveGreyJpeg(32768, 32768)); }
BENCHMARK(BM_DecodeBomb)->Unit(benchmark::kMicrosecond);

void expand(benchmark::State& state, char fill) {
    const XMLAfinacaoParser reader([](const std::string&, const std::string& key) {
        return key == "gtr" ? std::string("Guitar") : std::string();
    });
    const std::string name(static_cast<std::size_t>(state.range(0)), fill);
    for (auto _ : state) benchmark::DoNotOptimize(reader.expandirChaves(name));
}

void BM_ExpandPlainName(benchmark::State& state) { expand(state, 'a'); }
BENCHMARK(BM_ExpandPlainName)->Arg(kNameLength)->Unit(benchmark::kMillisecond);

void BM_ExpandHashName(benchmark::State& state) { expand(state, '#'); }
BENCHMARK(BM_ExpandHashName)->Arg(kNameLength / 4)->Arg(kNameLength)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Collector collector = bench::runBenchmarks(argc, argv);

    const auto ns = [&](const std::string& name) {
        const auto it = collector.nanoseconds.find(name);
        return it == collector.nanoseconds.end() ? -1.0 : it->second;
    };
    const std::string full = "/" + std::to_string(kNameLength);
    const double picture = ns("BM_DecodeWindowPicture");
    const double bomb = ns("BM_DecodeBomb");
    const double plain = ns("BM_ExpandPlainName" + full);
    const double hashes = ns("BM_ExpandHashName" + full);
    const double quarter = ns("BM_ExpandHashName/" + std::to_string(kNameLength / 4));
    if (picture <= 0 || bomb <= 0 || plain <= 0 || hashes <= 0 || quarter <= 0) return 0;
    bench::reportFigure("jpeg bomb refused us", bomb / 1e3, 1);
    bench::reportFigure("jpeg window picture decoded us", picture / 1e3, 1);
    bench::reportFigure("jpeg bomb vs window picture ratio", bomb / picture, 3);
    bench::reportFigure("key expansion 4M hashes ms", hashes / 1e6, 1);
    bench::reportFigure("key expansion 4M hashes vs plain name ratio", hashes / plain, 2);
    bench::reportFigure("key expansion 4x name length time ratio", hashes / quarter, 2);
    return 0;
}
