// An hour (or QUINDRAL_SOAK_MINUTES minutes; 2 by default) of the real
// program as a user keeps it running: quindral from a private copy of its
// application folder on a virtual X screen (Xvfb), capturing from a private
// PulseAudio server whose default source hears a looped recording of
// plucked guitar strings, the needle's timer ticking, a string clicked every
// 3 s, and once a minute the setup assistant (5 s) and the tunings chooser
// (3 s) opened and closed with their keys. After 30 s of warm-up, which
// holds one round of both windows, resident memory, open file descriptors
// and threads are read at the start and at the end; the end is read 40 s
// after the last round, with no window but the main one open. A line a
// minute goes to standard error. Skipped when Xvfb or PulseAudio cannot
// start.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "bench/processes.h"

namespace {

namespace fs = std::filesystem;
using bench::comando;
using bench::iniciar;
using bench::parar;
using bench::vivo;
using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

constexpr auto kAquecimento = 30s;
constexpr auto kEntreCliques = 3s;
constexpr auto kRodadaNoMinuto = 20s;  // where in each minute the windows open

int minutos() {
    const char* m = std::getenv("QUINDRAL_SOAK_MINUTES");
    const int n = m ? std::atoi(m) : 2;
    return n > 0 ? n : 2;
}

// Standard output of a shell command with `env` before it.
std::string saida(const std::string& env, const std::string& linha) {
    std::string texto;
    if (FILE* p = popen((env + " " + linha + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) texto += buffer;
        pclose(p);
    }
    return texto;
}


struct Leitura {
    long rss, descritores, threads;
};
Leitura ler(pid_t p) { return {bench::rssKiB(p), bench::openDescriptors(p), bench::threadCount(p)}; }

class Sessao {
public:
    Sessao(std::string ambiente, pid_t programa) : ambiente_(std::move(ambiente)), programa_(programa) {}

    // The program's visible windows, the main one first once known.
    std::vector<std::string> janelas() const {
        std::istringstream linhas(saida(ambiente_, "xdotool search --onlyvisible --pid " + std::to_string(programa_)));
        std::vector<std::string> ids;
        for (std::string id; std::getline(linhas, id);)
            if (!id.empty()) ids.push_back(id);
        return ids;
    }
    bool acharPrincipal() {
        const auto ids = janelas();
        if (ids.size() != 1) return false;
        principal_ = ids.front();
        return true;
    }
    void tecla(const std::string& janela, const std::string& k) const {
        comando(ambiente_, "xdotool windowfocus --sync " + janela + " key " + k);
    }
    // A click on string slot `s` (0..5) of the main window.
    void clicarCorda(int s) const {
        const int x = 107 + (s * 98) / 5;
        comando(ambiente_, "xdotool mousemove --window " + principal_ + " " + std::to_string(x) + " 400 click 1");
        ++cliques;
    }
    // Opens a modal window with `k`, leaves it `aberta`, closes it with
    // Escape; false when it did not open or did not close.
    bool rodada(const std::string& k, std::chrono::seconds aberta) const {
        tecla(principal_, k);
        std::this_thread::sleep_for(1s);
        std::string modal;
        for (const auto& id : janelas())
            if (id != principal_) modal = id;
        if (modal.empty()) return false;
        std::this_thread::sleep_for(aberta - 1s);
        tecla(modal, "Escape");
        std::this_thread::sleep_for(1s);
        return janelas().size() == 1;
    }
    bool capturando() const {
        std::istringstream linhas(saida(ambiente_, "pactl list short source-outputs"));
        int n = 0;
        for (std::string l; std::getline(linhas, l);) n += !l.empty();
        return n == 1;
    }

    mutable int cliques = 0;

private:
    std::string ambiente_;
    pid_t programa_;
    std::string principal_;
};

void BM_Soak(benchmark::State& state) {
    const int duracao = minutos();
    const bench::PastaPrivada privada = bench::copiarAplicacao(QUINDRAL_APP_DIR);
    const fs::path &pasta = privada.pasta, &app = privada.app, &run = privada.run;

    // Six plucked strings, each a little out of tune, 2 s apart.
    const fs::path gravacao = pasta / "cordas.wav";
    const bool gravada = comando("", "sox -n -r 44100 -c 1 " + gravacao.string() +
                                         " synth 2 pluck 82 : synth 2 pluck 110.5 : synth 2 pluck 146"
                                         " : synth 2 pluck 196.4 : synth 2 pluck 246 : synth 2 pluck 330");

    for (auto _ : state) {
        bench::AmbientePrivado privado;
        if (!gravada || !bench::iniciarAmbiente(privada, 300 + getpid() % 100, {}, "tsink.monitor", privado)) {
            state.SkipWithError("Xvfb, PulseAudio or sox is not available");
            break;
        }
        const std::string& ambiente = privado.shell;
        const std::vector<std::string>& env = privado.env;

        const std::string tocar = "paplay -d tsink '" + gravacao.string() + "' 2>/dev/null";
        const pid_t laco = iniciar({"sh", "-c", "while :; do " + tocar + " || sleep 1; done"},
                                   {"XDG_RUNTIME_DIR=" + run.string()}, pasta);

        const Relogio::time_point inicio = Relogio::now();
        const pid_t p = iniciar({(app / "quindral").string()}, env, app);
        Sessao sessao(ambiente, p);
        bool achada = false;
        for (int i = 0; i < 100 && !achada && vivo(p); ++i) {
            std::this_thread::sleep_for(200ms);
            achada = sessao.acharPrincipal();
        }
        int rodadas = 0, falhas = 0;
        auto rodada = [&] {
            ++rodadas;
            falhas += !sessao.rodada("F2", 5s);
            falhas += !sessao.rodada("F3", 3s);
        };
        if (achada) rodada();
        std::this_thread::sleep_until(inicio + kAquecimento);

        const Leitura a = ler(p);
        const bool capturandoNoInicio = sessao.capturando();
        const Relogio::time_point t0 = Relogio::now();
        int corda = 0;
        for (int m = 0; m < duracao && achada && vivo(p); ++m) {
            const Relogio::time_point minuto = t0 + std::chrono::minutes(m);
            bool rodou = false;
            for (Relogio::time_point t = minuto; t < minuto + 1min && vivo(p); t += kEntreCliques) {
                std::this_thread::sleep_until(t);
                if (!rodou && t >= minuto + kRodadaNoMinuto) {
                    rodada();
                    rodou = true;
                    continue;
                }
                sessao.clicarCorda(corda);
                corda = (corda + 1) % 6;
            }
            const Leitura agora = ler(p);
            std::fprintf(stderr, "soak minute %d: rss %ld kB, fds %ld, threads %ld\n", m + 1, agora.rss,
                         agora.descritores, agora.threads);
        }
        std::this_thread::sleep_until(t0 + std::chrono::minutes(duracao));
        const Leitura b = ler(p);
        const bool capturandoNoFim = sessao.capturando();
        const bool vivoNoFim = vivo(p);
        parar(p);
        parar(laco);
        privado.parar();
        if (!achada || !vivoNoFim || a.rss < 0 || b.rss < 0) {
            state.SkipWithError("the program did not start or did not keep running");
            break;
        }
        state.counters["rss_growth_kb"] = static_cast<double>(b.rss - a.rss);
        bench::reportFigure("soak_minutes", duracao, 0);
        bench::reportFigure("soak_rss_start_kb", static_cast<double>(a.rss), 0);
        bench::reportFigure("soak_rss_end_kb", static_cast<double>(b.rss), 0);
        bench::reportFigure("soak_rss_growth_kb", static_cast<double>(b.rss - a.rss), 0);
        bench::reportFigure("soak_fds_start", static_cast<double>(a.descritores), 0);
        bench::reportFigure("soak_fds_end", static_cast<double>(b.descritores), 0);
        bench::reportFigure("soak_fd_growth", static_cast<double>(b.descritores - a.descritores), 0);
        bench::reportFigure("soak_threads_start", static_cast<double>(a.threads), 0);
        bench::reportFigure("soak_threads_end", static_cast<double>(b.threads), 0);
        bench::reportFigure("soak_thread_growth", static_cast<double>(b.threads - a.threads), 0);
        bench::reportFigure("soak_string_clicks", sessao.cliques, 0);
        bench::reportFigure("soak_window_rounds", rodadas, 0);
        bench::reportFigure("soak_window_rounds_failed", falhas, 0);
        bench::reportFigure("soak_capturing_at_start", capturandoNoInicio ? 1 : 0, 0);
        bench::reportFigure("soak_capturing_at_end", capturandoNoFim ? 1 : 0, 0);
    }
    fs::remove_all(pasta);
}

BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
