#pragma once
// A private PipeWire (pipewire, wireplumber and pipewire-pulse, with a
// session bus of its own for wireplumber), standing in for a desktop's sound
// server as PulseServer does for PulseAudio: one null sink "tsink" whose
// monitor is the default source, in a temporary runtime folder of its own.
// While the object lives, this process points at it: PulseAudio clients
// through pipewire-pulse, and ALSA, through a private configuration, at
// PipeWire's own plugin (when it is there: see alsaPluginFound) instead of
// PulseAudio's. The destructor stops every process by its id, puts the
// environment back and removes the folder.
//
//     test_support::PipeWireServer pw;
//     ASSERT_TRUE(pw.running()) << pw.error();
//     ASSERT_TRUE(pw.playTone(440));

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

class PipeWireServer {
public:
    // Whether pipewire, wireplumber, pipewire-pulse and dbus-daemon are installed.
    static bool available();
    // PipeWire's ALSA plugin: from pipewire-alsa when installed, else the copy
    // scripts/install-deps unpacks (pipewire-alsa conflicts with pulseaudio).
    // Empty when neither is there.
    static std::filesystem::path alsaPlugin();

    // Starts the server now, or only at start() when `startNow` is false (a
    // desktop whose sound server comes after the program); the environment
    // points at it either way. Never throws: check running() and error().
    explicit PipeWireServer(bool startNow = true, std::chrono::milliseconds startTimeout = std::chrono::seconds(30));
    ~PipeWireServer();
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    bool running() const { return running_; }
    const std::string& error() const { return error_; }
    bool alsaPluginFound() const { return alsaPluginFound_; }

    bool start(std::chrono::milliseconds startTimeout = std::chrono::seconds(30));
    // Every process of the server dies at once (SIGKILL).
    void kill();
    // The server hangs (SIGSTOP) and wakes again (SIGCONT).
    void pause();
    void resume();

    // Plays a sine of `hertz` into `sink` (for minutes) until stopTone();
    // a tone already playing is replaced.
    bool playTone(unsigned hertz, const std::string& sink = "tsink");
    void stopTone();

    bool pactl(const std::vector<std::string>& args, std::string* output = nullptr) const;
    std::string log() const;

private:
    Environment childEnvironment() const;
    std::vector<pid_t> serverPids() const { return {pipewire_, wireplumber_, pulse_}; }

    TempDir dir_{"quindral-pipewire"};
    pid_t bus_ = -1, pipewire_ = -1, wireplumber_ = -1, pulse_ = -1;
    std::map<std::string, pid_t> tones_;  // sink -> player
    bool running_ = false;
    bool alsaPluginFound_ = false;
    std::string error_;
    std::unique_ptr<ScopedEnvironment> environment_;
};

}  // namespace test_support
