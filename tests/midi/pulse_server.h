#pragma once
// A private PulseAudio server with one null sink "tsink" (48 kHz float, so
// what is played there is recorded back exactly), stopped by its process
// id; should a test die first, the server leaves on its own once idle. And
// a recorder of what the sink plays. The sink does not rewind: a sound card
// plays what a rewind rewrites, but the monitor has already recorded the
// old silence, and a new stream's first milliseconds would go missing.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace midi_test {

class PulseServer {
public:
    PulseServer() {
        char dir[] = "/tmp/midi_pulse_XXXXXX";
        if (!mkdtemp(dir)) return;
        runtimeDir_ = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
        unsetenv("PULSE_SERVER");
        start();
    }
    ~PulseServer() {
        stop();
        if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_);
    }
    bool ready() const { return ready_; }

    // The server goes away, as when it crashes or the user stops it, and
    // comes back at the same address.
    void stop() {
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        ready_ = false;
    }
    void start() {
        const char* argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=10", "--disallow-exit",
                              "-L", "module-native-protocol-unix",
                              "-L", "module-null-sink sink_name=tsink rate=48000 format=float32le norewinds=1", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; pid_ && i < 100 && !ready_; ++i) {
            ready_ = std::system("pactl info >/dev/null 2>&1") == 0;
            if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Streams playing to the server now.
    int playbackStreams() const {
        FILE* p = popen("pactl list short sink-inputs 2>/dev/null", "r");
        if (!p) return -1;
        int lines = 0;
        for (int c; (c = std::fgetc(p)) != EOF;) lines += c == '\n';
        pclose(p);
        return lines;
    }
    // The sound the server holds queued for the first playback stream, ms;
    // -1 without a stream.
    double bufferedMs() const {
        FILE* p = popen("pactl list sink-inputs 2>/dev/null", "r");
        if (!p) return -1;
        char line[256];
        double usec = -1;
        while (std::fgets(line, sizeof line, p))
            if (usec < 0 && std::sscanf(line, " Buffer Latency: %lf usec", &usec) != 1) usec = -1;
        pclose(p);
        return usec < 0 ? -1 : usec / 1000.0;
    }

private:
    pid_t pid_ = 0;
    bool ready_ = false;
    std::filesystem::path runtimeDir_;
};

// Reads what the null sink plays, as mono floats at `rate` Hz.
class SinkRecorder {
public:
    explicit SinkRecorder(int rate) {
        const std::string command = "exec parec -d tsink.monitor --raw --format=float32le --channels=1 --rate=" +
                                    std::to_string(rate) + " --latency-msec=10";
        pipe_ = popen(command.c_str(), "r");
    }
    ~SinkRecorder() {
        if (pipe_) pclose(pipe_);
    }
    std::vector<float> read(size_t frames) {
        std::vector<float> data(frames);
        const size_t got = pipe_ ? std::fread(data.data(), sizeof(float), frames, pipe_) : 0;
        data.resize(got);
        return data;
    }

private:
    FILE* pipe_ = nullptr;
};

inline bool havePulseAudio() {
    return std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null") == 0;
}

}  // namespace midi_test
