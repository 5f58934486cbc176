#pragma once
// A wave-input device that a test drives by hand. While one is installed it
// stands in for every device number (the default one included), so the
// program under test is unchanged. Not thread-safe: main thread only; there
// are no threads behind it. Reports are posted to the open's target and
// arrive when the test spins the Qt event loop
// (QCoreApplication::sendPostedEvents / processEvents).
//
// Opens check, in this order: device count (0: MMSYSERR_NODRIVER), device
// number, the code set by failOpenWith, the format (PCM, 8 or 16 bits, 1 or
// 2 channels: else WAVERR_BADFORMAT). One handle at a time: a second real open
// while one is open answers MMSYSERR_ALLOCATED, as a busy device would.
// Installing a second SteppedDevice hides the first until it is destroyed.

#include "platform/wavein/wavein.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::wavein {

namespace detail {
struct SteppedAccess;
}

class SteppedDevice {
public:
    SteppedDevice();   // installs itself
    ~SteppedDevice();  // uninstalls; an open handle must have been closed
    SteppedDevice(const SteppedDevice&) = delete;
    SteppedDevice& operator=(const SteppedDevice&) = delete;

    // Later opens (query and real) fail with `code`; 0 lets them succeed again.
    void failOpenWith(MMRESULT code);
    // Number of devices waveInGetNumDevs reports (default 1). Device numbers
    // -1..count-1 open; others fail with MMSYSERR_BADDEVICEID, and every open
    // fails with MMSYSERR_NODRIVER while the count is 0.
    void setDeviceCount(unsigned count);

    // Fills the oldest queued block, on from what deliver left in it, with
    // `bytes` (repeated or cut to the room left; an empty vector fills it
    // with silence, byte 128), marks it done and posts its data report. False
    // when the device is not open, not started, or has no queued block.
    bool completeBlock(const std::vector<std::uint8_t>& bytes);
    // As completeBlock, but adds only `bytes.size()` bytes (cut to the room
    // left) before handing the block back.
    bool completePartialBlock(const std::vector<std::uint8_t>& bytes);
    // Delivers `bytes` as a capturing device does: into the queued blocks in
    // order, on from the front block's fill, finishing (with its data
    // report) every block it fills and leaving the last one partly filled;
    // bytes that find no block are lost. Partial reports follow when asked
    // for. False when the device is not open or not started.
    bool deliver(const std::vector<std::uint8_t>& bytes);

    // The open device fails as one unplugged while capturing: it posts its
    // failure report (MM_WIM_ERROR with `code`) and fills no more blocks.
    // False when no device is open.
    bool failCapture(MMRESULT code);

    // waveInSetDeliveryPeriod answers MMSYSERR_NOTSUPPORTED, as ALSA does,
    // unless told otherwise here; then it answers 0 and the periods asked
    // for are kept, in order, across openings.
    void setDeliveryPeriodSupported(bool supported);
    const std::vector<unsigned>& deliveryPeriods() const;

    // What the recorder did with the device.
    bool isOpen() const;
    bool isStarted() const;
    bool partialReports() const;  // waveInSetPartialReports is on
    int queuedBlocks() const;
    int openCount() const;               // successful real opens so far
    const WaveFormat& lastFormat() const;  // format of the last open or query
    // Data pointers of the queued blocks, oldest first.
    std::vector<const char*> queuedData() const;

private:
    friend struct detail::SteppedAccess;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::wavein
