// The built quindral-track on generated recordings.

#include "tests/support/audio_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tuner/core/estimador_frequencia.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A plucked-string stand-in: fundamental plus a few weaker harmonics, 16-bit mono.
void writeStringWav(const std::filesystem::path& path, double fundamental, double seconds, int rate = 44100) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> samples(frames);
    const double weights[] = {0.5, 0.2, 0.12, 0.06};
    for (std::size_t i = 0; i < frames; ++i) {
        double v = 0;
        for (int h = 0; h < 4; ++h)
            v += weights[h] * std::sin(2 * std::numbers::pi * fundamental * (h + 1) * double(i) / rate);
        samples[i] = v;
    }
    ASSERT_EQ(sf_writef_double(file, samples.data(), sf_count_t(frames)), sf_count_t(frames));
    sf_close(file);
}

struct Tick {
    double t, peak, desired, needle;
    int centred, tuned;
    std::optional<double> cents, hz, pm;  // the precise reading in force and its uncertainty
};

std::optional<double> numberOrNone(const std::string& text) {
    if (text == "none") return std::nullopt;
    return std::stod(text);
}

struct TrackRun {
    int exitCode = -1;
    std::vector<Tick> ticks;
    std::optional<double> finalNeedle;
    std::string tunedAt;
    std::optional<double> medianCents, medianHz;
    std::string output;
    int otherLines = 0;
};

TrackRun track(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUINDRAL_TRACK_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = test_support::runProcess(argv, {}, 60s);
    TrackRun run;
    run.exitCode = result.exitCode;
    run.output = result.output;
    const std::regex tickLine(
        R"(t=(-?\d+\.\d{3}) peak=(-?\d+\.\d{3}) desired=(-?\d+\.\d{3}) needle=(-?\d+\.\d{3}) centred=([01]) tuned=([01]))"
        R"( cents=(none|[+-]\d+\.\d{2}) hz=(none|\d+\.\d{4}) pm=(none|\d+\.\d{2}))");
    const std::regex summaryLine(R"(final needle=(-?\d+\.\d{3}) tuned_at=(none|\d+\.\d{3}))"
                                 R"( median_cents=(none|[+-]\d+\.\d{2}) median_hz=(none|\d+\.\d{4}))");
    std::istringstream lines(result.output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, tickLine)) {
            run.ticks.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stoi(m[5]),
                                 std::stoi(m[6]), numberOrNone(m[7]), numberOrNone(m[8]), numberOrNone(m[9])});
        } else if (std::regex_match(line, m, summaryLine)) {
            run.finalNeedle = std::stod(m[1]);
            run.tunedAt = m[2];
            run.medianCents = numberOrNone(m[3]);
            run.medianHz = numberOrNone(m[4]);
        } else {
            ++run.otherLines;
        }
    }
    return run;
}

struct InTune {
    double hertz;
    int note;
};

// The needle on the spectrum's bins alone (--agulha-classica), whose
// arithmetic these exact figures check.
TEST(TrackTool, InTuneStringSettlesAtTheCentreAndShowsTuned) {
    // 110 Hz (A2), and 392 Hz (G4), which only reads in tune when the bins
    // are counted at the analyser's real size.
    for (const InTune c : {InTune{110.0, 45}, InTune{391.995, 67}, InTune{82.407, 40}}) {
        test_support::TempDir dir("quindral-track");
        writeStringWav(dir / "string.wav", c.hertz, 5.0);
        const TrackRun run = track({(dir / "string.wav").string(), std::to_string(c.note), "--agulha-classica"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.otherLines, 0) << run.output;

        // Ticks every 50 ms from 0.05 s through the first one after the 5 s end.
        ASSERT_EQ(run.ticks.size(), 101u);
        for (std::size_t i = 0; i < run.ticks.size(); ++i) EXPECT_NEAR(run.ticks[i].t, 0.05 * (i + 1), 1e-9);
        // Before the first block completes (4069 / 11025 s) the spectrum is silent.
        EXPECT_EQ(run.ticks.front().peak, 0.0);
        EXPECT_EQ(run.ticks.front().needle, -90.0);
        EXPECT_EQ(run.ticks[6].peak, 0.0);   // 0.35 s
        EXPECT_GT(run.ticks[7].peak, 0.0);   // 0.40 s

        ASSERT_TRUE(run.finalNeedle);
        EXPECT_EQ(*run.finalNeedle, 0.0) << "note " << c.note;
        ASSERT_NE(run.tunedAt, "none") << "note " << c.note;
        const double tunedAt = std::stod(run.tunedAt);
        EXPECT_LT(tunedAt, 3.0);
        // tuned_at is the first tick showing tuned; from then on it stays.
        for (const Tick& t : run.ticks) {
            EXPECT_EQ(t.tuned, t.t >= tunedAt - 1e-9 ? 1 : 0) << "t=" << t.t;
            if (t.tuned) {
                EXPECT_EQ(t.centred, 1);
            }
        }
        EXPECT_EQ(run.ticks.back().desired, 0.0);

        // The precise reading: none until its shortest window is in (each
        // tick reads the samples delivered before it), from 0.25 s the tone
        // itself, in cents from the note and in hertz.
        const double target = 440.0 * std::exp2((c.note - 69) / 12.0);
        int from05 = 0, tenths = 0;  // readings from 0.5 s, and those good to 0.2 cent
        for (const Tick& t : run.ticks) {
            ASSERT_EQ(t.cents.has_value(), t.hz.has_value());
            ASSERT_EQ(t.pm.has_value(), t.hz.has_value());
            if (t.pm) {
                EXPECT_LE(*t.pm, 1.0) << "t=" << t.t;
                if (t.t >= 0.5) ++from05;
                if (t.t >= 0.5 && *t.pm <= 0.2) ++tenths;
            }
            if (t.t < double(EstimadorFrequencia::kCurtoMinimo) / 11025.0) {
                EXPECT_FALSE(t.hz) << "t=" << t.t;
            }
        }
        ASSERT_TRUE(run.ticks[4].hz) << "note " << c.note;  // 0.25 s
        // A steady tone reads to a tenth of a cent, nearly always, once half a second is in.
        EXPECT_GE(tenths, from05 * 9 / 10) << "note " << c.note;
        const Tick& last = run.ticks.back();
        ASSERT_TRUE(last.hz);
        EXPECT_NEAR(*last.hz, c.hertz, 0.0002) << "note " << c.note;
        EXPECT_NEAR(*last.cents, 1200.0 * std::log2(c.hertz / target), 0.006) << "note " << c.note;
        ASSERT_TRUE(run.medianHz);
        EXPECT_NEAR(*run.medianHz, c.hertz, 0.0002);
        EXPECT_NEAR(*run.medianCents, *last.cents, 0.011);
    }
}

TEST(TrackTool, SharpStringStaysRightOfCentre) {
    test_support::TempDir dir("quindral-track");
    writeStringWav(dir / "sharp.wav", 112.0, 3.0);
    // 2 Hz sharp, -20 degrees: read to the hertz, or about three bins.
    struct Needle {
        std::vector<std::string> options;
        double tolerance;
    };
    for (const Needle& n : {Needle{{}, 0.01}, Needle{{"--agulha-classica"}, 2.5}}) {
        std::vector<std::string> args = {(dir / "sharp.wav").string(), "45"};
        args.insert(args.end(), n.options.begin(), n.options.end());
        const TrackRun run = track(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.tunedAt, "none");
        ASSERT_TRUE(run.medianCents);
        EXPECT_NEAR(*run.medianCents, 1200.0 * std::log2(112.0 / 110.0), 0.006);
        ASSERT_TRUE(run.finalNeedle);
        EXPECT_NEAR(*run.finalNeedle, -20.0, n.tolerance) << n.options.size();

        // tipoSistema 2 reads one bin lower: 6.73 degrees less sharp.
        args.insert(args.end(), {"--tipo-sistema", "2"});
        const TrackRun shifted = track(args);
        ASSERT_EQ(shifted.exitCode, 0) << shifted.output;
        ASSERT_TRUE(shifted.finalNeedle);
        EXPECT_NEAR(*shifted.finalNeedle - *run.finalNeedle, 6.729, 0.01) << n.options.size();
    }
}

// A2 one cent sharp (0.064 Hz), steady. Its target lies almost half a bin
// above its nearest bin and the tone just past the midpoint, so the bins put
// it a whole bin (6.73 degrees) sharp for ever; the precise reading puts the
// needle 0.64 degrees right of centre, and it shows tuned.
TEST(TrackTool, NeedleReadsThePreciseFrequencyWhereTheBinsCannotTell) {
    test_support::TempDir dir("quindral-track");
    const double target = 110.0, width = 11025.0 / 16384.0;
    const double hertz = target * std::exp2(1.0 / 1200.0);
    ASSERT_GT(hertz / width - std::floor(target / width), 0.5) << "the fixture needs the tone past the midpoint";
    writeStringWav(dir / "a2.wav", hertz, 4.0);
    const std::string file = (dir / "a2.wav").string();
    const TrackRun mended = track({file, "45"});
    const TrackRun classic = track({file, "45", "--agulha-classica"});
    ASSERT_EQ(mended.exitCode, 0) << mended.output;
    ASSERT_EQ(classic.exitCode, 0) << classic.output;
    ASSERT_EQ(mended.ticks.size(), classic.ticks.size());
    EXPECT_EQ(mended.otherLines, 0) << mended.output;

    // The bin needle: always a whole number of bins from the target's bin.
    const double kBin = 10.0 * width, correction = target - std::round(target / width) * width;
    for (const Tick& t : classic.ticks) {
        EXPECT_NEAR(t.desired, -((t.peak - target) + correction) * 10.0, 0.02) << "t=" << t.t;
        EXPECT_NEAR(t.desired / kBin, std::round(t.desired / kBin), 1e-3) << "t=" << t.t;
        EXPECT_EQ(t.centred, 0) << "t=" << t.t;
    }
    EXPECT_EQ(classic.finalNeedle, -6.729);
    EXPECT_EQ(classic.tunedAt, "none");

    // The mended needle reads the reading each line prints; without one it
    // reads the bins as before.
    int read = 0;
    for (std::size_t i = 0; i < mended.ticks.size(); ++i) {
        const Tick& t = mended.ticks[i];
        EXPECT_EQ(t.hz, classic.ticks[i].hz) << "t=" << t.t;
        if (t.hz) {
            ++read;
            EXPECT_NEAR(t.peak, *t.hz, 0.0006) << "t=" << t.t;
            EXPECT_NEAR(t.desired, -(*t.hz - target) * 10.0, 0.002) << "t=" << t.t;
        } else {
            EXPECT_EQ(t.peak, classic.ticks[i].peak) << "t=" << t.t;
            EXPECT_EQ(t.desired, classic.ticks[i].desired) << "t=" << t.t;
        }
    }
    EXPECT_GT(read, 60);
    ASSERT_TRUE(mended.finalNeedle);
    EXPECT_NEAR(*mended.finalNeedle, -(hertz - target) * 10.0, 0.01);
    EXPECT_EQ(mended.ticks.back().centred, 1);
    ASSERT_NE(mended.tunedAt, "none");
    const double tunedAt = std::stod(mended.tunedAt);
    EXPECT_LT(tunedAt, 3.0);
    for (const Tick& t : mended.ticks) EXPECT_EQ(t.tuned, t.t >= tunedAt - 1e-9 ? 1 : 0) << "t=" << t.t;
}

TEST(TrackTool, BadInputEndsWithOneLineAndExitCodeTwo) {
    test_support::TempDir dir("quindral-track");
    writeStringWav(dir / "ok.wav", 110.0, 0.5);
    { std::ofstream(dir / "text.wav") << "not a sound file\n"; }
    const std::string ok = (dir / "ok.wav").string();
    const std::vector<std::vector<std::string>> cases = {
        {(dir / "missing.wav").string(), "45"},
        {(dir / "text.wav").string(), "45"},
        {dir.path().string(), "45"},
        {ok, "127"},
        {ok, "-1"},
        {ok, "A2"},
        {ok},
        {ok, "45", "--tipo-sistema"},
        {ok, "45", "--tipo-sistema", "x"},
        {ok, "45", "--other", "1"},
        {ok, "45", "--agulha-classica", "--agulha-classica"},
        {ok, "45", "--agulha-classica", "1"},
        {ok, "--medir-diapasao", "--agulha-classica"},
    };
    for (const auto& args : cases) {
        const TrackRun run = track(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.output;
        EXPECT_TRUE(run.ticks.empty()) << shown;
        EXPECT_EQ(run.otherLines, 1) << shown << "\n" << run.output;
        EXPECT_EQ(run.output.rfind("quindral-track: ", 0), 0u) << run.output;
    }
}

// A sweetened string end to end: the tool takes string K of tuning N of the
// catalogue (the shipped tunings, then the user's file), offset included,
// and everything it aims with moves by the offset.
TEST(TrackTool, AStringsOffsetMovesTheTargetTheNeedleAndThePreciseReading) {
    test_support::TempDir dir("quindral-track");
    // The shipped tunings come first: the user's first tuning is number `shipped`.
    std::ifstream shippedFile(std::filesystem::path(QUINDRAL_TRACK_EXE).parent_path() / "Afinacoes.xml");
    const std::string shippedText((std::istreambuf_iterator<char>(shippedFile)), std::istreambuf_iterator<char>());
    int shipped = 0;
    for (std::size_t p = 0; (p = shippedText.find("<Afinacao>", p)) != std::string::npos; ++p) ++shipped;
    ASSERT_GT(shipped, 0);
    const std::filesystem::path user = dir / "mine.xml";
    std::ofstream(user) << "<Afinacoes><Afinacao><instrumento>Sweet</instrumento><numeroCordas>2</numeroCordas>"
                           "<frequenciasMIDI><nota cents=\"+10.0\">40</nota><nota>45</nota></frequenciasMIDI>"
                           "</Afinacao></Afinacoes>";
    const double e2 = 440.0 * std::pow(2.0, (40 - 69) / 12.0);
    const double sweet = e2 * std::pow(2.0, 10.0 / 1200.0);
    writeStringWav(dir / "sweet.wav", sweet, 5.0);
    const std::string wav = (dir / "sweet.wav").string();

    const TrackRun aimed = track({wav, "--afinacao", std::to_string(shipped), "--corda", "0", "--afinacoes", user.string()});
    ASSERT_EQ(aimed.exitCode, 0) << aimed.output;
    char first[128];
    std::snprintf(first, sizeof first, "tuning=%d string=0 note=E2 cents=+10.0 target_hz=%.4f\n", shipped, sweet);
    EXPECT_EQ(aimed.output.rfind(first, 0), 0u) << aimed.output;
    EXPECT_EQ(aimed.otherLines, 1) << aimed.output;
    ASSERT_TRUE(aimed.medianCents && aimed.finalNeedle);
    EXPECT_NEAR(*aimed.medianCents, 0.0, 0.2);
    EXPECT_NEAR(*aimed.finalNeedle, 0.0, 1.0);
    EXPECT_NE(aimed.tunedAt, "none");

    // The same string read against its tempered note: 10 cents sharp.
    const TrackRun tempered = track({wav, "40"});
    ASSERT_EQ(tempered.exitCode, 0) << tempered.output;
    ASSERT_TRUE(tempered.medianCents && tempered.medianHz && aimed.medianHz);
    EXPECT_NEAR(*tempered.medianCents - *aimed.medianCents, 10.0, 0.1);
    EXPECT_NEAR(*tempered.medianHz, *aimed.medianHz, 0.001);
    EXPECT_EQ(tempered.tunedAt, "none");

    // Its neighbour has no offset; a shipped tuning is taken without the user's file.
    const TrackRun plain = track({wav, "--afinacao", std::to_string(shipped), "--corda", "1", "--afinacoes", user.string()});
    EXPECT_EQ(plain.output.rfind("tuning=" + std::to_string(shipped) + " string=1 note=A2 cents=+0.0 target_hz=110.0000\n", 0), 0u)
        << plain.output;
    const TrackRun first0 = track({wav, "--afinacao", "0", "--corda", "0"});
    EXPECT_EQ(first0.exitCode, 0) << first0.output;
    EXPECT_EQ(first0.output.rfind("tuning=0 string=0 ", 0), 0u) << first0.output;

    const std::vector<std::vector<std::string>> wrong = {
        {wav, "--afinacao", std::to_string(shipped + 1), "--corda", "0", "--afinacoes", user.string()},
        {wav, "--afinacao", std::to_string(shipped), "--corda", "2", "--afinacoes", user.string()},
        {wav, "--afinacao", "0", "--corda", "-1"},
        {wav, "--afinacao", "0"},
        {wav, "--corda", "0"},
        {wav, "--afinacao", "0", "--corda", "0", "--afinacoes", (dir / "none.xml").string()},
        {wav, "40", "--afinacoes", user.string()},
        {wav, "40", "--afinacao", "0", "--corda", "0"},
        {wav, "--afinacao", "x", "--corda", "0"},
    };
    for (const auto& args : wrong) {
        const TrackRun run = track(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.output;
        EXPECT_TRUE(run.ticks.empty()) << shown;
        EXPECT_EQ(run.output.rfind("quindral-track: ", 0), 0u) << shown << "\n" << run.output;
    }
}

}  // namespace

namespace {

// A chord of harmonic strings (fundamental and three weaker partials each),
// 16-bit mono at 44.1 kHz.
void writeChordWav(const std::filesystem::path& path, const std::vector<double>& fundamentals, double seconds) {
    constexpr int kRate = 44100;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    const double weights[] = {0.12, 0.06, 0.04, 0.03};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = 0.0;
        for (std::size_t s = 0; s < fundamentals.size(); ++s)
            for (int h = 0; h < 4; ++h)
                v += weights[h] * std::sin(2 * std::numbers::pi * fundamentals[s] * (h + 1) * double(i) / kRate + double(s));
        samples[i] = static_cast<std::int16_t>(std::lround(32767.0 * v));
    }
    test_support::writeMono16Wav(path, kRate, samples);
}

// Every string of the tuning on each tick, lowest first, named by its MIDI
// note; the strings played read their cents, the others none; the closing
// line gives each string's median; arguments it cannot take fail as others do.
TEST(TrackTool, AllStringsPrintEveryStringOfTheTuningPerTick) {
    test_support::TempDir dir("quindral-track");
    const double e2 = 82.4069 * std::exp2(10.0 / 1200.0), d3 = 146.8324 * std::exp2(-6.0 / 1200.0);
    writeChordWav(dir / "chord.wav", {e2, d3}, 4.0);
    const std::string file = (dir / "chord.wav").string();
    const auto result = test_support::runProcess({QUINDRAL_TRACK_EXE, file, "--todas"}, {}, 60s);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::regex tick(R"(t=(\d+\.\d{3}) n40=(\S+) n45=(\S+) n50=(\S+) n55=(\S+) n59=(\S+) n64=(\S+))");
    const std::regex median(R"(median n40=(\S+) n45=(\S+) n50=(\S+) n55=(\S+) n59=(\S+) n64=(\S+))");
    const std::regex value(R"(none|[+-]\d+\.\d{2})");
    std::istringstream lines(result.output);
    std::string line;
    std::smatch m;
    int ticks = 0, late = 0;
    bool medianSeen = false;
    while (std::getline(lines, line)) {
        const bool isTick = std::regex_match(line, m, tick);
        ASSERT_TRUE(isTick || std::regex_match(line, m, median)) << line;
        ASSERT_FALSE(medianSeen) << "a line after the medians: " << line;
        const int first = isTick ? 2 : 1;
        for (int k = first; k < first + 6; ++k) ASSERT_TRUE(std::regex_match(m[k].str(), value)) << line;
        for (const int k : {first + 1, first + 3, first + 4, first + 5}) EXPECT_EQ(m[k].str(), "none") << line;
        if (!isTick) {
            medianSeen = true;
            EXPECT_NEAR(std::stod(m[first]), 10.0, 0.3) << line;
            EXPECT_NEAR(std::stod(m[first + 2]), -6.0, 0.3) << line;
            continue;
        }
        ++ticks;
        if (std::stod(m[1]) < 1.5) continue;
        ++late;
        EXPECT_NE(m[2].str(), "none") << line;
        EXPECT_NE(m[4].str(), "none") << line;
    }
    EXPECT_TRUE(medianSeen);
    EXPECT_GE(ticks, 79);
    EXPECT_GT(late, 40);

    // The strings named lowest first, whatever the tuning's order (a
    // ukulele's re-entrant G4 comes first in it).
    const auto uke = test_support::runProcess({QUINDRAL_TRACK_EXE, file, "--todas", "--afinacao", "12"}, {}, 60s);
    ASSERT_EQ(uke.exitCode, 0) << uke.output;
    EXPECT_NE(uke.output.find("t=0.050 n60=none n64=none n67=none n69=none\n"), std::string::npos) << uke.output;

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {file, "--todas", "--corda", "1"},
             {file, "--todas", "--tipo-sistema", "1"},
             {file, "--todas", "--agulha-classica"},
             {file, "--todas", "--afinacao", "999"},
         }) {
        std::vector<std::string> argv = {QUINDRAL_TRACK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto bad = test_support::runProcess(argv, {}, 60s);
        EXPECT_EQ(bad.exitCode, 2) << bad.output;
        EXPECT_EQ(bad.output.rfind("quindral-track: ", 0), 0u) << bad.output;
    }
}

}  // namespace
