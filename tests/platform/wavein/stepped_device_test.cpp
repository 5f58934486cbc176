// The interface's bookkeeping (flags, queue order, reports, result codes),
// seen through the stepped device that has no thread of its own.

#include "platform/wavein/stepped_device.h"

#include "tests/platform/wavein/wavein_fixture.h"

#include <cstring>
#include <string>

namespace platform::wavein::test {
namespace {

// Each test gets a fresh SteppedDevice and report sink. The device has no thread of its own, so
// blocks fill and reports post only when a test calls the device's step methods or pumps the
// reports.
class Stepped : public ::testing::Test {
protected:
    void SetUp() override { app(); }

    // Opens the mapper with a window-style target, so reports wait until reports.pump(). It uses
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void; a failed open hands back nullptr and the test carries on.
    HWAVEIN open(const WaveFormat& f = pcm(11025, 1, 8)) {
        HWAVEIN h = nullptr;
        EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, reports.target(), CALLBACK_WINDOW), MMSYSERR_NOERROR);
        return h;
    }

    // While this device exists, waveIn calls are served by it. A SteppedDevice constructed later
    // takes over until it is destroyed, as HandleLeftOpenDiesWithTheDevice shows.
    SteppedDevice device;
    Reports reports;
};

TEST_F(Stepped, BlocksFillInQueueOrderWithFlagsAndReports) {
    HWAVEIN h = open();
    // Three blocks of four bytes each; in the mono 8-bit format one byte is one frame.
    Blocks blocks(3, 4);
    blocks.queueAll(h);
    for (auto& b : blocks.headers) EXPECT_EQ(b.flags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(device.queuedData(), (std::vector<const char*>{blocks.headers[0].data, blocks.headers[1].data,
                                                             blocks.headers[2].data}));

    EXPECT_FALSE(device.completeBlock({1})) << "not started";
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // The pattern repeats to fill the front block: {1,2,3} gives 1,2,3,1.
    EXPECT_TRUE(device.completeBlock({1, 2, 3}));       // repeated to the length
    EXPECT_TRUE(device.completeBlock({9, 8, 7, 6, 5}));  // cut to the length
    // Writes one byte into block 2 and hands it back early with bytesRecorded 1.
    EXPECT_TRUE(device.completePartialBlock({4}));

    EXPECT_EQ(blocks.bytesOf(blocks.headers[0]), (std::vector<std::uint8_t>{1, 2, 3, 1}));
    EXPECT_EQ(blocks.bytesOf(blocks.headers[1]), (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(blocks.headers[2].bytesRecorded, 1u);
    for (auto& b : blocks.headers) EXPECT_EQ(b.flags, WHDR_PREPARED | WHDR_DONE);
    // All three blocks were handed back, so nothing is left to fill.
    EXPECT_FALSE(device.completeBlock({})) << "no block queued";

    EXPECT_TRUE(reports.received.empty()) << "reports wait for the event loop";
    reports.pump();
    // One OPEN plus one DATA per handed-back block; the DATA reports carry their headers in queue
    // order.
    ASSERT_EQ(reports.received.size(), 4u);
    EXPECT_EQ(reports.received[0].message, MM_WIM_OPEN);
    EXPECT_EQ(reports.dataHeaders(),
              (std::vector<WaveHeader*>{&blocks.headers[0], &blocks.headers[1], &blocks.headers[2]}));
    for (const auto& r : reports.received) EXPECT_EQ(r.handle, reinterpret_cast<std::uintptr_t>(h));

    std::uint32_t frames = 0;
    EXPECT_EQ(waveInGetPosition(h, &frames), MMSYSERR_NOERROR);
    // Counts every recorded frame, including the partly filled block: 4 + 4 + 1 = 9.
    EXPECT_EQ(frames, 9u);

    // Re-queueing clears DONE and what was recorded.
    EXPECT_EQ(waveInUnprepareHeader(h, &blocks.headers[0]), MMSYSERR_NOERROR);
    // Unprepare drops PREPARED but leaves DONE; only prepare resets the flags to PREPARED alone.
    EXPECT_EQ(blocks.headers[0].flags, WHDR_DONE);
    EXPECT_EQ(waveInAddBuffer(h, &blocks.headers[0]), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInPrepareHeader(h, &blocks.headers[0]), MMSYSERR_NOERROR);
    EXPECT_EQ(blocks.headers[0].flags, WHDR_PREPARED);
    EXPECT_EQ(waveInAddBuffer(h, &blocks.headers[0]), MMSYSERR_NOERROR);
    // Queueing clears the 4 bytes recorded by the earlier fill.
    EXPECT_EQ(blocks.headers[0].bytesRecorded, 0u);
    EXPECT_EQ(waveInAddBuffer(h, &blocks.headers[0]), WAVERR_STILLPLAYING) << "queued twice";
    EXPECT_EQ(waveInUnprepareHeader(h, &blocks.headers[0]), WAVERR_STILLPLAYING);
    EXPECT_TRUE(device.completeBlock({}));
    // With an empty pattern the block is filled with 128, the midpoint of unsigned 8-bit PCM.
    EXPECT_EQ(blocks.bytesOf(blocks.headers[0]), (std::vector<std::uint8_t>(4, 128))) << "silence";

    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(Stepped, ResetReturnsEveryQueuedBlockAndCloseNeedsIt) {
    HWAVEIN h = open();
    Blocks blocks(3, 4);
    blocks.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // Fills block 0 with 5s; blocks 1 and 2 stay queued, which is why close refuses below.
    ASSERT_TRUE(device.completeBlock({5}));

    EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
    EXPECT_TRUE(device.isOpen());
    // Reset stops capture and hands back blocks 1 and 2 as done with nothing recorded, so the DATA
    // reports still follow queue order.
    EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_FALSE(device.isStarted());
    EXPECT_EQ(device.queuedBlocks(), 0);
    for (auto& b : blocks.headers) EXPECT_EQ(b.flags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(blocks.headers[1].bytesRecorded, 0u);

    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    EXPECT_FALSE(device.isOpen());
    reports.pump();
    std::vector<unsigned> messages;
    for (const auto& r : reports.received) messages.push_back(r.message);
    // CLOSE is posted after the three DATA reports, never before them.
    EXPECT_EQ(messages, (std::vector<unsigned>{MM_WIM_OPEN, MM_WIM_DATA, MM_WIM_DATA, MM_WIM_DATA, MM_WIM_CLOSE}));
    EXPECT_EQ(reports.dataHeaders(),
              (std::vector<WaveHeader*>{&blocks.headers[0], &blocks.headers[1], &blocks.headers[2]}));

    // The closed handle is refused everywhere instead of being used.
    std::uint32_t frames = 0;
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInAddBuffer(h, &blocks.headers[0]), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInGetPosition(h, &frames), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
}

// Partial reports: off until asked for, then one after every delivery that
// leaves the front block begun, with what it holds, in order with the data
// reports of the blocks the same delivery filled.
TEST_F(Stepped, PartialReportsFollowTheFrontBlockOnlyWhenAskedFor) {
    HWAVEIN h = open();
    Blocks blocks(3, 6);
    blocks.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_FALSE(device.partialReports()) << "off after open";
    // Before partial reports are switched on, a delivery that begins block 0 posts nothing. The
    // later PARTIAL 3 counts these two bytes too, since it gives the whole count the front block
    // holds.
    ASSERT_TRUE(device.deliver({1, 2}));
    ASSERT_EQ(waveInSetPartialReports(h, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(device.deliver({3}));
    // Block 0 takes 4,5,6 and is reported, then 7,8 begin block 1: DATA for block 0 comes before
    // PARTIAL 2.
    ASSERT_TRUE(device.deliver({4, 5, 6, 7, 8}));    // fills block 0, begins block 1
    ASSERT_TRUE(device.deliver({9, 10, 11, 12}));    // fills block 1 exactly: nothing begun
    // This posts PARTIAL 1 ahead of the DATA for block 2.
    ASSERT_TRUE(device.completePartialBlock({13}));  // begins block 2 and hands it back
    reports.pump();
    EXPECT_EQ(blocks.bytesOf(blocks.headers[0]), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(blocks.bytesOf(blocks.headers[1]), (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(blocks.bytesOf(blocks.headers[2]), (std::vector<std::uint8_t>{13}));

    // Off again: a block queued anew fills silently; completing it writes on
    // from what the delivery left.
    ASSERT_EQ(waveInSetPartialReports(h, false), MMSYSERR_NOERROR);
    // Every block has been handed back, so block 0 is the only one queued and becomes the front.
    ASSERT_EQ(waveInAddBuffer(h, &blocks.headers[0]), MMSYSERR_NOERROR);
    ASSERT_TRUE(device.deliver({14}));
    ASSERT_TRUE(device.completeBlock({15}));
    reports.pump();
    // 14 comes from the delivery, then completeBlock's pattern 15 repeats over the remaining five
    // bytes.
    EXPECT_EQ(blocks.bytesOf(blocks.headers[0]), (std::vector<std::uint8_t>{14, 15, 15, 15, 15, 15}));

    // DATA reports carry the header's address, while PARTIAL reports carry the byte count the
    // front block holds.
    auto data = [&](int k) { return reinterpret_cast<std::intptr_t>(&blocks.headers[k]); };
    std::vector<std::pair<unsigned, std::intptr_t>> seen;
    for (const auto& r : reports.received) seen.emplace_back(r.message, r.param);
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned, std::intptr_t>>{{MM_WIM_OPEN, 0},
                                                                     {MM_WIM_PARTIAL, 3},
                                                                     {MM_WIM_DATA, data(0)},
                                                                     {MM_WIM_PARTIAL, 2},
                                                                     {MM_WIM_DATA, data(1)},
                                                                     {MM_WIM_PARTIAL, 1},
                                                                     {MM_WIM_DATA, data(2)},
                                                                     {MM_WIM_DATA, data(0)}}));
    for (const auto& r : reports.received) EXPECT_EQ(r.handle, reinterpret_cast<std::uintptr_t>(h));
    std::uint32_t frames = 0;
    EXPECT_EQ(waveInGetPosition(h, &frames), MMSYSERR_NOERROR);
    // Adds up all four handed-back fills: 6 + 6 + 1 + 6 = 19 frames.
    EXPECT_EQ(frames, 19u);

    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInSetPartialReports(h, true), MMSYSERR_INVALHANDLE);
    // A null handle is refused like a closed one.
    EXPECT_EQ(waveInSetPartialReports(nullptr, true), MMSYSERR_INVALHANDLE);
}

TEST_F(Stepped, StopHandsBackTheBlockBegunAndStartResumes) {
    HWAVEIN h = open();
    Blocks blocks(2, 4);
    blocks.queueAll(h);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    // Stop hands back only a block already begun. Here none was, so both stay queued and nothing
    // fills until the next start.
    EXPECT_EQ(device.queuedBlocks(), 2) << "empty blocks stay queued";
    EXPECT_FALSE(device.completeBlock({1}));
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(device.completeBlock({1}));
    EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    // Stopping and restarting reuse the same open.
    EXPECT_EQ(device.openCount(), 1);
}

TEST_F(Stepped, OpenFailuresAndQueries) {
    WaveFormat good = pcm(11025, 1, 8);
    HWAVEIN h = nullptr;
    // A format query needs neither a handle nor a target, and it opens nothing.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &good, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(device.openCount(), 0) << "a query opens nothing";
    // CALLBACK_WINDOW with a null target is refused.
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &good, nullptr, CALLBACK_WINDOW), MMSYSERR_INVALPARAM) << "no target";

    WaveFormat stereo16 = pcm(44100, 2, 16);
    EXPECT_EQ(waveInOpen(nullptr, 0, &stereo16, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    // A query on device 0 still reaches the device, which records the format it was asked about.
    EXPECT_EQ(device.lastFormat().samplesPerSec, 44100u);

    struct Case {
        const char* what;
        WaveFormat format;
    };
    WaveFormat float32 = pcm(11025, 1, 32), six = pcm(11025, 6, 16), misaligned = pcm(11025, 2, 8),
               notPcm = pcm(11025, 1, 8), noRate = pcm(0, 1, 8);
    // Two 8-bit channels need 2 bytes per frame, so a blockAlign of 1 does not match.
    misaligned.blockAlign = 1;
    notPcm.formatTag = 3;
    for (const Case& c : {Case{"32 bits", float32}, Case{"6 channels", six}, Case{"block align", misaligned},
                          Case{"not PCM", notPcm}, Case{"rate 0", noRate}})
        EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &c.format, nullptr, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT)
            << c.what;

    // With the default count of one device, id 1 is past the end and -2 is refused too.
    EXPECT_EQ(waveInOpen(nullptr, 1, &good, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(nullptr, -2, &good, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    device.setDeviceCount(3);
    EXPECT_EQ(waveInGetNumDevs(), 3u);
    EXPECT_EQ(waveInOpen(nullptr, 2, &good, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    device.setDeviceCount(0);
    // With no devices, even the mapper has nothing to open.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &good, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NODRIVER);
    // Restores the count so the opens below find a device.
    device.setDeviceCount(1);

    device.failOpenWith(MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &good, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_ALLOCATED);
    // The forced failure applies to queries and real opens alike, and it leaves the device closed.
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &good, reports.target(), CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
    EXPECT_FALSE(device.isOpen());
    device.failOpenWith(MMSYSERR_NOERROR);

    h = open();
    HWAVEIN second = nullptr;
    // The device takes one open at a time.
    EXPECT_EQ(waveInOpen(&second, WAVE_MAPPER, &good, reports.target(), CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    reports.pump();
    // Neither the forced failure nor the refused second open posted an OPEN report.
    EXPECT_EQ(reports.count(MM_WIM_OPEN), 1) << "failed opens post nothing";
}

TEST_F(Stepped, HandleLeftOpenDiesWithTheDevice) {
    HWAVEIN h = nullptr;
    {
        SteppedDevice inner;  // hides `device` while it lives
        h = open();
        EXPECT_TRUE(inner.isOpen());
        EXPECT_FALSE(device.isOpen());
    }
    // The handle was bound to the inner device, so it dies with it rather than passing to
    // `device`.
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
    // Once the inner device is gone, the fixture's device answers again with its default count.
    EXPECT_EQ(waveInGetNumDevs(), 1u);
}

TEST(WaveErrorText, KnownCodesHaveTextsUnknownOnesAnswerBadErrNum) {
    char buffer[260];
    for (MMRESULT code : {MMSYSERR_NOERROR, MMSYSERR_ERROR, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED,
                          MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM, MMSYSERR_INVALFLAG,
                          MMSYSERR_INVALPARAM, WAVERR_BADFORMAT, WAVERR_STILLPLAYING, WAVERR_UNPREPARED}) {
        // Prefilled with 'x', so a text that was never written or never terminated would show up
        // in strlen.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(waveOutGetErrorText(code, buffer, sizeof buffer), MMSYSERR_NOERROR) << code;
        EXPECT_GT(std::strlen(buffer), 5u) << code;
    }
    std::memset(buffer, 'x', sizeof buffer);
    // Both unknown codes fail. The buffer is checked only after the second call, which leaves it
    // empty.
    EXPECT_EQ(waveOutGetErrorText(3, buffer, sizeof buffer), MMSYSERR_BADERRNUM);
    EXPECT_EQ(waveOutGetErrorText(999, buffer, sizeof buffer), MMSYSERR_BADERRNUM);
    EXPECT_STREQ(buffer, "");

    char tiny[8];
    EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, tiny, sizeof tiny), MMSYSERR_NOERROR);
    // The text is cut to fit the buffer, seven characters plus NUL, and the call still succeeds.
    EXPECT_EQ(std::strlen(tiny), 7u) << "cut to the buffer, NUL-terminated";
}

}  // namespace
}  // namespace platform::wavein::test
