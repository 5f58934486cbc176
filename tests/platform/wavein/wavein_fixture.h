#pragma once
// What the wave-input tests share: the Qt application the reports need, a
// recording report target, formats, and blocks owned by the test.

#include "platform/core/notice_window.h"
#include "platform/wavein/wavein.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace platform::wavein::test {


struct Report {
    unsigned message;
    std::uintptr_t handle;
    WaveHeader* header;  // data reports only
    std::intptr_t param;  // lParam as posted
};

// A report target that records what arrives, in order.
class Reports {
public:
    Reports()
        : window_([this](unsigned m, std::uintptr_t w, std::intptr_t l) {
              received.push_back({m, w, reinterpret_cast<WaveHeader*>(l), l});
              if (onReport) onReport(received.back());
          }) {}

    // Called as each report arrives, after it is recorded.
    std::function<void(const Report&)> onReport;

    platform::NoticeWindow* target() { return &window_; }

    // Delivers what is pending now.
    void pump() { QCoreApplication::sendPostedEvents(); }

    // Spins the event loop until `done` holds or `timeout` passes.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            pump();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::vector<WaveHeader*> dataHeaders() const {
        std::vector<WaveHeader*> out;
        for (const auto& r : received)
            if (r.message == MM_WIM_DATA) out.push_back(r.header);
        return out;
    }
    int count(unsigned message) const {
        int n = 0;
        for (const auto& r : received) n += r.message == message;
        return n;
    }

    std::vector<Report> received;

private:
    platform::NoticeWindow window_;
};

inline WaveFormat pcm(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// `count` blocks of `bytes` each, in memory of their own.
class Blocks {
public:
    Blocks(int count, std::uint32_t bytes) : memory_(static_cast<std::size_t>(count) * bytes, 0xEE), headers(count) {
        for (int k = 0; k < count; ++k) {
            headers[k].data = memory_.data() + static_cast<std::size_t>(k) * bytes;
            headers[k].bufferLength = bytes;
        }
    }
    // Prepares and queues every block; all must succeed.
    void queueAll(HWAVEIN h) {
        for (auto& header : headers) {
            ASSERT_EQ(waveInPrepareHeader(h, &header), MMSYSERR_NOERROR);
            ASSERT_EQ(waveInAddBuffer(h, &header), MMSYSERR_NOERROR);
        }
    }
    std::vector<std::uint8_t> bytesOf(const WaveHeader& h) const {
        return {reinterpret_cast<const std::uint8_t*>(h.data),
                reinterpret_cast<const std::uint8_t*>(h.data) + h.bytesRecorded};
    }

private:
    std::vector<char> memory_;

public:
    std::vector<WaveHeader> headers;
};

// Reads the front block early, as a caller of partial reports does: takes
// the bytes each partial report names, checks that they are unchanged when
// the block's data report comes, and queues the block again.
class FrontBlockReader {
public:
    FrontBlockReader(HWAVEIN h, Blocks& blocks) : h_(h) {
        for (auto& b : blocks.headers) queued_.push_back(&b);
    }

    // Handles, in order, the reports it has not seen yet.
    void follow(const std::vector<Report>& received) {
        for (; handled_ < received.size(); ++handled_) {
            const Report& r = received[handled_];
            if (r.message == MM_WIM_PARTIAL) {
                ASSERT_FALSE(queued_.empty());
                const auto n = static_cast<std::size_t>(r.param);
                EXPECT_GT(n, shown.size()) << "counts grow within a block";
                EXPECT_LT(n, queued_.front()->bufferLength) << "a full block comes as data";
                const auto* p = reinterpret_cast<const std::uint8_t*>(queued_.front()->data);
                if (n > shown.size()) shown.insert(shown.end(), p + shown.size(), p + n);
                ++partials;
                ++partialsOfBlock_;
            } else if (r.message == MM_WIM_DATA) {
                ASSERT_FALSE(queued_.empty());
                ASSERT_EQ(r.header, queued_.front()) << "blocks come back in queue order";
                const auto* p = reinterpret_cast<const std::uint8_t*>(r.header->data);
                ASSERT_LE(shown.size(), r.header->bytesRecorded);
                EXPECT_TRUE(std::equal(shown.begin(), shown.end(), p)) << "bytes shown early changed later";
                stream.insert(stream.end(), p, p + r.header->bytesRecorded);
                lastBlockPartials = partialsOfBlock_;
                partialsOfBlock_ = 0;
                shown.clear();
                ++blocksBack;
                queued_.pop_front();
                EXPECT_EQ(waveInAddBuffer(h_, r.header), MMSYSERR_NOERROR);
                queued_.push_back(r.header);
            }
        }
    }

    std::vector<std::uint8_t> stream;  // the blocks handed back, in order
    std::vector<std::uint8_t> shown;   // the front block as far as reported
    int partials = 0;
    int blocksBack = 0;
    int lastBlockPartials = 0;  // partial reports of the last block handed back

private:
    HWAVEIN h_;
    std::deque<WaveHeader*> queued_;
    std::size_t handled_ = 0;
    int partialsOfBlock_ = 0;
};

// The one application object of a test process.
inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_platform_wavein";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

}  // namespace platform::wavein::test
