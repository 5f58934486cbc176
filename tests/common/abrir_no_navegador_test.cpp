/*
 * Checks that abrirNoNavegador passes its text to the xdg-open it finds on PATH as exactly one
 * argument, or as none when the text is empty, and that it raises EAbrirNavegador when no program
 * starts. The fixture writes a shell script called xdg-open that records its argument count and
 * each argument in brackets. chamada() then waits for that record and returns it.
 */
#include "common/abrir_no_navegador.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

// A stand-in browser named xdg-open on a private PATH, writing its argument
// count and arguments to a file.
class NavegadorFalso : public ::testing::Test {
protected:
    void SetUp() override {
        saida = pasta.path() / "chamada.txt";
        const std::filesystem::path programa = pasta.path() / "xdg-open";
        // The script writes to a .tmp file and then renames it, so chamada(), which waits only for
        // the file to exist, never reads a half-written record.
        std::ofstream(programa) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \""
                                << saida.string() << ".tmp\"\nmv \"" << saida.string() << ".tmp\" \""
                                << saida.string() << "\"\n";
        chmod(programa.c_str(), 0755);
        // The private folder comes first so that its xdg-open is the one found. /usr/bin and /bin
        // stay on the path so the script's sh and mv still resolve.
        setenv("PATH", (pasta.path().string() + ":/usr/bin:/bin").c_str(), 1);
    }

    std::string chamada() const {
        // Polls for up to 500 × 10 ms = 5 s, because the program may start after abrirNoNavegador
        // returns. If no file appears, the read gives an empty string and the comparison fails.
        for (int i = 0; i < 500 && !std::filesystem::exists(saida); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(saida);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    test_support::TempDir pasta{"quindral-navegador"};
    std::filesystem::path saida;
};

TEST_F(NavegadorFalso, TextoVazioSemParametros) {
    abrirNoNavegador("");
    EXPECT_EQ(chamada(), "0\n");
}

TEST_F(NavegadorFalso, TextoComBrancosEUmSoParametro) {
    abrirNoNavegador("/opt/quindral/Ajuda/Manual do usu\xe1rio.html");
    EXPECT_EQ(chamada(), "1\n[/opt/quindral/Ajuda/Manual do usu\xe1rio.html]\n");
}

TEST(AbrirNoNavegador, ProgramaQueNaoIniciaLevantaFalhaNomeada) {
    test_support::TempDir vazia{"quindral-navegador"};
    setenv("PATH", vazia.path().c_str(), 1);
    try {
        abrirNoNavegador("http://www.zelmora.com.br");
        FAIL() << "no failure raised";
    } catch (const EAbrirNavegador& e) {
        EXPECT_STREQ(e.className(), "EAbrirNavegador");
    }
    // Also fails when the second argument names a program file that does not exist.
    EXPECT_THROW(abrirNoNavegador("", (vazia.path() / "nada").string()), EAbrirNavegador);
}

}  // namespace
