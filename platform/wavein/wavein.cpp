/*
 * Front end of the wave-input calls. At open it picks a backend; for every later call it checks
 * the handle against the registry of live devices and then forwards to the Device's own method. An
 * installed stepped device takes every open. Otherwise device -1 tries the file device when
 * fileOptions gives one, then the sound-server stream, where nullopt means ALSA is tried; any
 * other number goes straight to ALSA. A handle is registered after a successful real open and
 * unregistered in waveInClose, so calls on a closed handle answer MMSYSERR_INVALHANDLE.
 */
#include "platform/wavein/wavein.h"

#include "platform/wavein/backends.h"
#include "platform/wavein/device.h"
#include "platform/wavein/stepped_device.h"

#include <cstring>
#include <optional>

namespace platform::wavein {
namespace {

// Unknown codes give nullptr, which waveOutGetErrorText turns into MMSYSERR_BADERRNUM.
const char* errorText(MMRESULT code) {
    switch (code) {
    case MMSYSERR_NOERROR: return "The command completed without error.";
    case MMSYSERR_ERROR: return "Unspecified error in the sound input device.";
    case MMSYSERR_BADDEVICEID: return "There is no sound input device with this number.";
    case MMSYSERR_ALLOCATED: return "The sound input device is already in use.";
    case MMSYSERR_INVALHANDLE: return "The sound device handle is not valid.";
    case MMSYSERR_NODRIVER: return "No sound input device is installed.";
    case MMSYSERR_NOMEM: return "Not enough memory for the sound input device.";
    case MMSYSERR_NOTSUPPORTED: return "The sound input device does not support this function.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was given to the sound input device.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was given to the sound input device.";
    case WAVERR_BADFORMAT: return "The sound input device does not support this sound format.";
    case WAVERR_STILLPLAYING: return "Blocks are still queued with the sound input device.";
    case WAVERR_UNPREPARED: return "The sound block has not been prepared.";
    default: return nullptr;
    }
}

// Maps a handle not in the registry (never opened, or closed) to nullptr, so no caller
// dereferences it.
Device* live(HWAVEIN h) { return isLiveHandle(h) ? h : nullptr; }

}  // namespace

unsigned waveInGetNumDevs() {
    // While a stepped device is installed, its own count replaces ALSA's listing.
    if (auto* stepped = detail::installedSteppedDevice()) return detail::SteppedAccess::count(*stepped);
    return detail::alsaDeviceCount();
}

MMRESULT waveInOpen(HWAVEIN* handle, int deviceId, const WaveFormat* format, NoticeWindow* target,
                    std::uint32_t flags) {
    if (!format) return MMSYSERR_INVALPARAM;
    const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
    // A query needs only the format; a real open also needs a place to store the handle and a
    // target for reports.
    if (!query && (!handle || !target)) return MMSYSERR_INVALPARAM;

    Device* device = nullptr;
    MMRESULT result;
    // Only the default device (WAVE_MAPPER) reaches the file device and the sound server; an id of
    // 0 goes straight to ALSA.
    if (auto* stepped = detail::installedSteppedDevice())
        result = detail::SteppedAccess::open(*stepped, &device, deviceId, *format, target, query);
    else if (auto file = detail::fileOptions(); file && deviceId == WAVE_MAPPER)
        result = detail::fileOpen(&device, *file, *format, target, query);
    else if (auto served = deviceId == WAVE_MAPPER ? detail::pulseOpen(&device, *format, target, query)
                                                   : std::nullopt)
        result = *served;
    else
        result = detail::alsaOpen(&device, deviceId, *format, target, query);
    // Queries end here, with nothing registered and no report posted.
    if (result != MMSYSERR_NOERROR || query) return result;

    // Registered before the handle is stored for the caller and MM_WIM_OPEN is posted, so the
    // handle is already live when either can be used.
    registerHandle(device);
    *handle = device;
    device->postOpen();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN h, WaveHeader* header) {
    if (!live(h)) return MMSYSERR_INVALHANDLE;
    if (!header || !header->data) return MMSYSERR_INVALPARAM;
    // A queued block keeps its flags; preparing is refused until it comes back.
    if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Only DONE is cleared and PREPARED set, so a block that came back with flags 0x03 becomes
    // 0x02, and other bits survive.
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN h, WaveHeader* header) {
    if (!live(h)) return MMSYSERR_INVALHANDLE;
    if (!header) return MMSYSERR_INVALPARAM;
    if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->flags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN h, WaveHeader* header) {
    Device* d = live(h);
    return d ? d->addBuffer(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInStart(HWAVEIN h) {
    Device* d = live(h);
    return d ? d->start() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInStop(HWAVEIN h) {
    Device* d = live(h);
    return d ? d->stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInReset(HWAVEIN h) {
    Device* d = live(h);
    return d ? d->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInClose(HWAVEIN h) {
    Device* d = live(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    // Refused while any block is queued, so the caller must reset first to get its blocks back.
    if (d->hasQueuedBlocks()) return WAVERR_STILLPLAYING;
    d->shutdown();  // no report is posted after this
    // After unregistering, any further call with this handle answers MMSYSERR_INVALHANDLE;
    // MM_WIM_CLOSE is posted before the device is released.
    unregisterHandle(d);
    d->postClose();
    d->release();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN h, std::uint32_t* samples) {
    Device* d = live(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    // The handle is checked first, so a closed handle with a null pointer answers
    // MMSYSERR_INVALHANDLE.
    if (!samples) return MMSYSERR_INVALPARAM;
    *samples = d->position();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInSetPartialReports(HWAVEIN h, bool on) {
    Device* d = live(h);
    return d ? d->setPartialReports(on) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInSetDeliveryPeriod(HWAVEIN h, unsigned milliseconds) {
    Device* d = live(h);
    return d ? d->setDeliveryPeriod(milliseconds) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInNotifySourceEnd(HWAVEIN h, NoticeWindow* target) {
    Device* d = live(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    // The handle check comes first; a null target is refused before the device sees it.
    if (!target) return MMSYSERR_INVALPARAM;
    return d->notifySourceEnd(target);
}

// Returns an empty list when the sound server gives no answer.
std::vector<InputDevice> waveInListInputs() { return detail::pulseSources().value_or(std::vector<InputDevice>{}); }

void setPreferredInput(const std::string& name) { detail::setPulsePreferredSource(name); }

std::string preferredInput() { return detail::pulsePreferredSource(); }

bool takeInputFallback() { return detail::takePulseFallback(); }

MMRESULT waveOutGetErrorText(MMRESULT code, char* buffer, unsigned size) {
    const char* text = errorText(code);
    // The buffer is emptied first, so even an unknown code leaves an empty string behind.
    if (buffer && size > 0) buffer[0] = '\0';
    // An unknown code answers MMSYSERR_BADERRNUM even when the buffer is also null.
    if (!text) return MMSYSERR_BADERRNUM;
    if (!buffer || size == 0) return MMSYSERR_INVALPARAM;
    // Copies at most size-1 characters and then terminates; with size 10 the text becomes "The
    // comma", and with size 1 only the NUL is written.
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
    return MMSYSERR_NOERROR;
}

}  // namespace platform::wavein
