/*
 * Implements the wave-input device a test drives by hand. SteppedDevice keeps its settings and its
 * single open handle in a State, and links itself into a chain through the file-level pointer so
 * that the newest instance answers the wave-input calls. detail::SteppedAccess is how wavein.cpp
 * counts devices, opens a SteppedHandle and forwards delivery-period requests. When a handle is
 * destroyed it reports back through SteppedAccess, which clears State::open. The test's calls
 * (completeBlock, deliver, failCapture) go to the open SteppedHandle, which fills queued blocks
 * while holding the Device mutex.
 */
#include "platform/wavein/stepped_device.h"

#include "platform/wavein/backends.h"
#include "platform/wavein/device.h"

#include <algorithm>

namespace platform::wavein {
namespace {

// The handle of a stepped open: no worker, the test produces the bytes.
class SteppedHandle : public Device {
public:
    SteppedHandle(SteppedDevice* owner, NoticeWindow* target, const WaveFormat& format)
        : Device(target, format), owner_(owner) {}
    // Detaching in the handle's own destructor means State::open ends up null whether the handle
    // is freed by waveInClose or by ~SteppedDevice.
    ~SteppedHandle() override { detail::SteppedAccess::closed(*owner_, this); }

    MMRESULT setDeliveryPeriod(unsigned milliseconds) override {
        // The owner's State decides whether the request is kept or refused, so every open of one
        // SteppedDevice shares the same support setting and the same list of periods.
        return detail::SteppedAccess::deliveryPeriod(*owner_, milliseconds);
    }

    // Fills the front block on from what it holds with `bytes` (repeated to
    // its length when `whole`, else only bytes.size() of them, cut to the
    // room left) and finishes it.
    bool complete(const std::vector<std::uint8_t>& bytes, bool whole) {
        std::lock_guard lock(mutex_);
        // Touches no block when capture has not started, failCapture has run, or nothing is
        // queued.
        if (!started_ || failed_ || queue_.empty()) return false;
        WaveHeader* header = queue_.front();
        // Example: with bufferLength 1000 and 400 bytes already delivered, room is 600; a whole
        // fill writes 600 bytes, and a partial fill of 250 bytes writes 250.
        const std::size_t room = header->bufferLength - frontFill_;
        const std::size_t count = whole ? room : std::min(bytes.size(), room);
        // Starts as silence; an empty vector skips the loop and leaves only 128s, otherwise bytes
        // repeat cyclically, e.g. {1,2} over 5 bytes gives 1,2,1,2,1.
        std::vector<std::uint8_t> fill(count, 128);
        if (!bytes.empty())
            for (std::size_t i = 0; i < count; ++i) fill[i] = bytes[i % bytes.size()];
        deliverLocked(fill.data(), fill.size());
        // A partial fill must hand the block back itself; the check stops it from finishing some
        // other block if the delivery already moved the queue on.
        if (!whole && !queue_.empty() && queue_.front() == header) finishFrontLocked();
        // The max guards against dividing by zero when the frame size is 0; for 16-bit stereo, 600
        // bytes count as 150 frames.
        countFrames(count / std::max<std::size_t>(1, frameBytes()));
        return true;
    }

    // As a capturing device delivers: on from the front block's fill,
    // across blocks; what finds no block is lost.
    bool deliver(const std::vector<std::uint8_t>& bytes) {
        std::lock_guard lock(mutex_);
        if (!started_ || failed_) return false;
        deliverLocked(bytes.data(), bytes.size());
        // Counts every byte given, including bytes that found no block, so the position includes
        // lost frames.
        countFrames(bytes.size() / std::max<std::size_t>(1, frameBytes()));
        return true;
    }

    bool partialReports() const {
        std::lock_guard lock(mutex_);
        return partialReports_;
    }

    void fail(MMRESULT code) {
        {
            std::lock_guard lock(mutex_);
            // Once this is set, complete and deliver refuse; the report is posted only after the
            // lock is released.
            failed_ = true;
        }
        postFailure(code);
    }

    bool started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int queued() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(queue_.size());
    }
    std::vector<const char*> queuedData() const {
        std::lock_guard lock(mutex_);
        std::vector<const char*> out;
        for (const WaveHeader* h : queue_) out.push_back(h->data);
        return out;
    }

private:
    SteppedDevice* owner_;
    bool failed_ = false;  // guarded by mutex_
};

// Top of the chain of installed devices; each device's State::previous holds the one it hid.
SteppedDevice* installed = nullptr;

}  // namespace

struct SteppedDevice::State {
    SteppedDevice* previous = nullptr;
    MMRESULT failCode = MMSYSERR_NOERROR;
    // One device by default; open answers MMSYSERR_NODRIVER for 0.
    unsigned count = 1;
    // Set only by open and nulled by closed() when that handle is destroyed, so at most one handle
    // exists at a time.
    SteppedHandle* open = nullptr;
    // Counts only successful real opens; queries and refused opens leave it unchanged.
    int openCount = 0;
    WaveFormat lastFormat;
    bool deliveryPeriodSupported = false;
    // Kept in State rather than in the handle, so the list survives across openings.
    std::vector<unsigned> deliveryPeriods;
};

SteppedDevice::SteppedDevice() : state_(std::make_unique<State>()) {
    state_->previous = installed;
    installed = this;
}

SteppedDevice::~SteppedDevice() {
    // A handle left open is freed here so that it cannot outlive its device;
    // later calls with it answer MMSYSERR_INVALHANDLE.
    if (state_->open) {
        // The handle is unregistered before the delete, so the pointer is no longer live once its
        // memory is gone.
        unregisterHandle(state_->open);
        delete state_->open;  // clears state_->open
    }
    // Restores the device this one hid, or nullptr if it was the only one.
    installed = state_->previous;
}

void SteppedDevice::failOpenWith(MMRESULT code) { state_->failCode = code; }
void SteppedDevice::setDeviceCount(unsigned count) { state_->count = count; }

bool SteppedDevice::completeBlock(const std::vector<std::uint8_t>& bytes) {
    // These forwarders answer false when no handle is open, instead of dereferencing null.
    return state_->open && state_->open->complete(bytes, true);
}

bool SteppedDevice::completePartialBlock(const std::vector<std::uint8_t>& bytes) {
    return state_->open && state_->open->complete(bytes, false);
}

bool SteppedDevice::deliver(const std::vector<std::uint8_t>& bytes) {
    return state_->open && state_->open->deliver(bytes);
}

bool SteppedDevice::failCapture(MMRESULT code) {
    if (!state_->open) return false;
    state_->open->fail(code);
    return true;
}

void SteppedDevice::setDeliveryPeriodSupported(bool supported) { state_->deliveryPeriodSupported = supported; }
const std::vector<unsigned>& SteppedDevice::deliveryPeriods() const { return state_->deliveryPeriods; }

bool SteppedDevice::isOpen() const { return state_->open != nullptr; }
bool SteppedDevice::isStarted() const { return state_->open && state_->open->started(); }
bool SteppedDevice::partialReports() const { return state_->open && state_->open->partialReports(); }
int SteppedDevice::queuedBlocks() const { return state_->open ? state_->open->queued() : 0; }
int SteppedDevice::openCount() const { return state_->openCount; }
const WaveFormat& SteppedDevice::lastFormat() const { return state_->lastFormat; }

std::vector<const char*> SteppedDevice::queuedData() const {
    return state_->open ? state_->open->queuedData() : std::vector<const char*>{};
}

namespace detail {

SteppedDevice* installedSteppedDevice() { return installed; }

unsigned SteppedAccess::count(const SteppedDevice& d) { return d.state_->count; }

MMRESULT SteppedAccess::open(SteppedDevice& d, Device** handle, int deviceId, const WaveFormat& format,
                             NoticeWindow* target, bool query) {
    auto& s = *d.state_;
    // Recorded before any check, so a refused open or a query still leaves its format for
    // lastFormat().
    s.lastFormat = format;
    if (s.count == 0) return MMSYSERR_NODRIVER;
    // -1 is the default device; with a count of 2, the ids -1, 0 and 1 pass.
    if (deviceId < -1 || deviceId >= static_cast<int>(s.count)) return MMSYSERR_BADDEVICEID;
    if (s.failCode != MMSYSERR_NOERROR) return s.failCode;
    if (!isSupportedPcm(format)) return WAVERR_BADFORMAT;
    // A query returns before the busy check, so format queries succeed while a handle is open.
    if (query) return MMSYSERR_NOERROR;
    if (s.open) return MMSYSERR_ALLOCATED;  // one capture at a time
    auto* opened = new SteppedHandle(&d, target, format);
    s.open = opened;
    ++s.openCount;
    *handle = opened;
    return MMSYSERR_NOERROR;
}

MMRESULT SteppedAccess::deliveryPeriod(SteppedDevice& d, unsigned milliseconds) {
    if (!d.state_->deliveryPeriodSupported) return MMSYSERR_NOTSUPPORTED;
    d.state_->deliveryPeriods.push_back(milliseconds);
    return MMSYSERR_NOERROR;
}

void SteppedAccess::closed(SteppedDevice& d, const Device* handle) {
    // Clears State::open only when it is this handle.
    if (d.state_->open == handle) d.state_->open = nullptr;
}

}  // namespace detail
}  // namespace platform::wavein
