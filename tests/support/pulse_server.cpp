/*
 * Runs a private PulseAudio daemon from a startup script in a temporary folder. The constructor
 * writes the script and client configuration and points this process's environment at the folder's
 * socket. start spawns the daemon and polls pactl until it answers, giving up early if the daemon
 * exits. restart is kill, then removal of the stale socket and pid file, then start. A tone is a
 * module-sine whose module index is kept in toneModule_ until stopTone unloads it. NoPulseServer
 * points clients at no server at all.
 */
#include "tests/support/pulse_server.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace test_support {
namespace {

constexpr auto kPactlTimeout = std::chrono::seconds(10);

// pactl prints a loaded module's index followed by a newline. This strips that trailing
// whitespace.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

PulseServer::PulseServer(std::chrono::milliseconds startTimeout, bool startNow) {
    const auto& dir = dir_.path();
    // The socket's folder must exist before the daemon binds to it.
    std::filesystem::create_directories(dir / "pulse");
    const std::string socket = (dir / "pulse" / "native").string();

    // One script instead of pactl calls after start: the default source is
    // right from the first moment a client can connect.
    std::ofstream(dir / "server.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n"
        << "load-module module-null-sink sink_name=" << sinkName() << "\n"
        << "set-default-source " << monitorName() << "\n"
        << "set-default-sink " << sinkName() << "\n";
    std::ofstream(dir / "client.conf") << "autospawn = no\n";

    environment_ = std::make_unique<ScopedEnvironment>(Environment{
        {"XDG_RUNTIME_DIR", dir.string()},
        {"PULSE_SERVER", "unix:" + socket},
        {"PULSE_CLIENTCONFIG", (dir / "client.conf").string()},
        {"PULSE_COOKIE", (dir / ".config" / "pulse" / "cookie").string()},
    });
    if (startNow) start(startTimeout);
}

void PulseServer::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void PulseServer::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

bool PulseServer::start(std::chrono::milliseconds startTimeout) {
    const auto& dir = dir_.path();
    running_ = false;
    // -n skips the system's default script and -F loads ours. An idle time of -1 keeps the daemon
    // running with no clients connected.
    pid_ = spawnProcess({"pulseaudio", "-n", "-F", (dir / "server.pa").string(), "--daemonize=no",
                         "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                         "--log-target=stderr", "--log-level=warning"},
                        childEnvironment(), (dir / "server.log").string());
    if (pid_ < 0) {
        error_ = "could not start pulseaudio (is it installed?)";
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG detects an early exit without blocking. pid_ is cleared because the id has
        // already been reaped and must not be signalled later.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "pulseaudio ended at start:\n" + log();
            return false;
        }
        // The first successful `pactl info` means the daemon accepts clients, and the script has
        // already set the defaults.
        if (pactl({"info"})) {
            running_ = true;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error_ = "pulseaudio did not answer in time:\n" + log();
    return false;
}

void PulseServer::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    running_ = false;
    // The module index belonged to the dead server. Keeping it would make stopTone unload that
    // index on the next server.
    toneModule_.clear();
}

bool PulseServer::restart(std::chrono::milliseconds startTimeout) {
    kill();
    // A killed server leaves its socket and pid file behind.
    std::error_code ignored;
    // Removes the stale socket and pid file before starting again.
    std::filesystem::remove(dir_.path() / "pulse" / "native", ignored);
    std::filesystem::remove(dir_.path() / "pulse" / "pid", ignored);
    return start(startTimeout);
}

PulseServer::~PulseServer() {
    // Resumes first so a paused daemon is not left stopped while it is being ended.
    resume();
    stopProcess(pid_);
    environment_.reset();
}

Environment PulseServer::childEnvironment() const {
    const std::string dir = dir_.path().string();
    // The server keeps its cookie and state under HOME: keep them in our
    // folder, away from the real user's and from other tests' servers.
    return {
        {"HOME", dir},
        {"XDG_RUNTIME_DIR", dir},
        {"XDG_CONFIG_HOME", dir + "/.config"},
        {"XDG_STATE_HOME", dir + "/.state"},
        {"PULSE_RUNTIME_PATH", dir + "/pulse"},
        {"PULSE_STATE_PATH", dir + "/.state"},
        {"PULSE_SERVER", "unix:" + dir + "/pulse/native"},
        {"PULSE_CLIENTCONFIG", dir + "/client.conf"},
        {"DISPLAY", kUnset},
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
    };
}

bool PulseServer::pactl(const std::vector<std::string>& args, std::string* output) const {
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = runProcess(argv, childEnvironment(), kPactlTimeout);
    if (output) *output = r.output;
    return r.exitCode == 0;
}

bool PulseServer::playTone(unsigned hertz) {
    if (!running_) return false;
    // Stops any previous tone so only one sine module plays at a time.
    stopTone();
    std::string out;
    if (!pactl({"load-module", "module-sine", "sink=" + sinkName(), "frequency=" + std::to_string(hertz)},
               &out))
        return false;
    toneModule_ = trimmed(out);
    // Empty output means no module index was printed, which counts as failure.
    return !toneModule_.empty();
}

void PulseServer::stopTone() {
    if (toneModule_.empty()) return;
    pactl({"unload-module", toneModule_});
    toneModule_.clear();
}

std::string PulseServer::log() const { return readFile(dir_.path() / "server.log"); }

// With PULSE_SERVER unset, autospawn off and an empty runtime folder, clients in this process find
// no server to use.
NoPulseServer::NoPulseServer() {
    std::ofstream(dir_.path() / "client.conf") << "autospawn = no\n";
    environment_ = std::make_unique<ScopedEnvironment>(Environment{
        {"XDG_RUNTIME_DIR", dir_.path().string()},
        {"PULSE_SERVER", kUnset},
        {"PULSE_CLIENTCONFIG", (dir_.path() / "client.conf").string()},
    });
}

// Restores the environment in the body, before any member is destroyed.
NoPulseServer::~NoPulseServer() { environment_.reset(); }

}  // namespace test_support
