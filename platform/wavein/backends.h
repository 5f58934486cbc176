#pragma once
// The device backends behind the interface functions (wavein.cpp picks one).
// Each open function: with `query` only checks (no handle, no report);
// otherwise stores a new registered-to-be Device in *handle.

#include "platform/wavein/wavein.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::wavein {

struct Device;
class SteppedDevice;

namespace detail {

// Stepped device (tests).
SteppedDevice* installedSteppedDevice();
struct SteppedAccess {
    static unsigned count(const SteppedDevice& d);
    static MMRESULT open(SteppedDevice& d, Device** handle, int deviceId, const WaveFormat& format,
                         NoticeWindow* target, bool query);
    static void closed(SteppedDevice& d, const Device* handle);
    static MMRESULT deliveryPeriod(SteppedDevice& d, unsigned milliseconds);
};

// ALSA capture: -1 is "default", 0..n-1 the listed capture PCMs.
unsigned alsaDeviceCount();
MMRESULT alsaOpen(Device** handle, int deviceId, const WaveFormat& format, NoticeWindow* target, bool query);

// The default device on a PulseAudio-protocol sound server: nullopt when no
// server answers (the default device is then ALSA's), else the open's result.
std::optional<MMRESULT> pulseOpen(Device** handle, const WaveFormat& format, NoticeWindow* target, bool query);
// Off: the default device is ALSA's even when a server answers (tests of the
// ALSA path); on by default. Thread-safe.
void setSoundServerInput(bool enabled);
// The source the server's stream records from (see setPreferredInput).
void setPulsePreferredSource(const std::string& name);
std::string pulsePreferredSource();
bool takePulseFallback();
// The server's sources; nullopt when no server answers in a few seconds.
std::optional<std::vector<InputDevice>> pulseSources();

// File-backed default device.
struct FileOptions {
    std::filesystem::path path;
    bool paced = true;
    bool looping = true;
};
// The file device's settings when a file is chosen (environment and setters).
std::optional<FileOptions> fileOptions();
MMRESULT fileOpen(Device** handle, const FileOptions& options, const WaveFormat& format, NoticeWindow* target,
                  bool query);

}  // namespace detail
}  // namespace platform::wavein
