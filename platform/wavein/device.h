#pragma once
// What every open wave-input device shares: the queue of caller blocks, their
// flags, started/stopped, the position, and the reports to the target.
// A backend produces bytes and hands them to deliver(); the blocks are
// written only while `mutex_` is held, so a worker thread and the main
// thread's stop/reset never touch the same block at once.

#include "platform/wavein/wavein.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace platform::wavein {

struct Device {
public:
    Device(NoticeWindow* target, const WaveFormat& format);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Main-thread calls behind the interface functions.
    MMRESULT addBuffer(WaveHeader* header);
    MMRESULT start();
    MMRESULT stop();
    MMRESULT reset();
    bool hasQueuedBlocks() const;
    MMRESULT setPartialReports(bool on);
    std::uint32_t position() const { return static_cast<std::uint32_t>(frames_.load()); }

    // Ends the backend's worker; called once before the device is freed. No
    // report is posted after it.
    virtual void shutdown() {}
    // Frees the device after shutdown. A backend whose worker is held inside
    // the device (a hung sound server) may leave that to the worker.
    virtual void release() { delete this; }
    // Behind waveInNotifySourceEnd: only a source that plays once can end.
    virtual MMRESULT notifySourceEnd(NoticeWindow*) { return MMSYSERR_NOTSUPPORTED; }
    // Behind waveInSetDeliveryPeriod: only a device that can change its
    // delivery period while it runs.
    virtual MMRESULT setDeliveryPeriod(unsigned) { return MMSYSERR_NOTSUPPORTED; }

    void postOpen();
    void postClose();
    // Any thread: reports a failure during capture (MM_WIM_ERROR), once.
    void postFailure(MMRESULT code);

    const WaveFormat& format() const { return format_; }
    std::size_t frameBytes() const { return frameBytes_; }

protected:
    // Wakes the backend after a change of state or queue (mutex_ not held).
    virtual void wake() {}

    // With mutex_ held: writes `bytes` into the queued blocks in order,
    // finishing (flags, report) every block it fills, then, when partial
    // reports are on, reports the front block's fill if it is partly filled.
    // Answers how many bytes went into blocks; the rest found no block.
    std::size_t deliverLocked(const std::uint8_t* bytes, std::size_t count);
    // With mutex_ held: hands back the oldest block with what it holds.
    void finishFrontLocked();
    void countFrames(std::uint64_t frames) { frames_ += frames; }

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // queue or state changed (for backends that wait on it)
    std::deque<WaveHeader*> queue_;
    std::uint32_t frontFill_ = 0;      // bytes already in queue_.front()
    bool started_ = false;
    bool partialReports_ = false;      // MM_WIM_PARTIAL after each delivery
    std::uint64_t startCount_ = 0;     // incremented by every start()

private:
    void notifyChange();

    NoticeWindow* target_;
    WaveFormat format_;
    std::size_t frameBytes_;
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<bool> failureReported_{false};
};

// Format checks shared by the backends: PCM, 8 or 16 bits, 1 or 2 channels,
// a rate in 1..384000 and a block alignment matching channels and bits.
bool isSupportedPcm(const WaveFormat& format);

// Live handles, so that a stale or foreign handle answers MMSYSERR_INVALHANDLE.
void registerHandle(Device* device);
void unregisterHandle(Device* device);
bool isLiveHandle(const Device* device);

}  // namespace platform::wavein
