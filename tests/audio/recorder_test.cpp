/*
 * Drives TRecorder against a wi::SteppedDevice that completes, fills or fails blocks only when a
 * test asks. Each report reaches the recorder only on a later pump of the event loop, so the tests
 * step through device action, then pump, then checks. The fixture makes each recorder with
 * auto-start off and drains its pending request first. The tests cover the block ring, block
 * sizing, the open-failure guard, delivery periods and sample values. They also cover listener
 * slots, stale reports after closing, OnFresh partial reports, the threaded file input, the
 * auto-start message box and settings change events.
 */
#include "audio/audio_message_box.h"
#include "audio/recorder.h"
#include "audio/wave_error_text.h"
#include "audio_test_support.h"
#include "platform/core/exceptions.h"
#include "platform/wavein/stepped_device.h"
#include "tests/support/audio_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace wi = platform::wavein;
using audiotest::Call;
using audiotest::Probe;
using audiotest::pump;
using audiotest::whoGot;

// Each test gets a fresh recorder and a stepped device whose state (open, started, queued blocks,
// last format, opening count) the checks read back.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::app();
        recorder = std::make_unique<TRecorder>();
        // Turned off before the pump below, so the auto-start request finds it off and opens
        // nothing; RecorderAutoStart shows that a recorder left on starts at its first pump.
        recorder->SetAutoStart(false);
        pump();  // the auto-start request
    }
    // Destroys the recorder while the device still exists;
    // DestructionWhileCapturingClosesTheDevice shows that destruction closes the device.
    void TearDown() override { recorder.reset(); }

    // Completes the oldest queued block with `bytes` and delivers its report.
    void deliver(const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(device.completeBlock(bytes));
        // Reports travel through the event loop, so the recorder sees the completed block only
        // after this pump.
        pump();
    }

    // Declared before recorder, so it is built first and destroyed after it.
    wi::SteppedDevice device;
    std::unique_ptr<TRecorder> recorder;
};

TEST_F(RecorderTest, RingTakesBlocksInOrderAndKeepsSevenQueued) {
    recorder->SetBufSize(4);
    recorder->Start();
    ASSERT_TRUE(device.isStarted());
    // The ring has eight blocks of BufSize frames; seven are queued at the start and one is held
    // back.
    ASSERT_EQ(device.queuedBlocks(), 7);
    const std::vector<const char*> queued = device.queuedData();
    const char* base = queued.front();
    // The queued blocks sit back to back in one run of memory, block k at base + 4k.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(queued[std::size_t(k)], base + 4 * k) << "block " << k;

    // Report r takes block (r-1) mod 8 and hands back the block before it;
    // the first report queues block 7 for the first time.
    for (int r = 1; r <= 17; ++r) {
        deliver({std::uint8_t(r)});
        // Worked: r = 1 takes block 0 and requeues 7; r = 2 takes 1 and requeues 0; r = 9 and r =
        // 17 take block 0 again after full turns of the ring.
        const int taken = (r - 1) % 8;
        const int requeued = (taken + 7) % 8;
        ASSERT_EQ(reinterpret_cast<const char*>(recorder->BlockData()), base + 4 * taken) << "report " << r;
        EXPECT_EQ(recorder->BlockData()[0], r);
        // Only one byte was written, yet the completed block reports all four frames.
        EXPECT_EQ(recorder->BlockFrames(), 4);
        EXPECT_EQ(device.queuedBlocks(), 7);
        EXPECT_EQ(device.queuedData().back(), base + 4 * requeued) << "report " << r;
    }
}

TEST_F(RecorderTest, BlockMemoryFollowsFormatAndBufSize) {
    struct Case {
        int channels, bits, bufSize, blockBytes;
    } cases[] = {{1, 8, 256, 256}, {1, 8, 4069, 4069}, {2, 16, 100, 400}, {1, 16, 7, 14}};
    // Block bytes are frames times channels times bytes per sample: 2 × 2 × 100 = 400. The odd
    // 4069 shows the length is kept exactly.
    for (const Case& c : cases) {
        recorder->Quality().SetChannels(c.channels);
        recorder->Quality().SetBitsPerSample(c.bits);
        recorder->SetBufSize(c.bufSize);
        recorder->Start();
        const auto queued = device.queuedData();
        ASSERT_EQ(queued.size(), 7u);
        EXPECT_EQ(queued[1] - queued[0], c.blockBytes) << c.bufSize;
        EXPECT_EQ(device.lastFormat().blockAlign, c.channels * c.bits / 8);
        // Worked: stereo 16-bit gives blockAlign 4 and 11025 × 4 = 44100 bytes per second.
        EXPECT_EQ(device.lastFormat().avgBytesPerSec, std::uint32_t(11025 * c.channels * c.bits / 8));
        EXPECT_EQ(device.lastFormat().formatTag, wi::WAVE_FORMAT_PCM);
        // After a Start, Stop closes the device, so each case opens again with its own format.
        recorder->Stop();
        EXPECT_FALSE(device.isOpen());
    }
}

TEST_F(RecorderTest, FailedOpeningRaisesAndLeavesTheGuardSet) {
    device.failOpenWith(wi::MMSYSERR_BADDEVICEID);
    try {
        recorder->Start();
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, int(wi::MMSYSERR_BADDEVICEID));
        // The message is the failing call's name, ": ", then WaveErrorText of the code.
        EXPECT_EQ(e.message(), "waveInOpenQuery: " + WaveErrorText(wi::MMSYSERR_BADDEVICEID));
        EXPECT_STREQ(e.className(), "EInOutError");
    }
    // The guard holds: the device would open now, but Start neither raises
    // nor captures until Stop clears it.
    device.failOpenWith(0);
    EXPECT_NO_THROW(recorder->Start());
    EXPECT_NO_THROW(recorder->Open());
    EXPECT_EQ(recorder->Handle(), nullptr);
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_FALSE(device.isStarted());

    // Stop clears the guard, so this Start makes the only successful opening.
    recorder->Stop();
    recorder->Start();
    EXPECT_TRUE(device.isStarted());
    EXPECT_EQ(device.openCount(), 1);
}

// The delivery period is kept across openings: asked of every device
// opened, and of the open one only when it changes; a device that cannot
// change it (the default) is no failure.
TEST_F(RecorderTest, DeliveryPeriodIsAskedAtEveryOpeningAndOnChange) {
    recorder->SetDeliveryPeriod(25);
    EXPECT_NO_THROW(recorder->Start());  // not supported: ignored
    recorder->Stop();
    device.setDeliveryPeriodSupported(true);
    recorder->Start();
    recorder->SetDeliveryPeriod(25);  // no change: not asked again
    recorder->SetDeliveryPeriod(100);
    recorder->SetDeliveryPeriod(100);
    recorder->Stop();
    recorder->SetDeliveryPeriod(25);  // closed: kept for the next opening
    recorder->Start();
    // The first opening asked nothing because the device did not support it. After that: 25 at the
    // second opening, 100 on the change while open, and 25 at the third opening. Repeated values
    // asked nothing.
    EXPECT_EQ(device.deliveryPeriods(), (std::vector<unsigned>{25, 100, 25}));
    EXPECT_EQ(recorder->DeliveryPeriod(), 25);
}

TEST_F(RecorderTest, ResetAndCloseClearTheGuard) {
    // The guard is cleared once by Reset and once by SetBufSize, whose closing also clears it.
    for (bool useReset : {true, false}) {
        device.failOpenWith(wi::WAVERR_BADFORMAT);
        EXPECT_THROW(recorder->Start(), EInOutError);
        device.failOpenWith(0);
        if (useReset)
            recorder->Reset();
        else
            recorder->SetBufSize(256);
        recorder->Start();
        EXPECT_TRUE(device.isStarted()) << useReset;
        recorder->Stop();
    }
}

TEST_F(RecorderTest, BufSizeWhileCapturingClosesAndNextStartUsesNewLength) {
    recorder->Start();
    deliver({});
    // 256 frames is the default block length.
    EXPECT_EQ(recorder->BlockFrames(), 256);

    recorder->SetBufSize(100);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(recorder->BlockData(), nullptr);  // its memory is gone
    pump();                                     // the closing device's reports do nothing
    EXPECT_FALSE(device.isOpen());

    recorder->Start();
    // The opening after SetBufSize is the second one, with 100-frame blocks.
    EXPECT_EQ(device.openCount(), 2);
    deliver({});
    EXPECT_EQ(recorder->BlockFrames(), 100);
}

TEST_F(RecorderTest, QualityChangesWaitForTheNextOpening) {
    recorder->Start();
    recorder->Quality().SetChannels(2);
    recorder->Quality().SetBitsPerSample(16);
    deliver({0, 0});
    EXPECT_EQ(device.lastFormat().channels, 1);
    EXPECT_EQ(recorder->BlockFrames(), 256);  // read as the 8-bit mono it was recorded in
    // The block is read with the format it was opened with: 8-bit byte 0 gives (0 − 128) × 64 =
    // −8192.
    EXPECT_EQ(recorder->SampleValue(0), -8192);
    recorder->Stop();
    recorder->Start();
    EXPECT_EQ(device.lastFormat().channels, 2);
    EXPECT_EQ(device.lastFormat().bitsPerSample, 16);
}

// Per the cases below: 8-bit mono is (byte − 128) × 64; 8-bit stereo is the sum of both (byte −
// 128) values times 128, so 255,255 gives 32512. 16-bit is signed little-endian, and stereo
// averages toward zero.
TEST_F(RecorderTest, SampleValueMixesChannels) {
    struct Case {
        int channels, bits;
        std::vector<std::uint8_t> frame0;
        int expected;
    } cases[] = {
        {1, 8, {0}, -8192},
        {1, 8, {255}, 8128},
        {1, 8, {128}, 0},
        {2, 8, {255, 255}, 32512},
        {2, 8, {0, 0}, -32768},
        {1, 16, {0x00, 0x80}, -32768},
        {1, 16, {0xFF, 0x7F}, 32767},
        {2, 16, {0xFD, 0xFF, 0x00, 0x00}, -1},   // (-3 + 0) / 2 toward zero
        {2, 16, {0x03, 0x00, 0x00, 0x00}, 1},
    };
    for (const Case& c : cases) {
        recorder->Quality().SetChannels(c.channels);
        recorder->Quality().SetBitsPerSample(c.bits);
        recorder->SetBufSize(4);
        recorder->Start();
        deliver(c.frame0);
        EXPECT_EQ(recorder->SampleValue(0), c.expected) << c.channels << "ch " << c.bits << "bit";
        // Indexes outside 0..BlockFrames−1 give 0 on either side.
        EXPECT_EQ(recorder->SampleValue(-1), 0);
        EXPECT_EQ(recorder->SampleValue(recorder->BlockFrames()), 0);
        recorder->Stop();
    }
}

TEST_F(RecorderTest, PartialBlockCountsRecordedFrames) {
    recorder->Quality().SetChannels(2);
    recorder->Quality().SetBitsPerSample(16);
    recorder->SetBufSize(500);
    recorder->Start();
    ASSERT_TRUE(device.completePartialBlock(std::vector<std::uint8_t>(1000, 0)));
    pump();
    // A short block counts only the bytes recorded: 1000 bytes / 4 bytes per stereo 16-bit frame =
    // 250, not the 500 asked.
    EXPECT_EQ(recorder->BlockFrames(), 250);
}

TEST_F(RecorderTest, ReportsReachListenersInSlotOrderThenOnSample) {
    std::vector<Call> log;
    Probe a("a", log), b("b", log);
    recorder->AddListener(a.listener());  // slot 5
    recorder->AddListener(b.listener());  // slot 4
    recorder->OnSample = [&](TRecorder* sender) { log.push_back({"onSample", sender, aeData}); };
    recorder->Start();
    pump();
    // aeOpen, reported after Start, also goes in slot order.
    EXPECT_EQ(whoGot(log, aeOpen), (std::vector<std::string>{"b", "a"}));
    log.clear();
    deliver({});
    // OnSample comes after every listener has had the block.
    EXPECT_EQ(log, (std::vector<Call>{{"b", recorder.get(), aeData},
                                      {"a", recorder.get(), aeData},
                                      {"onSample", recorder.get(), aeData}}));
}

TEST_F(RecorderTest, ListenerSlots) {
    std::vector<Call> log;
    std::vector<std::unique_ptr<Probe>> probes;
    // Seven probes for six slots, so the last one is left out.
    for (int i = 0; i < 7; ++i) probes.push_back(std::make_unique<Probe>(std::to_string(i), log));
    for (auto& p : probes) recorder->AddListener(p->listener());
    recorder->Start();
    deliver({});
    // Filled from slot 5 down: the sixth sits in slot 0 and is told first;
    // the seventh found no slot.
    EXPECT_EQ(whoGot(log, aeData), (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));

    // Same object, other method: a different listener, not removed with the first.
    for (auto& p : probes) recorder->RemoveListener(p->listener());
    recorder->AddListener(probes[0]->listener());
    // Added twice, removed once, and never heard again; only the same object's other method is
    // left.
    recorder->AddListener(probes[0]->listener());
    recorder->AddListener(makeAudioListener(probes[0].get(), &Probe::other));
    recorder->RemoveListener(probes[0]->listener());
    log.clear();
    deliver({});
    EXPECT_EQ(whoGot(log, aeData), (std::vector<std::string>{"0/other"}));

    // A destroyed listener's object leaves its slot.
    recorder->AddListener(probes[1]->listener());
    // Destroying probe 1 while it is registered frees its slot; the next report reaches only the
    // remaining listener.
    probes[1].reset();
    log.clear();
    deliver({});
    EXPECT_EQ(whoGot(log, aeData), (std::vector<std::string>{"0/other"}));
}

TEST_F(RecorderTest, ReportsOfAClosedDeviceDoNothing) {
    std::vector<Call> log;
    Probe a("a", log);
    recorder->AddListener(a.listener());
    int samples = 0;
    recorder->OnSample = [&](TRecorder*) { ++samples; };
    recorder->Start();
    pump();
    ASSERT_TRUE(device.completeBlock({}));
    ASSERT_TRUE(device.completeBlock({}));
    recorder->Stop();  // two data reports, the reset's and the close's are pending
    log.clear();
    // The stale reports are handled here. None reaches a listener or OnSample, not even the
    // close's aeClose.
    pump();
    EXPECT_TRUE(whoGot(log, aeData).empty());
    EXPECT_TRUE(whoGot(log, aeClose).empty());
    EXPECT_EQ(samples, 0);
}

TEST_F(RecorderTest, ResetHandsBackQueuedBlocksAndStaysOpen) {
    int samples = 0;
    recorder->OnSample = [&](TRecorder*) { ++samples; };
    recorder->Start();
    recorder->Reset();
    pump();
    EXPECT_TRUE(device.isOpen());
    // Reset keeps the device open and the handle set.
    EXPECT_EQ(samples, 7);  // every queued block came back with its report
    EXPECT_NE(recorder->Handle(), nullptr);
}

TEST_F(RecorderTest, CloseDropsPendingReportsAndStartOpensAgain) {
    int samples = 0;
    recorder->OnSample = [&](TRecorder*) { ++samples; };
    recorder->Start();
    // This block's report is still pending when Close runs, and it is dropped.
    ASSERT_TRUE(device.completeBlock({}));
    recorder->Close();
    pump();
    EXPECT_EQ(samples, 0);
    EXPECT_FALSE(device.isOpen());
    recorder->Start();
    deliver({});
    // Only the block from the new opening is counted.
    EXPECT_EQ(samples, 1);
}

TEST_F(RecorderTest, StartingAgainWhileCapturingKeepsTheRing) {
    recorder->SetBufSize(4);
    recorder->Start();
    deliver({1});
    deliver({2});
    const std::uint8_t* second = recorder->BlockData();
    // A second Start while capturing keeps the ring, so the next report takes the block after the
    // second one.
    recorder->Start();
    deliver({3});
    EXPECT_EQ(recorder->BlockData(), second + 4);
    EXPECT_EQ(recorder->BlockData()[0], 3);
}

TEST_F(RecorderTest, SamplePosAndHandleOpenTheDevice) {
    // SamplePos opens the device and queues seven blocks, but does not start it.
    EXPECT_EQ(recorder->SamplePos(), 0u);
    EXPECT_TRUE(device.isOpen());
    EXPECT_FALSE(device.isStarted());
    EXPECT_EQ(device.queuedBlocks(), 7);
    // On a device opened but never started, Stop leaves it open, unlike after a Start.
    recorder->Stop();
    EXPECT_NE(recorder->Handle(), nullptr);
    EXPECT_TRUE(device.isOpen());
}

TEST_F(RecorderTest, FormatQueries) {
    device.setDeviceCount(3);
    EXPECT_EQ(TRecorder::DeviceCount(), 3);
    EXPECT_TRUE(recorder->FormatSupported(44100, 2, 16));
    EXPECT_EQ(device.lastFormat().samplesPerSec, 44100u);
    // Worked: 44100 × 2 channels × 2 bytes = 176400 per second, with blockAlign 4.
    EXPECT_EQ(device.lastFormat().avgBytesPerSec, 176400u);
    EXPECT_EQ(device.lastFormat().blockAlign, 4);
    EXPECT_TRUE(recorder->QualitySupported());
    // QualitySupported queries with the recorder's own quality, whose default rate is 11025.
    EXPECT_EQ(device.lastFormat().samplesPerSec, 11025u);
    device.failOpenWith(wi::WAVERR_BADFORMAT);
    EXPECT_FALSE(recorder->QualitySupported());
    // The failed query leaves no device open.
    EXPECT_FALSE(device.isOpen());
}

TEST_F(RecorderTest, EmptyBlockIsRefusedAsBadParameter) {
    recorder->SetBufSize(0);
    try {
        recorder->Start();
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, int(wi::MMSYSERR_INVALPARAM));
        // A zero-length block passes the format query and is refused at the opening itself, hence
        // the "waveInOpen: " prefix.
        EXPECT_EQ(e.message().rfind("waveInOpen: ", 0), 0u) << e.message();
    }
    EXPECT_FALSE(device.isOpen());
}

TEST_F(RecorderTest, DestructionWhileCapturingClosesTheDevice) {
    recorder->Start();
    deliver({});
    recorder.reset();
    EXPECT_FALSE(device.isOpen());
    // Pending reports are pumped here with the recorder gone.
    pump();  // pending reports died with the recorder
}

// Fresh samples through the stepped device: every frame once, in order, as
// soon as a report makes it known, valued as SampleValue values it.
TEST_F(RecorderTest, OnFreshHandsEveryFrameOnceAsSoonAsItIsKnown) {
    struct Case {
        int channels, bits;
    } cases[] = {{1, 8}, {2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit");
        recorder->Quality().SetChannels(c.channels);
        recorder->Quality().SetBitsPerSample(c.bits);
        // Five-frame blocks, so block boundaries fall inside the deliveries below.
        recorder->SetBufSize(5);
        std::vector<int> fresh, blocks;
        recorder->OnFresh = [&](TRecorder* sender, const int* values, int count) {
            EXPECT_EQ(sender, recorder.get());
            fresh.insert(fresh.end(), values, values + count);
        };
        recorder->OnSample = [&](TRecorder* r) {
            for (int i = 0; i < r->BlockFrames(); ++i) blocks.push_back(r->SampleValue(i));
            EXPECT_EQ(fresh.size(), blocks.size()) << "the block's rest comes before its listeners";
        };
        recorder->Start();
        pump();
        // OnFresh set before Start makes the opening ask the device for partial reports.
        EXPECT_TRUE(device.partialReports());
        const int frameBytes = c.channels * c.bits / 8;
        int next = 0;
        auto frames = [&](int count) {
            std::vector<std::uint8_t> bytes(std::size_t(count * frameBytes));
            // Every byte gets a different value, so a lost, repeated or reordered frame shows in
            // the comparison.
            for (auto& b : bytes) b = std::uint8_t(next++ * 37 + 11);
            return bytes;
        };
        // {delivery in frames, frames known after it, blocks handed back}
        struct Step {
            int frames;
            std::size_t known, blocksBack;
        } steps[] = {{2, 2, 0}, {1, 3, 0}, {4, 7, 1}, {3, 10, 2}, {12, 22, 4}};
        // Worked: 2 + 1 + 4 = 7 frames known ends block 0 (frames 0–4), one block back. At 10
        // frames two blocks are back. At 22 frames four blocks (20 frames) are back and two frames
        // of the fifth are known.
        for (const Step& step : steps) {
            ASSERT_TRUE(device.deliver(frames(step.frames)));
            pump();
            EXPECT_EQ(fresh.size(), step.known) << "after " << step.frames;
            EXPECT_EQ(blocks.size(), 5 * step.blocksBack);
        }
        // The 23rd frame ends the fifth block short, with 3 frames.
        ASSERT_TRUE(device.completePartialBlock(frames(1)));  // the begun block comes back short
        pump();
        // 4 × 5 + 3 = 23 frames handed back in blocks, the same frames OnFresh had.
        ASSERT_EQ(blocks.size(), 23u);
        EXPECT_EQ(fresh, blocks);
        recorder->Stop();
        // Cleared because both callbacks capture this iteration's vectors by reference.
        recorder->OnSample = nullptr;
        recorder->OnFresh = nullptr;
    }
}

// Without OnFresh nothing is asked of the device; set while open, it starts
// with the next data report's whole block and the partial reports after it.
TEST_F(RecorderTest, OnFreshAsksForPartialReportsOnlyWhileSet) {
    recorder->SetBufSize(4);
    recorder->Start();
    EXPECT_FALSE(device.partialReports());
    // These two bytes arrive before OnFresh is set and reach nobody yet.
    ASSERT_TRUE(device.deliver({1, 2}));
    pump();

    std::vector<int> fresh;
    recorder->OnFresh = [&](TRecorder*, const int* values, int count) {
        fresh.insert(fresh.end(), values, values + count);
    };
    ASSERT_TRUE(device.deliver({3, 4, 5}));  // ends block 0; byte 5 lands unreported
    pump();
    EXPECT_TRUE(device.partialReports());
    ASSERT_TRUE(device.deliver({6}));
    pump();
    // Each 8-bit mono byte b becomes b × 64 − 8192. Bytes 1–4 come as block 0 whole at its data
    // report, and 5 and 6 come through the partial report.
    EXPECT_EQ(fresh, (std::vector<int>{1 * 64 - 8192, 2 * 64 - 8192, 3 * 64 - 8192, 4 * 64 - 8192, 5 * 64 - 8192,
                                       6 * 64 - 8192}));

    recorder->OnFresh = nullptr;
    // With OnFresh cleared, this data report turns partial reports off.
    deliver({});
    EXPECT_FALSE(device.partialReports());
    recorder->Stop();
    recorder->Start();
    // A new opening does not ask for partial reports either.
    EXPECT_FALSE(device.partialReports());
}

// A device closed with reports still pending, then opened again: nothing of
// the old one reaches OnFresh, and the new one's frames follow its aeOpen.
// The new handle often has the old one's value (ASan's quarantine prevents
// that; ASAN_OPTIONS=quarantine_size_mb=0 lets it happen).
TEST_F(RecorderTest, OnFreshStartsOverWithEveryOpening) {
    std::vector<Call> log;
    Probe a("a", log);
    recorder->AddListener(a.listener());
    std::vector<int> fresh;
    recorder->OnFresh = [&](TRecorder* sender, const int* values, int count) {
        fresh.insert(fresh.end(), values, values + count);
        log.push_back({"fresh", sender, aeData});
    };
    recorder->SetBufSize(4);
    recorder->Start();
    ASSERT_TRUE(device.deliver({1, 2}));
    recorder->Stop();  // its partial report is still pending
    recorder->Start();
    ASSERT_TRUE(device.deliver({9}));
    pump();
    // Bytes 1 and 2 belonged to the old opening and are dropped; only 9 arrives.
    EXPECT_EQ(fresh, (std::vector<int>{9 * 64 - 8192}));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back().who, "fresh");
    // The new opening's aeOpen comes right before its first fresh frames.
    EXPECT_EQ(log[log.size() - 2].event, aeOpen);
}

// The threaded path with the tuner's blocks (4069 frames): a file played
// once, unpaced, in 10 ms chunks. OnFresh gets the file frame by frame, the
// part of the last block that never comes back included.
TEST(RecorderFresh, FilePlayedOnceReachesOnFreshWholeAndInOrder) {
    audiotest::app();
    test_support::TempDir dir("quindral-fresh");
    // 22050 frames at 11025 Hz is two seconds: five blocks of 4069 (20345 frames) and 1705 frames
    // left over.
    std::vector<std::int16_t> ramp(22050);  // two seconds: five blocks and a part
    // A ramp from −8000 to 7999 that repeats every 16000 frames.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(int(i % 16000) - 8000);
    test_support::writeMono16Wav(dir / "ramp.wav", 11025, ramp);
    test_support::ScopedEnvironment env({{"QUINDRAL_WAVEIN", (dir / "ramp.wav").string()},
                                         {"QUINDRAL_WAVEIN_PACE", "0"},
                                         {"QUINDRAL_WAVEIN_LOOP", "0"}});
    TRecorder recorder;
    recorder.SetAutoStart(false);
    // 16-bit mono SampleValue returns each int16 unchanged, so fresh can equal the ramp.
    recorder.Quality().SetBitsPerSample(16);  // read back exactly as written
    recorder.SetBufSize(4069);
    std::vector<int> fresh, blocks;
    int calls = 0;
    recorder.OnFresh = [&](TRecorder*, const int* values, int count) {
        fresh.insert(fresh.end(), values, values + count);
        ++calls;
    };
    recorder.OnSample = [&](TRecorder* r) {
        for (int i = 0; i < r->BlockFrames(); ++i) blocks.push_back(r->SampleValue(i));
    };
    recorder.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop ends once every frame has arrived or after 20 seconds.
    while (fresh.size() < ramp.size() && std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pump();  // nothing more may come
    EXPECT_EQ(fresh, std::vector<int>(ramp.begin(), ramp.end()));
    // Only the five whole blocks reach OnSample; the last 1705 frames reach OnFresh alone.
    ASSERT_EQ(blocks.size(), 5u * 4069);
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), fresh.begin()));
    EXPECT_GT(calls, 5) << "in parts, not only at data reports";
    recorder.Stop();
}

// Captures the auto-start message box.
std::vector<std::pair<std::string, std::string>> shown;
// Installed through SetAudioMessageBox, it collects text and caption into shown instead of showing
// a box.
void recordBox(const std::string& text, const std::string& caption) { shown.emplace_back(text, caption); }

TEST(RecorderAutoStart, StartsOnceTheLoopRunsAndReportsFailures) {
    audiotest::app();
    wi::SteppedDevice device;
    // The previous handler is put back at the end of the test.
    const AudioMessageBox previous = SetAudioMessageBox(recordBox);

    {
        TRecorder starts;
        EXPECT_FALSE(device.isStarted());
        pump();
        // Auto-start waits for the event loop: nothing starts in the constructor, but it does at
        // the first pump.
        EXPECT_TRUE(device.isStarted());
    }
    {
        TRecorder off;
        off.SetAutoStart(false);
        pump();
        EXPECT_FALSE(device.isOpen());
    }
    // From here every opening fails, so the auto-start of the next recorder fails.
    device.failOpenWith(wi::MMSYSERR_ALLOCATED);
    {
        TRecorder fails;
        pump();
        ASSERT_EQ(shown.size(), 1u);
        // The failure is shown rather than thrown. The text is the exception class name, a space,
        // then its message.
        EXPECT_EQ(shown[0].first, "EInOutError waveInOpenQuery: " + WaveErrorText(wi::MMSYSERR_ALLOCATED));
        EXPECT_EQ(shown[0].second, "EntradaAudio auto-start");
    }
    SetAudioMessageBox(previous);
}

TEST(WaveErrorText, NamesCodes) {
    // A code it does not know gets this fallback text.
    EXPECT_EQ(WaveErrorText(0xBEEF), "MMERR_???");
    for (unsigned code : {wi::MMSYSERR_BADDEVICEID, wi::MMSYSERR_ALLOCATED, wi::WAVERR_BADFORMAT}) {
        const std::string text = WaveErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, "MMERR_???") << code;
    }
}

TEST(SettingsObjects, ChangeEventsOnlyOnRealChanges) {
    int changes = 0;
    TAudioLineParameters q;
    EXPECT_EQ(q.Channels(), 1);
    EXPECT_EQ(q.Frequency(), 11025);
    EXPECT_EQ(q.BitsPerSample(), 8);
    q.OnChange = [&](TAudioLineParameters* sender) { EXPECT_EQ(sender, &q); ++changes; };
    q.SetFrequency(11025);
    q.SetChannels(1);
    // Setting a value it already has raises no change event.
    EXPECT_EQ(changes, 0);
    TAudioLineParameters other;
    other.SetChannels(2);
    other.SetBitsPerSample(16);
    q.Assign(other);
    // Assign raises one event per field that differs (channels and bits), so 2.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(q.Channels(), 2);
    EXPECT_EQ(q.BitsPerSample(), 16);

    TWaveInDeviceID id;
    EXPECT_EQ(id.id(), -1);
    id.OnChange = [&](TWaveInDeviceID*) { ++changes; };
    id.Setid(-1);
    id.Setid(3);
    // Setid(−1) matches the default and raises nothing; Setid(3) raises one, for a total of 3.
    EXPECT_EQ(changes, 3);
}

}  // namespace
