/*
 * Runs a private PipeWire stack for tests. The constructor prepares a temporary folder, a client
 * configuration and, when the plugin exists, an ALSA configuration, then points this process's
 * environment there. start launches the session bus once and pipewire, waits for pipewire's
 * socket, then launches wireplumber and pipewire-pulse. It polls pactl until the null sink tsink
 * exists and its monitor is the default source. Every child gets childEnvironment, which keeps
 * home, configuration, state and runtime paths inside the folder. kill, pause and resume signal
 * only the three server processes and leave the bus alone. Tone players are tracked per sink in
 * tones_.
 */
#include "tests/support/pipewire_server.h"

#include "tests/support/audio_files.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace test_support {
namespace {

constexpr auto kPactlTimeout = std::chrono::seconds(10);

bool installed(const char* program) {
    // Exit status 0 from `command -v` means the program was found on the search path.
    return runProcess({"sh", "-c", std::string("command -v ") + program}, {}, std::chrono::seconds(10)).exitCode == 0;
}

}  // namespace

// paplay is required too, because playTone depends on it.
bool PipeWireServer::available() {
    return installed("pipewire") && installed("wireplumber") && installed("pipewire-pulse") &&
           installed("dbus-daemon") && installed("paplay");
}

std::filesystem::path PipeWireServer::alsaPlugin() {
    const std::filesystem::path name = "alsa-lib/libasound_module_pcm_pipewire.so";
    // The first existing candidate wins, with system library folders checked before the cached
    // copies.
    for (const char* root : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib",
                             "/var/cache/quindral-tests/pipewire-alsa/usr/lib/x86_64-linux-gnu",
                             "/var/cache/quindral-tests/pipewire-alsa/usr/lib/aarch64-linux-gnu"}) {
        std::error_code ec;
        // The error_code overload makes an unreadable path count as absent instead of throwing.
        if (std::filesystem::exists(root / name, ec)) return root / name;
    }
    return {};
}

PipeWireServer::PipeWireServer(bool startNow, std::chrono::milliseconds startTimeout) {
    const auto& dir = dir_.path();
    std::filesystem::create_directories(dir / ".config");
    // The temporary stream is flushed and closed at the end of the statement. autospawn = no stops
    // a client from launching a server of its own.
    std::ofstream(dir / "client.conf") << "autospawn = no\n";
    Environment env{
        {"XDG_RUNTIME_DIR", dir.string()},
        {"PIPEWIRE_RUNTIME_DIR", dir.string()},
        {"PULSE_SERVER", "unix:" + (dir / "pulse" / "native").string()},
        {"PULSE_CLIENTCONFIG", (dir / "client.conf").string()},
    };
    // ALSA's "default" goes to PipeWire's plugin, as pipewire-alsa makes it,
    // without installing it for the whole machine.
    if (const std::filesystem::path plugin = alsaPlugin(); !plugin.empty()) {
        // pcm.!default replaces any default defined elsewhere instead of merging with it.
        std::ofstream(dir / "asound.conf") << "pcm_type.pipewire { lib \"" << plugin.string() << "\" }\n"
                                           << "pcm.!default { type pipewire }\n";
        env["ALSA_CONFIG_PATH"] = (dir / "asound.conf").string();
        alsaPluginFound_ = true;
    }
    // The environment is set before any start, so clients the test creates already find this
    // server even when startNow is false.
    environment_ = std::make_unique<ScopedEnvironment>(env);
    if (startNow) start(startTimeout);
}

Environment PipeWireServer::childEnvironment() const {
    const std::string dir = dir_.path().string();
    return {
        {"HOME", dir},
        {"XDG_RUNTIME_DIR", dir},
        {"PIPEWIRE_RUNTIME_DIR", dir},
        {"XDG_CONFIG_HOME", dir + "/.config"},
        {"XDG_STATE_HOME", dir + "/.state"},
        {"XDG_DATA_HOME", dir + "/.data"},
        {"PULSE_SERVER", "unix:" + dir + "/pulse/native"},
        {"PULSE_CLIENTCONFIG", dir + "/client.conf"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir + "/bus"},
        {"DISPLAY", kUnset},
        {"PIPEWIRE_LOG_SYSTEMD", "false"},
    };
}

bool PipeWireServer::start(std::chrono::milliseconds startTimeout) {
    const auto& dir = dir_.path();
    const std::string log = (dir / "server.log").string();
    running_ = false;
    // The bus is started only once. kill leaves bus_ as it is, so a later start reuses it.
    if (bus_ < 0)
        bus_ = spawnProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=" + (dir / "bus").string()},
                            childEnvironment(), log);
    pipewire_ = spawnProcess({"pipewire"}, childEnvironment(), log);
    // One deadline covers both the wait for pipewire's socket and the pactl polling. If the socket
    // never appears, the poll loop below does not run and start reports a timeout.
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    // wireplumber and pipewire-pulse connect to pipewire's socket.
    while (!std::filesystem::exists(dir / "pipewire-0") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wireplumber_ = spawnProcess({"wireplumber"}, childEnvironment(), log);
    pulse_ = spawnProcess({"pipewire-pulse"}, childEnvironment(), log);
    // A negative id means the process could not be spawned.
    if (pipewire_ < 0 || wireplumber_ < 0 || pulse_ < 0 || bus_ < 0) {
        error_ = "could not start pipewire, wireplumber, pipewire-pulse or dbus-daemon";
        return false;
    }
    while (std::chrono::steady_clock::now() < deadline) {
        if (pactl({"info"})) {
            // The sink, and its monitor as the default source, once the
            // session manager is up to take the choice.
            std::string sinks;
            // The sink is loaded only when it is not already listed, so retries within the loop do
            // not add a second tsink.
            if (!pactl({"list", "short", "sinks"}, &sinks) || sinks.find("tsink") == std::string::npos)
                pactl({"load-module", "module-null-sink", "sink_name=tsink"});
            pactl({"set-default-sink", "tsink"});
            pactl({"set-default-source", "tsink.monitor"});
            std::string info;
            // Success requires info to report the monitor as default. Until then, every step
            // repeats every 200 ms, in case the session manager is not yet up.
            if (pactl({"info"}, &info) && info.find("Default Source: tsink.monitor") != std::string::npos) {
                running_ = true;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The server log is attached so a failing test shows why.
    error_ = "pipewire did not answer in time:\n" + this->log();
    return false;
}

void PipeWireServer::kill() {
    stopTone();
    // Every process is killed before any is reaped, so they die together rather than one after
    // another.
    for (pid_t pid : serverPids())
        if (pid > 0) ::kill(pid, SIGKILL);
    for (pid_t pid : serverPids())
        if (pid > 0) waitpid(pid, nullptr, 0);
    pipewire_ = wireplumber_ = pulse_ = -1;
    running_ = false;
    std::error_code ignored;
    // Without this, start's wait for pipewire-0 would see the killed server's stale socket and go
    // on at once.
    for (const char* left : {"pipewire-0", "pipewire-0.lock", "pipewire-0-manager", "pipewire-0-manager.lock"})
        std::filesystem::remove(dir_.path() / left, ignored);
    std::filesystem::remove_all(dir_.path() / "pulse", ignored);
}

void PipeWireServer::pause() {
    for (pid_t pid : serverPids())
        if (pid > 0) ::kill(pid, SIGSTOP);
}

void PipeWireServer::resume() {
    for (pid_t pid : serverPids())
        if (pid > 0) ::kill(pid, SIGCONT);
}

bool PipeWireServer::playTone(unsigned hertz, const std::string& sink) {
    if (!running_) return false;
    if (auto playing = tones_.find(sink); playing != tones_.end()) {
        // An earlier tone on the same sink is stopped and forgotten before the new one starts.
        stopProcess(playing->second, std::chrono::milliseconds(500));
        tones_.erase(playing);
    }
    // Longer than any test plays it.
    const auto file = dir_.path() / ("tone" + std::to_string(hertz) + ".wav");
    // The file is written once per frequency and reused: 240 s of mono at 11025 Hz, at 0.3 of full
    // scale.
    if (!std::filesystem::exists(file)) writeSineWav(file, hertz, 11025, 1, 240.0, 0.3);
    const pid_t player = spawnProcess({"paplay", "-d", sink, file.string()}, childEnvironment(),
                                      (dir_.path() / "tone.log").string());
    // Only a player that started is recorded, so stopTone never acts on an id of -1.
    if (player > 0) tones_[sink] = player;
    return player > 0;
}

void PipeWireServer::stopTone() {
    for (const auto& [sink, player] : tones_) stopProcess(player, std::chrono::milliseconds(500));
    tones_.clear();
}

bool PipeWireServer::pactl(const std::vector<std::string>& args, std::string* output) const {
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = runProcess(argv, childEnvironment(), kPactlTimeout);
    // The output is copied whatever the exit code, so a caller can read the error text too.
    if (output) *output = r.output;
    return r.exitCode == 0;
}

std::string PipeWireServer::log() const { return readFile(dir_.path() / "server.log"); }

PipeWireServer::~PipeWireServer() {
    // Resumes first so a paused server is not left stopped while its processes are being ended.
    resume();
    stopTone();
    for (pid_t pid : serverPids()) stopProcess(pid);
    stopProcess(bus_);
    // The environment is restored explicitly here, in the body, before any member is destroyed.
    environment_.reset();
}

}  // namespace test_support
