#include "settings/configuracoes_usuario.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "platform/files/files.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// The program "installed" in a private folder of its own.
class Configuracoes : public ::testing::Test {
protected:
    Configuracoes() {
        char tmpl[] = "/tmp/quindral-settings-XXXXXX";
        pasta = mkdtemp(tmpl);
        executavel = std::make_unique<platform::files::ExecutablePathOverride>(pasta / "quindral");
    }
    ~Configuracoes() override {
        executavel.reset();
        fs::permissions(pasta, fs::perms::owner_all);
        fs::remove_all(pasta);
    }

    void escrever(const std::string& conteudo) const {
        std::ofstream(pasta / "quindral.ini", std::ios::binary) << conteudo;
    }
    std::string ler() const {
        std::ifstream in(pasta / "quindral.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path pasta;
    std::unique_ptr<platform::files::ExecutablePathOverride> executavel;
};

TEST_F(Configuracoes, FileNameFollowsTheExecutable) {
    EXPECT_EQ(ConfiguracoesUsuario().obterNomeArquivo(), "quindral.ini");
    EXPECT_EQ(ConfiguracoesUsuario::caminhoArquivo(), pasta / "quindral.ini");
    platform::files::ExecutablePathOverride comExtensao(pasta / "tuner.exe");
    EXPECT_EQ(ConfiguracoesUsuario().obterNomeArquivo(), "tuner.ini");
}

TEST_F(Configuracoes, ReadsValuesOrFallsBackToDefaults) {
    struct {
        const char* arquivo;  // nullptr: no settings file
        const char* idioma;
        int afinacao, tipo;
    } casos[] = {
        {nullptr, "", 0, 0},
        {"[geral]\r\nidioma=English\r\nafinacaoSelecionada=7\r\ntipoSistema=2\r\n", "English", 7, 2},
        {"[GERAL]\nIdioma =  Portugu\xEAs (Brasil) \nAFINACAOSELECIONADA= 3 \ntiposistema=-1\n",
         "Portugu\xEAs (Brasil)", 3, -1},
        {"[outra]\r\nidioma=English\r\n", "", 0, 0},
        {"[geral]\r\nafinacaoSelecionada=5\r\n", "", 5, 0},
        {"[geral]\r\nafinacaoSelecionada=abc\r\ntipoSistema=2\r\n", "", 0, 0},
        {"[geral]\r\nafinacaoSelecionada=4\r\ntipoSistema=abc\r\n", "", 0, 0},
        {"[geral]\r\nafinacaoSelecionada=\r\ntipoSistema=2\r\n", "", 0, 0},
        {"[geral]\r\nafinacaoSelecionada=9999999999\r\ntipoSistema=2\r\n", "", 0, 0},
        {"[geral]\r\nidioma=\r\nafinacaoSelecionada=1\r\n", "", 1, 0},
    };
    for (const auto& c : casos) {
        fs::remove(pasta / "quindral.ini");
        if (c.arquivo) escrever(c.arquivo);
        const std::string descricao = c.arquivo ? c.arquivo : "(no file)";
        EXPECT_EQ(ConfiguracoesUsuario::lerIdioma(), c.idioma) << descricao;
        EXPECT_EQ(ConfiguracoesUsuario::obterIdioma(), c.idioma) << descricao;
        const ConfiguracoesUsuario config;
        EXPECT_EQ(config.obterAfinacaoSelecionada(), c.afinacao) << descricao;
        EXPECT_EQ(config.obterTipoSistema(), c.tipo) << descricao;
    }
}

TEST_F(Configuracoes, WritesExactlyFourLinesAndReadsThemBack) {
    escrever("[geral]\r\nidioma=x\r\n[outra]\r\nchave=valor\r\n");
    ConfiguracoesUsuario config;
    config.gravar(-12, 2, "Portugu\xEAs (Brasil)");
    EXPECT_EQ(ler(), "[geral]\r\nidioma=Portugu\xEAs (Brasil)\r\nafinacaoSelecionada=-12\r\ntipoSistema=2\r\n");
    EXPECT_EQ(config.obterAfinacaoSelecionada(), -12);
    EXPECT_EQ(ConfiguracoesUsuario::obterIdioma(), "Portugu\xEAs (Brasil)");

    // The next run sees the same values; the mode stays 2 run after run.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(ConfiguracoesUsuario::lerIdioma(), "Portugu\xEAs (Brasil)");
        ConfiguracoesUsuario seguinte;
        EXPECT_EQ(seguinte.obterAfinacaoSelecionada(), -12);
        EXPECT_EQ(seguinte.obterTipoSistema(), 2);
        seguinte.gravar(seguinte.obterAfinacaoSelecionada(), seguinte.obterTipoSistema(), "Portugu\xEAs (Brasil)");
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

// The concert pitch: read on its own, forgivingly; a bad value costs only
// itself, never the tuning index or the mode.
TEST_F(Configuracoes, ConcertPitchIsReadOnItsOwnAndABadOneMeans440) {
    const std::string antes = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=2\r\n";
    struct {
        const char* linha;  // nullptr: no such line
        const char* diapasao;
    } casos[] = {
        {nullptr, "440.0"},           {"diapasao=442.0", "442.0"},   {"DIAPASAO = 415.3 ", "415.3"},
        {"diapasao=432", "432.0"},    {"diapasao=", "440.0"},        {"diapasao=abc", "440.0"},
        {"diapasao=442,5", "440.0"},  {"diapasao=399.9", "440.0"},   {"diapasao=480.1", "440.0"},
        {"diapasao=-442", "440.0"},   {"diapasao=nan", "440.0"},     {"diapasao=1e999", "440.0"},
    };
    for (const auto& c : casos) {
        escrever(antes + (c.linha ? std::string(c.linha) + "\r\n" : ""));
        const ConfiguracoesUsuario config;
        const std::string descricao = c.linha ? c.linha : "(no line)";
        EXPECT_EQ(config.obterDiapasao().texto(), c.diapasao) << descricao;
        EXPECT_EQ(config.obterAfinacaoSelecionada(), 3) << descricao;
        EXPECT_EQ(config.obterTipoSistema(), 2) << descricao;
        EXPECT_EQ(ConfiguracoesUsuario::lerIdioma(), "English") << descricao;
    }
}

// At 440.0 the file is exactly what older versions wrote; any other pitch
// adds a fifth line, which the next run reads back.
TEST_F(Configuracoes, ConcertPitchIsAFifthLineOnlyWhenNot440) {
    const std::string quatro = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=1\r\ntipoSistema=0\r\n";
    struct {
        double hertz;
        const char* extra;
    } casos[] = {{440.0, ""}, {442.0, "diapasao=442.0\r\n"}, {415.3, "diapasao=415.3\r\n"},
                 {400.0, "diapasao=400.0\r\n"}, {480.0, "diapasao=480.0\r\n"}};
    for (const auto& c : casos) {
        ConfiguracoesUsuario().gravar(1, 0, "English", Diapasao::deHertz(c.hertz).value());
        EXPECT_EQ(ler(), quatro + c.extra) << c.hertz;
        EXPECT_EQ(ConfiguracoesUsuario().obterDiapasao(), Diapasao::deHertz(c.hertz)) << c.hertz;
    }
    // Back to 440: the fifth line goes.
    ConfiguracoesUsuario().gravar(1, 0, "English");
    EXPECT_EQ(ler(), quatro);
}

// The mode: a line of its own only when it is not strings-by-hand, read
// back, and read forgivingly (a bad word means the default and costs nothing
// else).
TEST_F(Configuracoes, ModeIsALineOnlyWhenNotTheDefaultAndIsReadForgivingly) {
    const std::string quatro = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=1\r\ntipoSistema=0\r\n";
    const struct {
        ModoAfinacao modo;
        const char* extra;
    } escritos[] = {{ModoAfinacao::cordas, ""},
                    {ModoAfinacao::automatico, "modo=auto\r\n"},
                    {ModoAfinacao::cromatico, "modo=cromatico\r\n"},
                    {ModoAfinacao::todas, "modo=todas\r\n"}};
    for (const auto& c : escritos) {
        ConfiguracoesUsuario().gravar(1, 0, "English", Diapasao(), c.modo);
        EXPECT_EQ(ler(), quatro + c.extra);
        EXPECT_EQ(ConfiguracoesUsuario().obterModo(), c.modo);
    }
    ConfiguracoesUsuario().gravar(1, 0, "English", Diapasao::deHertz(442.0).value(), ModoAfinacao::automatico);
    EXPECT_EQ(ler(), quatro + "diapasao=442.0\r\nmodo=auto\r\n");

    const struct {
        const char* linha;
        ModoAfinacao modo;
    } lidos[] = {{"modo=AUTO", ModoAfinacao::automatico}, {"modo = cromatico ", ModoAfinacao::cromatico},
                 {"modo=", ModoAfinacao::cordas},         {"modo=chromatic", ModoAfinacao::cordas},
                 {"modo=auto!", ModoAfinacao::cordas}};
    for (const auto& c : lidos) {
        escrever(quatro + c.linha + "\r\n");
        const ConfiguracoesUsuario config;
        EXPECT_EQ(config.obterModo(), c.modo) << c.linha;
        EXPECT_EQ(config.obterAfinacaoSelecionada(), 1) << c.linha;
    }
}

// A user's own tuning is also remembered by what names it; the line is
// there only while one is, and a file without it reads as before.
TEST_F(Configuracoes, TheUsersTuningIsNamedOnALineOfItsOwn) {
    const std::string quatro = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=0\r\n";
    escrever(quatro);
    ConfiguracoesUsuario config;
    EXPECT_EQ(config.obterIdentidadeAfinacao(), "");
    config.definirIdentidadeAfinacao("u|Baritone||35,40,45+10.0");
    config.gravar(3, 0, "English", Diapasao::deHertz(442.0).value());
    EXPECT_EQ(ler(), quatro + "diapasao=442.0\r\nafinacaoIdentidade=u|Baritone||35,40,45+10.0\r\n");
    ConfiguracoesUsuario relida;
    EXPECT_EQ(relida.obterIdentidadeAfinacao(), "u|Baritone||35,40,45+10.0");
    EXPECT_EQ(relida.obterAfinacaoSelecionada(), 3);
    relida.definirIdentidadeAfinacao("");
    relida.gravar(3, 0, "English");
    EXPECT_EQ(ler(), quatro);
}

// The held reference note: on only for exactly "1", written as a line of
// its own only while on, after the concert pitch; it costs the other values
// nothing.
TEST_F(Configuracoes, HeldNoteIsALineOfItsOwnOnlyWhileOn) {
    const std::string antes = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=2\r\n";
    const struct {
        const char* linha;
        bool sustentado;
    } casos[] = {{nullptr, false}, {"tomSustentado=1", true}, {"TOMSUSTENTADO = 1 ", true},
                 {"tomSustentado=0", false}, {"tomSustentado=yes", false}, {"tomSustentado=", false}};
    for (const auto& c : casos) {
        escrever(antes + (c.linha ? std::string(c.linha) + "\r\n" : ""));
        const ConfiguracoesUsuario config;
        EXPECT_EQ(config.obterTomSustentado(), c.sustentado) << (c.linha ? c.linha : "(no line)");
        EXPECT_EQ(config.obterAfinacaoSelecionada(), 3);
    }
    ConfiguracoesUsuario config;
    config.definirTomSustentado(true);
    config.gravar(1, 0, "English", Diapasao::deHertz(442.0).value());
    EXPECT_EQ(ler(), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=1\r\ntipoSistema=0\r\ndiapasao=442.0\r\n"
                     "tomSustentado=1\r\n");
    EXPECT_TRUE(ConfiguracoesUsuario().obterTomSustentado());
    config.definirTomSustentado(false);
    config.gravar(1, 0, "English");
    EXPECT_EQ(ler(), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=1\r\ntipoSistema=0\r\n");
}

// The chosen input: a line only when it is not the server's default, read
// back at the next start; a name that would break the file is not kept.
TEST_F(Configuracoes, ChosenInputIsALineOnlyWhenNotTheDefault) {
    const std::string quatro = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=1\r\ntipoSistema=0\r\n";
    const std::pair<const char*, const char*> casos[] = {
        {"", ""},
        {"alsa_input.usb-Mic-00.mono-fallback", "entrada=alsa_input.usb-Mic-00.mono-fallback\r\n"},
        {"bad\r\nname", ""}};
    for (const auto& [nome, linha] : casos) {
        ConfiguracoesUsuario escrita;  // read at start, chosen later, written at the end
        ConfiguracoesUsuario::definirEntrada(nome);
        escrita.gravar(1, 0, "English");
        EXPECT_EQ(ler(), quatro + linha) << nome;
        ConfiguracoesUsuario::definirEntrada("something else");
        ConfiguracoesUsuario lida;
        EXPECT_EQ(ConfiguracoesUsuario::obterEntrada(), *linha ? std::string(nome) : std::string()) << nome;
    }
    ConfiguracoesUsuario::definirEntrada("");
}

// A system-wide install: neither the program's folder nor a file in it may
// be written. The settings live in the user's folder; until they exist
// there, the file beside the program (if any) is read.
TEST_F(Configuracoes, SystemWideInstallKeepsTheSettingsInTheUsersFolder) {
    const std::string instalado = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=1\r\n";
    escrever(instalado);
    fs::permissions(pasta / "quindral.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(pasta / "casa");
    // The program's folder as an install leaves it: the administrator's,
    // open to read.
    fs::permissions(pasta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    test_support::runAsOrdinaryUser({pasta / "casa"}, [&] {
        for (const bool comXdg : {true, false}) {
            SCOPED_TRACE(comXdg ? "XDG_CONFIG_HOME" : "HOME");
            const fs::path usuario = comXdg ? pasta / "casa" / "xdg" : pasta / "casa" / ".config";
            test_support::ScopedEnvironment ambiente(
                {{"HOME", (pasta / "casa").string()}, {"XDG_CONFIG_HOME", comXdg ? usuario.string() : ""}});
            EXPECT_EQ(ConfiguracoesUsuario::caminhoArquivo(), usuario / "quindral" / "quindral.ini");
            EXPECT_EQ(ConfiguracoesUsuario::lerIdioma(), "English");
            ConfiguracoesUsuario config;
            EXPECT_EQ(config.obterAfinacaoSelecionada(), 3);
            config.gravar(5, 2, "Portugues");
            std::ifstream in(usuario / "quindral" / "quindral.ini", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                      "[geral]\r\nidioma=Portugues\r\nafinacaoSelecionada=5\r\ntipoSistema=2\r\n");
            EXPECT_EQ(ConfiguracoesUsuario().obterAfinacaoSelecionada(), 5);
            EXPECT_EQ(ConfiguracoesUsuario::lerIdioma(), "Portugues");
        }
    });
    EXPECT_EQ(ler(), instalado);
}

// A folder we may not write but a file we may: what a plain write kept is
// kept, the file is rewritten where it is.
TEST_F(Configuracoes, WritableFileInAReadOnlyFolderIsRewrittenInPlace) {
    escrever("[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=1\r\n");
    test_support::runAsOrdinaryUser({pasta}, [&] {
        fs::permissions(pasta, fs::perms::owner_read | fs::perms::owner_exec);
        test_support::ScopedEnvironment ambiente({{"XDG_CONFIG_HOME", (pasta / "xdg").string()}});
        EXPECT_EQ(ConfiguracoesUsuario::caminhoArquivo(), pasta / "quindral.ini");
        ConfiguracoesUsuario().gravar(8, 0, "Portugues");
        EXPECT_EQ(ler(), "[geral]\r\nidioma=Portugues\r\nafinacaoSelecionada=8\r\ntipoSistema=0\r\n");
        fs::permissions(pasta, fs::perms::owner_all);
    });
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

// Nowhere to write: silent, the values stay in memory, nothing is lost.
TEST_F(Configuracoes, FailedWriteIsSilentAndKeepsThePreviousFile) {
    const std::string antes = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=1\r\n";
    escrever(antes);
    fs::create_directory(pasta / "xdg");
    test_support::runAsOrdinaryUser({pasta}, [&] {
        fs::permissions(pasta / "quindral.ini", fs::perms::owner_read);
        fs::permissions(pasta / "xdg", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(pasta, fs::perms::owner_read | fs::perms::owner_exec);
        test_support::ScopedEnvironment ambiente({{"XDG_CONFIG_HOME", (pasta / "xdg").string()}});
        ConfiguracoesUsuario config;
        EXPECT_NO_THROW(config.gravar(8, 1, "Outro"));
        EXPECT_EQ(config.obterAfinacaoSelecionada(), 8);
        EXPECT_EQ(ConfiguracoesUsuario::obterIdioma(), "Outro");
        fs::permissions(pasta, fs::perms::owner_all);
        fs::permissions(pasta / "xdg", fs::perms::owner_all);
        fs::permissions(pasta / "quindral.ini", fs::perms::owner_all);
        EXPECT_EQ(ler(), antes);
        EXPECT_TRUE(fs::is_empty(pasta / "xdg"));
    });
}

// A settings file kept elsewhere through a link stays there, with its
// permissions.
TEST_F(Configuracoes, LinkedFileIsWrittenThroughWithItsPermissions) {
    fs::create_directory(pasta / "dados");
    std::ofstream(pasta / "dados" / "config.ini", std::ios::binary) << "[geral]\r\nidioma=English\r\n";
    fs::permissions(pasta / "dados" / "config.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("dados/config.ini", pasta / "quindral.ini");
    ConfiguracoesUsuario().gravar(4, 0, "Portugues");
    EXPECT_TRUE(fs::is_symlink(pasta / "quindral.ini"));
    EXPECT_EQ(ler(), "[geral]\r\nidioma=Portugues\r\nafinacaoSelecionada=4\r\ntipoSistema=0\r\n");
    EXPECT_EQ(fs::status(pasta / "dados" / "config.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta / "dados"), fs::directory_iterator()), 1);
}

TEST_F(Configuracoes, WriteCutShortLeavesThePreviousFileWhole) {
    // A disk that fills up half-way through the write.
    const std::string antes = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=1\r\n";
    escrever(antes);
    ConfiguracoesUsuario config;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit anterior{};
    getrlimit(RLIMIT_FSIZE, &anterior);
    rlimit pequeno = anterior;
    pequeno.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    config.gravar(8, 1, "Portugu\xEAs (Brasil)");
    setrlimit(RLIMIT_FSIZE, &anterior);
    EXPECT_EQ(ler(), antes);
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

// No temporary file can be made and the disk fills up: the file can only be
// rewritten where it is, and a longer file must not overwrite the old one
// half-way.
TEST_F(Configuracoes, FullDiskBehindAReadOnlyFolderLeavesThePreviousFileWhole) {
    const std::string antes = "[geral]\r\nidioma=English\r\nafinacaoSelecionada=3\r\ntipoSistema=1\r\n";
    escrever(antes);
    test_support::runAsOrdinaryUser({pasta}, [&] {
        fs::permissions(pasta, fs::perms::owner_read | fs::perms::owner_exec);
        test_support::ScopedEnvironment ambiente({{"XDG_CONFIG_HOME", (pasta / "xdg").string()}});
        ConfiguracoesUsuario config;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit anterior{};
        getrlimit(RLIMIT_FSIZE, &anterior);
        rlimit cheio = anterior;
        cheio.rlim_cur = antes.size();  // not one byte more
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cheio), 0);
        config.gravar(1234567, 1, "Portugu\xEAs (Brasil)");
        setrlimit(RLIMIT_FSIZE, &anterior);
        fs::permissions(pasta, fs::perms::owner_all);
        EXPECT_EQ(ler(), antes);
    });
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

TEST_F(Configuracoes, SettingsFileThatIsAFolderIsNeitherReadNorReplaced) {
    fs::create_directory(pasta / "quindral.ini");
    EXPECT_EQ(ConfiguracoesUsuario::lerIdioma(), "");
    ConfiguracoesUsuario config;
    EXPECT_NO_THROW(config.gravar(1, 0, "English"));
    EXPECT_TRUE(fs::is_directory(pasta / "quindral.ini"));
}

}  // namespace
