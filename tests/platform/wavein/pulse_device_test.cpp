// The default input as a record stream of its own on a private PulseAudio
// server: the delivery period follows waveInSetDeliveryPeriod, and a stream
// the user moves to another source goes on from there. What it shares with
// the ALSA path (failures, a hung server, no server) is in
// alsa_device_test.cpp, run for both.

#include "platform/wavein/wavein.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/platform/wavein/wavein_fixture.h"
#include "tests/support/audio_files.h"
#include "tests/support/pipewire_server.h"
#include "tests/support/pulse_server.h"

namespace platform::wavein::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kFirstData = 30s;
constexpr std::uint32_t kRate = 11025;
const WaveFormat kMono8 = pcm(kRate, 1, 8);

// Bytes each delivery added to the front block, from the partial reports
// (a block's first report counts from its start).
std::vector<std::size_t> deliverySizes(const std::vector<Report>& received, std::size_t from) {
    std::vector<std::size_t> sizes;
    std::intptr_t previous = 0;
    for (std::size_t i = from; i < received.size(); ++i) {
        const Report& r = received[i];
        if (r.message == MM_WIM_DATA) previous = 0;
        if (r.message != MM_WIM_PARTIAL) continue;
        if (previous > 0) sizes.push_back(static_cast<std::size_t>(r.param - previous));
        previous = r.param;
    }
    return sizes;
}

std::size_t median(std::vector<std::size_t> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The dominant frequency of the newest `n` bytes the caller has seen.
double newestTone(const FrontBlockReader& reader, std::size_t n) {
    std::vector<std::uint8_t> all = reader.stream;
    all.insert(all.end(), reader.shown.begin(), reader.shown.end());
    if (all.size() < n) return 0;
    const auto samples =
        test_support::fromUnsigned8(reinterpret_cast<const char*>(all.data() + all.size() - n), n);
    return test_support::dominantFrequency(samples, kRate, n);
}

// How strong `hertz` is in the newest `n` bytes, against a frequency
// neither tone has (Goertzel): above 1, the tone is there.
double tonePresence(const FrontBlockReader& reader, std::size_t n, double hertz) {
    std::vector<std::uint8_t> all = reader.stream;
    all.insert(all.end(), reader.shown.begin(), reader.shown.end());
    if (all.size() < n) return 0;
    const auto samples = test_support::fromUnsigned8(reinterpret_cast<const char*>(all.data() + all.size() - n), n);
    auto power = [&](double f) {
        const double w = 2 * std::acos(-1.0) * f / kRate, k = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (double x : samples) {
            const double s0 = x + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - k * s1 * s2;
    };
    return power(hertz) / (100.0 * power(550.0) + 1e-9);
}

struct Capture {
    Reports reports;
    HWAVEIN h = nullptr;
    std::unique_ptr<Blocks> blocks;
    std::unique_ptr<FrontBlockReader> reader;

    // Opens the default input with partial reports and 4 blocks of a second.
    void open() {
        ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInSetPartialReports(h, true), MMSYSERR_NOERROR);
        blocks = std::make_unique<Blocks>(4, kRate);
        blocks->queueAll(h);
        reader = std::make_unique<FrontBlockReader>(h, *blocks);
        ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    }
    std::size_t bytesSeen() const { return reader->stream.size() + reader->shown.size(); }
    // Follows the reports until `done` or the timeout.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return reports.waitFor(
            [&] {
                reader->follow(reports.received);
                if (bytesSeen() != lastSeen) {
                    lastSeen = bytesSeen();
                    arrivals.push_back({std::chrono::steady_clock::now(), lastSeen});
                }
                return done();
            },
            timeout);
    }
    std::size_t lastSeen = 0;
    // When the main thread saw the bytes grow, and to how many.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::size_t>> arrivals;
    void close() {
        ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    }
};

// Deliveries of about the period asked for, while capture runs; the signal
// comes through whole.
TEST(PulseDevice, DeliversAtThePeriodAskedWhileCapturing) {
    app();
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    Capture c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    ASSERT_TRUE(c.waitFor([&] { return c.bytesSeen() >= kRate / 2; }, kFirstData))
        << "no capture; server log:\n" << pulse.log();
    EXPECT_NEAR(newestTone(*c.reader, 2048), 440, 12);

    // Each period in turn, for a second and a half after the change settled.
    for (unsigned period : {25u, 100u, 25u}) {
        SCOPED_TRACE(period);
        ASSERT_EQ(waveInSetDeliveryPeriod(c.h, period), MMSYSERR_NOERROR);
        const std::size_t settled = c.bytesSeen() + kRate / 2;
        ASSERT_TRUE(c.waitFor([&] { return c.bytesSeen() >= settled; }, kFirstData));
        const std::size_t from = c.reports.received.size();
        const std::size_t arrivalsFrom = c.arrivals.size();
        const std::size_t until = c.bytesSeen() + kRate * 3 / 2;
        ASSERT_TRUE(c.waitFor([&] { return c.bytesSeen() >= until; }, kFirstData));
        // Each delivery's size: about the period's worth. (The time between
        // them is printed, not judged: timings belong in benchmarks.)
        const auto sizes = deliverySizes(c.reports.received, from);
        const std::size_t expected = kRate * period / 1000;
        std::vector<std::size_t> gaps;
        for (std::size_t k = arrivalsFrom + 1; k < c.arrivals.size(); ++k)
            gaps.push_back(static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                        c.arrivals[k].first - c.arrivals[k - 1].first)
                                                        .count()));
        std::ostringstream seen;
        for (std::size_t s : sizes) seen << s << ' ';
        EXPECT_GE(median(sizes), expected / 2) << seen.str();
        EXPECT_LE(median(sizes), expected * 2) << seen.str();
        std::cout << period << " ms asked: median delivery " << median(sizes) << " bytes, "
                  << median(gaps) / 1000.0 << " ms apart\n";
    }
    EXPECT_NEAR(newestTone(*c.reader, 2048), 440, 12);
    EXPECT_EQ(c.reports.count(MM_WIM_ERROR), 0);

    EXPECT_EQ(waveInSetDeliveryPeriod(c.h, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInSetDeliveryPeriod(c.h, 5000), MMSYSERR_INVALPARAM);
    c.close();
    EXPECT_EQ(waveInSetDeliveryPeriod(c.h, 25), MMSYSERR_INVALHANDLE);
}

// The user moves the stream between two sources, each with its own tone,
// again and again: no failure, and each time the new tone comes through.
// `server` has the sinks "tsink" (440 Hz, its monitor the default source)
// and "other" (660 Hz), each monitor read by something at low latency: a
// null sink nobody asks for low latency renders seconds at a time, and a
// stream moved onto its monitor would wait for the next of them, where a
// microphone's source follows at once.
// `serverMayNotMove`: the server may report a move done and not carry it
// out (PipeWire 0.3.65 now and then leaves the stream linked to the old
// source, whoever the client): then only what is ours is judged, that
// capture goes on after every move without a failure, and how many moves
// the server carried out is printed.
template <class Server>
void moveTwentyTimes(Server& server, const std::string& first = "tsink.monitor", bool serverMayNotMove = false) {
    Capture c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    ASSERT_EQ(waveInSetDeliveryPeriod(c.h, 25), MMSYSERR_NOERROR);
    ASSERT_TRUE(c.waitFor([&] { return c.bytesSeen() >= kRate / 2; }, kFirstData))
        << "no capture; server log:\n" << server.log();

    std::string outputs;
    ASSERT_TRUE(server.pactl({"list", "short", "source-outputs"}, &outputs));
    // Ours is the one recording in our format (the loopbacks record floats).
    std::string stream;
    std::istringstream lines(outputs);
    for (std::string line; std::getline(lines, line);)
        if (line.find("u8 1ch 11025Hz") != std::string::npos) stream = line.substr(0, line.find_first_of(" \t"));
    ASSERT_FALSE(stream.empty()) << outputs;

    auto longest = std::chrono::steady_clock::duration::zero();
    int carriedOut = 0;
    for (int move = 0; move < 20; ++move) {
        const bool toOther = move % 2 == 0;
        SCOPED_TRACE(move);
        ASSERT_TRUE(server.pactl({"move-source-output", stream, toOther ? "other.monitor" : first}));
        const auto moved = std::chrono::steady_clock::now();
        const std::size_t after = c.bytesSeen();
        auto heard = [&] { return c.bytesSeen() >= after + 1024 && tonePresence(*c.reader, 1024, toOther ? 660 : 440) > 1; };
        if (serverMayNotMove) {
            if (c.waitFor(heard, 3s)) ++carriedOut;
            const std::size_t now = c.bytesSeen();
            EXPECT_TRUE(c.waitFor([&] { return c.bytesSeen() >= now + 1024; }, 10s)) << "capture stopped";
            continue;
        }
        EXPECT_TRUE(c.waitFor(heard, 10s))
            << "the new source's tone never came: " << c.bytesSeen() - after << " bytes since, last tone "
            << newestTone(*c.reader, 1024) << " Hz";
        longest = std::max(longest, std::chrono::steady_clock::now() - moved);
    }
    if (serverMayNotMove)
        std::cout << "moves the server carried out: " << carriedOut << " of 20\n";
    else
        std::cout << "longest wait for the new tone after a move: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms\n";
    EXPECT_EQ(c.reports.count(MM_WIM_ERROR), 0);
    // Beyond the stall check's patience: still no failure.
    const std::size_t before = c.bytesSeen();
    c.waitFor([] { return false; }, std::chrono::milliseconds(kStallMilliseconds + 500));
    EXPECT_EQ(c.reports.count(MM_WIM_ERROR), 0);
    EXPECT_GT(c.bytesSeen(), before);
    c.close();
}

template <class Server>
void addOtherSinkAndDrains(Server& server) {
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=other"}));
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=drain"}));
    for (const char* monitor : {"tsink.monitor", "other.monitor"})
        ASSERT_TRUE(server.pactl({"load-module", "module-loopback", std::string("source=") + monitor, "sink=drain",
                                  "latency_msec=20"}));
}

TEST(PulseDevice, MovedBetweenSourcesGoesOnFromTheNewOne) {
    app();
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    ASSERT_NO_FATAL_FAILURE(addOtherSinkAndDrains(pulse));
    ASSERT_TRUE(pulse.pactl({"load-module", "module-sine", "sink=other", "frequency=660"}));
    moveTwentyTimes(pulse);
}

TEST(PulseDevice, MovedBetweenSourcesOnPipeWireGoesOnFromTheNewOne) {
    if (!test_support::PipeWireServer::available()) GTEST_SKIP() << "PipeWire is not installed";
    app();
    test_support::PipeWireServer pipewire;
    ASSERT_TRUE(pipewire.running()) << pipewire.error();
    ASSERT_NO_FATAL_FAILURE(addOtherSinkAndDrains(pipewire));
    // Moved onto the default source, PipeWire's session manager may move the
    // stream back to where it was last moved by hand: both sources here are
    // others than the default.
    ASSERT_TRUE(pipewire.pactl({"load-module", "module-null-sink", "sink_name=third"}));
    ASSERT_TRUE(pipewire.pactl({"load-module", "module-loopback", "source=third.monitor", "sink=drain",
                                "latency_msec=20"}));
    ASSERT_TRUE(pipewire.playTone(440, "third"));
    ASSERT_TRUE(pipewire.playTone(660, "other"));
    moveTwentyTimes(pipewire, "third.monitor", true);
}

// The inputs the server offers, the default first and marked; a chosen one
// is what the default device records from; once it is gone, the server's
// default is, and that is told once.
TEST(PulseDevice, AChosenInputIsRecordedAndOneThatIsGoneFallsBackToTheDefault) {
    app();
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    ASSERT_TRUE(pulse.pactl({"load-module", "module-null-sink", "sink_name=other"}));
    ASSERT_TRUE(pulse.pactl({"load-module", "module-sine", "sink=other", "frequency=660"}));
    std::string remap;
    ASSERT_TRUE(pulse.pactl({"load-module", "module-remap-source", "master=other.monitor", "source_name=mic2",
                             "source_properties=device.description=Second"},
                            &remap));
    remap.erase(remap.find_last_not_of("\n ") + 1);

    const std::vector<InputDevice> inputs = waveInListInputs();
    ASSERT_EQ(inputs.size(), 2u) << "the monitor of \"other\" is no input";
    EXPECT_EQ(inputs[0].name, "tsink.monitor");
    EXPECT_TRUE(inputs[0].isDefault);
    EXPECT_EQ(inputs[1].name, "mic2");
    EXPECT_EQ(inputs[1].description, "Second");
    EXPECT_FALSE(inputs[1].isDefault);

    auto hears = [&](double hertz) {
        Capture c;
        c.open();
        EXPECT_TRUE(c.waitFor([&] { return c.bytesSeen() >= kRate / 2 && std::abs(newestTone(*c.reader, 2048) - hertz) < 12; },
                              kFirstData))
            << "never heard " << hertz << " Hz; last " << newestTone(*c.reader, 2048);
        c.close();
    };
    setPreferredInput("mic2");
    EXPECT_EQ(preferredInput(), "mic2");
    hears(660);
    EXPECT_FALSE(takeInputFallback());

    ASSERT_TRUE(pulse.pactl({"unload-module", remap}));
    hears(440);
    EXPECT_TRUE(takeInputFallback());
    EXPECT_FALSE(takeInputFallback()) << "told once";
    setPreferredInput("");
}

}  // namespace
}  // namespace platform::wavein::test
