// The default input on a private PulseAudio server whose default source
// hears a tone, both ways it can go: ALSA's "default" PCM, and the server's
// own record stream (native). Each test runs for both: what the caller sees
// is the same.

#include "platform/wavein/wavein.h"

#include "platform/wavein/backends.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "tests/platform/wavein/wavein_fixture.h"
#include "tests/support/audio_files.h"
#include "tests/support/pipewire_server.h"
#include "tests/support/pulse_server.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <iostream>

namespace platform::wavein::test {
namespace {

using namespace std::chrono_literals;

// The first capture after the server was idle can take seconds to start.
constexpr auto kFirstData = 30s;

const WaveFormat kMono8 = pcm(11025, 1, 8);

// The parameter: the server's own stream when true, else ALSA's "default".
class DefaultInput : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        app();
        detail::setSoundServerInput(GetParam());
    }
    void TearDown() override { detail::setSoundServerInput(true); }
    bool native() const { return GetParam(); }
};

bool allBack(const Blocks& blocks) {
    for (const auto& b : blocks.headers)
        if ((b.flags & (WHDR_DONE | WHDR_INQUEUE)) != WHDR_DONE) return false;
    return true;
}

TEST_P(DefaultInput, DefaultInputHearsTheToneAndGivesEveryBlockBack) {
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    Reports reports;

    ASSERT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &kMono8, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    // Only the server's own stream can change its delivery period.
    EXPECT_EQ(waveInSetDeliveryPeriod(h, 25), native() ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED);
    Blocks blocks(8, 1024);
    blocks.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);

    // Blocks come back in queue order; by the third the stream has settled.
    ASSERT_TRUE(reports.waitFor([&] { return reports.dataHeaders().size() >= 3; }, kFirstData))
        << "no capture; server log:\n" << pulse.log();
    ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    reports.pump();
    const auto done = reports.dataHeaders();
    for (std::size_t k = 0; k < done.size(); ++k) EXPECT_EQ(done[k], &blocks.headers[k]) << k;
    const auto samples = test_support::fromUnsigned8(blocks.headers[2].data, blocks.headers[2].bytesRecorded);
    EXPECT_NEAR(test_support::dominantFrequency(samples, 11025, 1024), 440, 12);
    EXPECT_GT(test_support::rms(samples), 2.0) << "the tone is in the bytes, not silence";

    std::uint32_t position = 0;
    EXPECT_EQ(waveInGetPosition(h, &position), MMSYSERR_NOERROR);
    EXPECT_GE(position, 3 * 1024u);

    // Start after stop resumes; reset then hands back every queued block.
    const std::size_t beforeRestart = reports.dataHeaders().size();
    ASSERT_LT(beforeRestart, 8u);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(reports.waitFor([&] { return reports.dataHeaders().size() > beforeRestart; }, kFirstData));
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    reports.pump();
    EXPECT_TRUE(allBack(blocks));
    EXPECT_EQ(reports.dataHeaders().size(), 8u);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    reports.pump();
    EXPECT_EQ(reports.received.front().message, MM_WIM_OPEN);
    EXPECT_EQ(reports.received.back().message, MM_WIM_CLOSE);
    EXPECT_EQ(reports.count(MM_WIM_DATA), 8);
}

// The capture thread's deliveries come in periods shorter than a tuner's
// block (4069 frames, 369 ms): each block is shown in parts as it fills.
TEST_P(DefaultInput, PartialReportsShowEachBlockAsItFills) {
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    Reports reports;
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInSetPartialReports(h, true), MMSYSERR_NOERROR);
    Blocks blocks(3, 4069);
    blocks.queueAll(h);
    FrontBlockReader reader(h, blocks);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // By the third block the stream has settled into whole periods.
    ASSERT_TRUE(reports.waitFor(
        [&] {
            reader.follow(reports.received);
            return reader.blocksBack >= 3;
        },
        kFirstData))
        << "no capture; server log:\n" << pulse.log();
    EXPECT_GE(reader.lastBlockPartials, 2);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_P(DefaultInput, CloseRightAfterStartEndsTheWorker) {
    // The worker may be waiting on a device that has not delivered yet.
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    Reports reports;
    for (int round = 0; round < 3; ++round) {
        HWAVEIN h = nullptr;
        ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
        Blocks blocks(4, 4069);
        blocks.queueAll(h);
        ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
        EXPECT_TRUE(allBack(blocks));
        ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    }
}

TEST_P(DefaultInput, WithoutASoundServerOpeningFailsCleanly) {
    test_support::NoPulseServer none;
    Reports reports;
    HWAVEIN h = nullptr;
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &kMono8, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(h, nullptr);
    const int past = static_cast<int>(waveInGetNumDevs());
    EXPECT_EQ(waveInOpen(nullptr, past, &kMono8, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    reports.pump();
    EXPECT_TRUE(reports.received.empty());
}

TEST_P(DefaultInput, ASoundServerWithoutAnyInputIsNoSuchDevice) {
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.pactl({"unload-module", "module-null-sink"}));  // its monitor was the only source
    Reports reports;
    HWAVEIN h = nullptr;
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(h, nullptr);
}

TEST_P(DefaultInput, AfterTheSoundServerEndsOpeningFailsCleanly) {
    // ALSA keeps routing "default" to the server it found first.
    Reports reports;
    {
        test_support::PulseServer pulse;
        ASSERT_TRUE(pulse.running()) << pulse.error();
        ASSERT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &kMono8, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    }
    HWAVEIN h = nullptr;
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &kMono8, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
}


// A server that dies while capturing: one failure report with "no such
// device", no block after it, and the handle still resets and closes; once
// the server is back, a new open captures again.
TEST_P(DefaultInput, ServerKilledWhileCapturingIsReportedOnceAndANewOpenCapturesAgain) {
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    Reports reports;
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Blocks blocks(8, 256);
    blocks.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(reports.waitFor([&] { return reports.count(MM_WIM_DATA) >= 1; }, kFirstData));

    pulse.kill();
    ASSERT_TRUE(reports.waitFor([&] { return reports.count(MM_WIM_ERROR) >= 1; }, kFirstData))
        << "the loss went unreported";
    const Report failure = *std::find_if(reports.received.begin(), reports.received.end(),
                                         [](const Report& r) { return r.message == MM_WIM_ERROR; });
    EXPECT_EQ(failure.handle, reinterpret_cast<std::uintptr_t>(h));
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(failure.header), std::intptr_t(MMSYSERR_BADDEVICEID));
    const int dataAtFailure = reports.count(MM_WIM_DATA);
    reports.waitFor([] { return false; }, std::chrono::milliseconds(kStallMilliseconds + 500));
    EXPECT_EQ(reports.count(MM_WIM_ERROR), 1);
    EXPECT_EQ(reports.count(MM_WIM_DATA), dataAtFailure) << "a block after the failure";
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(allBack(blocks));
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);

    ASSERT_TRUE(pulse.restart()) << pulse.error();
    Reports again;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, again.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Blocks fresh(8, 256);
    fresh.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(again.waitFor([&] { return again.count(MM_WIM_DATA) >= 2; }, kFirstData));
    EXPECT_EQ(again.count(MM_WIM_ERROR), 0);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

// A server that hangs (stopped, not dead): the stream stops delivering and
// that is reported; closing the device and opening it again do not wait for
// the server; once it runs again, capture does too.
TEST_P(DefaultInput, AHungServerNeverHoldsTheCaller) {
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(440));
    Reports reports;
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Blocks blocks(8, 256);
    blocks.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(reports.waitFor([&] { return reports.count(MM_WIM_DATA) >= 1; }, kFirstData));

    // Resumes the server when told, or after a minute should the caller hang.
    std::mutex mutex;
    std::condition_variable told;
    bool resumeNow = false, resumed = false;
    ::kill(pulse.pid(), SIGSTOP);
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        told.wait_for(lock, 60s, [&] { return resumeNow; });
        resumed = true;
        ::kill(pulse.pid(), SIGCONT);
    });
    auto resume = [&] {
        {
            std::lock_guard lock(mutex);
            resumeNow = true;
        }
        told.notify_all();
        watchdog.join();
    };
    auto stillHung = [&] {
        std::lock_guard lock(mutex);
        return !resumed;
    };

    EXPECT_TRUE(reports.waitFor([&] { return reports.count(MM_WIM_ERROR) == 1; }, kFirstData));
    EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    HWAVEIN again = nullptr;
    EXPECT_EQ(waveInOpen(&again, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
    EXPECT_TRUE(stillHung()) << "the caller waited for the hung server";
    resume();

    Reports back;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, back.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Blocks fresh(8, 256);
    fresh.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(back.waitFor([&] { return back.count(MM_WIM_DATA) >= 2; }, kFirstData));
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

// ALSA's "default" with no server behind it, then with one started: the
// failure is "no such device" (or "no driver" when ALSA lists no capture
// device at all), never an unexplained error, and the server started later
// is found without restarting the process. PulseAudio's plugin is configured
// only if a server runs when ALSA reads its configuration; PipeWire's plugin
// answers "host is down".
TEST(AlsaDefault, NoServerIsNoDeviceAndAServerStartedLaterIsFound) {
    app();
    detail::setSoundServerInput(false);
    const WaveFormat format = kMono8;
    auto opensAndCaptures = [&](const std::string& log) {
        Reports reports;
        HWAVEIN h = nullptr;
        ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &format, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
        Blocks blocks(4, 256);
        blocks.queueAll(h);
        ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
        EXPECT_TRUE(reports.waitFor([&] { return reports.count(MM_WIM_DATA) >= 2; }, kFirstData)) << log;
        ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    };
    auto failsAsNoDevice = [&] {
        const MMRESULT r = waveInOpen(nullptr, WAVE_MAPPER, &format, nullptr, WAVE_FORMAT_QUERY);
        EXPECT_TRUE(r == MMSYSERR_BADDEVICEID || r == MMSYSERR_NODRIVER) << r;
    };
    {
        SCOPED_TRACE("PulseAudio");
        test_support::PulseServer pulse(std::chrono::seconds(15), false);
        failsAsNoDevice();
        ASSERT_TRUE(pulse.restart()) << pulse.error();
        opensAndCaptures(pulse.log());
    }
    if (test_support::PipeWireServer::available() && !test_support::PipeWireServer::alsaPlugin().empty()) {
        SCOPED_TRACE("PipeWire");
        test_support::PipeWireServer pipewire(false);
        failsAsNoDevice();
        ASSERT_TRUE(pipewire.start()) << pipewire.error();
        opensAndCaptures(pipewire.log());
    } else {
        std::cout << "PipeWire or its ALSA plugin missing: its half skipped\n";
    }
    detail::setSoundServerInput(true);
}

// ALSA pointed at a device that is no clock (the null device): its samples
// are ready as fast as they are read, yet they come at the rate asked for,
// give or take the lead a real device may have.
TEST(AlsaDefault, ADeviceThatIsNoClockIsReadAtTheRealRate) {
    app();
    detail::setSoundServerInput(false);
    test_support::NoPulseServer none;
    test_support::TempDir dir{"quindral-alsa-null"};
    std::ofstream(dir.path() / "asound.conf") << "pcm.!default { type null }\n";
    test_support::ScopedEnvironment alsa({{"ALSA_CONFIG_PATH", (dir.path() / "asound.conf").string()}});
    Reports reports;
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kMono8, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Blocks blocks(8, 1024);
    blocks.queueAll(h);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(reports.waitFor([&] { return reports.count(MM_WIM_DATA) >= 1; }, kFirstData));
    reports.waitFor([] { return false; }, 1500ms);
    std::uint32_t frames = 0;
    ASSERT_EQ(waveInGetPosition(h, &frames), MMSYSERR_NOERROR);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A machine that is slow delivers less, never more: the bound only
    // fails when nothing paces the reading (then millions of frames a second).
    EXPECT_LE(frames, (seconds + 0.5) * 11025 * 1.1) << seconds << " s";
    EXPECT_EQ(reports.count(MM_WIM_ERROR), 0);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    detail::setSoundServerInput(true);
}

INSTANTIATE_TEST_SUITE_P(Backends, DefaultInput, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Native" : "Alsa"; });

}  // namespace
}  // namespace platform::wavein::test
