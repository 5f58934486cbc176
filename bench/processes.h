#pragma once
// What a whole-program benchmark prepares, starts, watches and stops: a
// private copy of the application folder, the programs (Xvfb, a sound
// server, the program itself), and what /proc says of them.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

// A new temporary folder holding a copy of the application folder `app`
// (language English, so no chooser opens) and a private runtime folder.
struct PastaPrivada {
    std::filesystem::path pasta, app, run;
};
inline PastaPrivada copiarAplicacao(const std::filesystem::path& origem) {
    char modelo[] = "/tmp/quindral-bench-XXXXXX";
    PastaPrivada p;
    p.pasta = mkdtemp(modelo);
    p.app = p.pasta / "app";
    p.run = p.pasta / "run";
    std::filesystem::create_directories(p.run);
    std::filesystem::permissions(p.run, std::filesystem::perms::owner_all);  // Qt and PulseAudio want it private
    std::filesystem::copy(origem, p.app, std::filesystem::copy_options::recursive);
    std::ofstream(p.app / "quindral.ini", std::ios::binary) << "[geral]\r\nidioma=English\r\n";
    return p;
}

// Runs `argv` in `dir` with the environment plus `env`; its process id or -1.
inline pid_t iniciar(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::filesystem::path& dir) {
    // `env` replaces what the environment says of the same names: a desktop
    // session's own XDG_RUNTIME_DIR must not win over the private one.
    const auto nome = [](const std::string& v) { return v.substr(0, v.find('=') + 1); };
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool substituida = false;
        for (const auto& novo : env) substituida = substituida || nome(novo) == nome(v);
        if (!substituida) ambiente.push_back(v);
    }
    ambiente.insert(ambiente.end(), env.begin(), env.end());
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    for (const auto& s : ambiente) e.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    e.push_back(nullptr);
    const std::filesystem::path antes = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // the tunings file is read from the working directory
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), e.data());
    std::filesystem::current_path(antes);
    return r == 0 ? pid : -1;
}

inline void parar(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

inline bool vivo(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// A number field of /proc/<pid>/status ("VmRSS:", "Threads:"), -1 when the
// process is gone.
inline long statusField(pid_t pid, const std::string& campo) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(campo, 0) == 0) return std::stol(linha.substr(campo.size()));
    return -1;
}

inline long rssKiB(pid_t pid) { return statusField(pid, "VmRSS:"); }  // KiB
inline long threadCount(pid_t pid) { return statusField(pid, "Threads:"); }

// Open file descriptors of `pid`, -1 when it is gone.
inline long openDescriptors(pid_t pid) {
    std::error_code ec;
    long n = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return ec ? -1 : n;
}

// A shell command with `env` before it (variables), its output discarded;
// true when it succeeded.
inline bool comando(const std::string& env, const std::string& linha) {
    return std::system((env + " " + linha + " >/dev/null 2>&1").c_str()) == 0;
}

// A virtual X screen and a private PulseAudio server (a null sink "tsink",
// the default sink, plus `modulos`) for running the program as a user does.
struct AmbientePrivado {
    pid_t x = -1, servidor = -1;
    std::string shell;             // "XDG_RUNTIME_DIR=... DISPLAY=...", before shell commands
    std::vector<std::string> env;  // the program's environment
    bool comando(const std::string& linha) const { return bench::comando(shell, linha); }
    void parar() const {
        bench::parar(servidor);
        bench::parar(x);
    }
};

// Starts both on display :`tela` with the runtime folder of `p`, waits for the
// server and makes `fonte` the default source. Both are stopped again, and
// false returned, when either does not come up.
inline bool iniciarAmbiente(const PastaPrivada& p, int tela, std::vector<std::string> modulos, const std::string& fonte,
                            AmbientePrivado& a) {
    const std::string display = ":" + std::to_string(tela);
    const std::string runtime = "XDG_RUNTIME_DIR=" + p.run.string();
    a.shell = runtime + " DISPLAY=" + display;
    a.env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", runtime};
    unsetenv("PULSE_SERVER");  // the private server is found through XDG_RUNTIME_DIR
    a.x = iniciar({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, p.pasta);
    std::vector<std::string> argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                     "--log-target=stderr", "--log-level=0", "-L", "module-native-protocol-unix",
                                     "-L", "module-null-sink sink_name=tsink"};
    for (std::string& m : modulos) argv.insert(argv.end(), {"-L", std::move(m)});
    a.servidor = iniciar(argv, {runtime}, p.pasta);
    bool pronto = false;
    for (int i = 0; i < 50 && !pronto; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pronto = a.comando("pactl info");
    }
    pronto = pronto && vivo(a.x) && a.comando("pactl set-default-source " + fonte) &&
             a.comando("pactl set-default-sink tsink");
    if (!pronto) a.parar();
    return pronto;
}

// utime + stime of a process (`/proc/<pid>/stat`) or of one of its threads
// (`/proc/<pid>/task/<tid>/stat`), in seconds; -1 when it is gone.
inline double cpuSeconds(const std::string& statPath) {
    std::ifstream f(statPath);
    std::string stat;
    if (!std::getline(f, stat)) return -1;
    std::istringstream campos(stat.substr(stat.rfind(')') + 2));  // the name may hold spaces
    std::string campo;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && campos >> campo; ++i) {
        if (i == 14) utime = std::stol(campo);
        if (i == 15) stime = std::stol(campo);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
inline double cpuSeconds(pid_t pid) { return cpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

}  // namespace bench
