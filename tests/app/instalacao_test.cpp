// The program as a user installs it: `cmake --install` into a private
// folder, made read-only like a system-wide install, then the installed
// launcher started on a private X server by an ordinary user. The main
// window must come up (languages, tunings file and MIDI library found), F1
// must open the installed help page, and closing must write the settings
// into the user's settings folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/audio_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::runProcess;

std::string lerArquivo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool esperar(const std::function<bool()>& pronto, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pronto()) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(Instalacao, LauncherStartsTheInstalledProgramAndSettingsGoToTheUsersFolder) {
    const test_support::TempDir pasta{"quindral-install"};
    const fs::path raiz = pasta / "raiz";
    const auto instalar = runProcess({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", "/usr"},
                                     {{"DESTDIR", raiz.string()}}, 120s);
    ASSERT_EQ(instalar.exitCode, 0) << instalar.output;
    const fs::path app = raiz / "usr/lib/quindral";
    for (const char* arquivo : {"quindral", "libMxMidi32.so", "Afinacoes.xml", "English.idm", "English.dat",
                                "Portugues.idm", "Espanol.idm", "help/index.html", "ajuda/index.html"})
        EXPECT_TRUE(fs::exists(app / arquivo)) << arquivo;
    EXPECT_TRUE(fs::exists(raiz / "usr/share/applications/br.com.zelmora.Quindral.desktop"));
    EXPECT_TRUE(fs::exists(raiz / "usr/share/icons/hicolor/scalable/apps/quindral.svg"));
    EXPECT_TRUE(fs::exists(raiz / "usr/share/icons/hicolor/48x48/apps/quindral.png"));
    EXPECT_TRUE(fs::exists(raiz / "usr/share/metainfo/br.com.zelmora.Quindral.metainfo.xml"));
    // What Debian asks of a package, and the picture the metadata shows.
    for (const char* arquivo : {"usr/share/doc/quindral/copyright", "usr/share/doc/quindral/changelog.gz",
                                "usr/share/man/man1/quindral.1.gz", "usr/share/quindral/screenshots/principal.png",
                                "usr/bin/quindral-track", "usr/share/man/man1/quindral-track.1.gz"})
        EXPECT_TRUE(fs::exists(raiz / arquivo)) << arquivo;
    EXPECT_FALSE(fs::exists(app / "quindral-track")) << "the tools live in bin, in their own package";
    // What software centres and menus check before they list the program.
    const auto entrada = runProcess(
        {"desktop-file-validate", (raiz / "usr/share/applications/br.com.zelmora.Quindral.desktop").string()}, {}, 30s);
    EXPECT_EQ(entrada.exitCode, 0) << entrada.output;
    EXPECT_EQ(entrada.output, "");
    const auto metadados = runProcess(
        {"appstream-util", "validate", "--nonet", (raiz / "usr/share/metainfo/br.com.zelmora.Quindral.metainfo.xml").string()},
        {}, 60s);
    EXPECT_EQ(metadados.exitCode, 0) << metadados.output;

    // The user: a home of their own, English chosen earlier, a browser that
    // only notes what it was asked to open, a recording for a microphone.
    const fs::path casa = pasta / "casa";
    fs::create_directories(casa / ".config/quindral");
    std::ofstream(casa / ".config/quindral/quindral.ini", std::ios::binary) << "[geral]\r\nidioma=English\r\n";
    fs::create_directories(casa / "bin");
    std::ofstream(casa / "bin/xdg-open") << "#!/bin/sh\necho \"$1\" > \"" << (casa / "aberto.txt").string() << "\"\n";
    fs::permissions(casa / "bin/xdg-open", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    test_support::writeSineWav(casa / "corda.wav", 82.41, 11025, 1, 1.0);
    // Installed files belong to the administrator: nobody else writes there.
    runProcess({"chmod", "-R", "a-w,a+rX", raiz.string()}, {}, 30s);
    runProcess({"chmod", "-R", "a+rwX", casa.string()}, {}, 30s);
    runProcess({"chmod", "a+rx", pasta.path().string()}, {}, 30s);

    test_support::VirtualScreen tela;
    ASSERT_TRUE(tela.running()) << tela.error();
    std::vector<std::string> comando = {(raiz / "usr/bin/quindral").string()};
    if (::geteuid() == 0) comando.insert(comando.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    const test_support::Environment ambiente = {
        {"DISPLAY", tela.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"HOME", casa.string()},
        {"XDG_CONFIG_HOME", test_support::kUnset}, {"XDG_RUNTIME_DIR", (casa / "run").string()},
        {"PATH", (casa / "bin").string() + ":/usr/bin:/bin"}, {"MXMIDI_OFFLINE", "1"},
        {"QUINDRAL_WAVEIN", (casa / "corda.wav").string()}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    fs::create_directories(casa / "run");
    runProcess({"chmod", "0700", (casa / "run").string()}, {}, 5s);
    if (::geteuid() == 0) runProcess({"chown", "-R", "65534:65534", casa.string()}, {}, 30s);
    const pid_t programa = test_support::spawnProcess(comando, ambiente, (pasta / "programa.log").string());
    ASSERT_GT(programa, 0);

    const test_support::Environment x = {{"DISPLAY", tela.display()}};
    const auto janela = runProcess({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Zelmora Quindral$"},
                                   x, 60s);
    ASSERT_EQ(janela.exitCode, 0) << janela.output << lerArquivo(pasta / "programa.log");
    const std::string id = janela.output.substr(0, janela.output.find('\n'));

    runProcess({"xdotool", "key", "--window", id, "F1"}, x, 10s);
    ASSERT_TRUE(esperar([&] { return fs::exists(casa / "aberto.txt"); }, 20s)) << lerArquivo(pasta / "programa.log");
    std::string aberto = lerArquivo(casa / "aberto.txt");
    aberto.erase(aberto.find_last_not_of('\n') + 1);
    EXPECT_EQ(fs::path(aberto), app / "help/index.html");

    // The close button, at 760, 24 in the window (25 x 25).
    runProcess({"xdotool", "mousemove", "--window", id, "772", "36", "click", "1"}, x, 10s);
    const fs::path configuracoes = casa / ".config/quindral/quindral.ini";
    EXPECT_TRUE(esperar([&] { return lerArquivo(configuracoes).find("afinacaoSelecionada") != std::string::npos; }, 20s));
    test_support::stopProcess(programa);
    EXPECT_EQ(lerArquivo(configuracoes), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\n")
        << lerArquivo(pasta / "programa.log");
    EXPECT_FALSE(fs::exists(app / "quindral.ini"));
    runProcess({"chmod", "-R", "u+w", raiz.string()}, {}, 30s);
}

}  // namespace
