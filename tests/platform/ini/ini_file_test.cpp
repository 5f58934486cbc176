/*
 * Checks that IniFile, built either from text or from a file path, finds a key by section and key
 * name and returns the caller's default when nothing matches. A parameterised suite passes each
 * Caso text through fromText and then readString. Two plain tests cover paths that cannot be read
 * and the bytes of a real temporary file.
 */
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

using platform::ini::IniFile;

// One input text, the lookup made on it, and the string readString must return.
struct Caso {
    const char* texto;
    const char* secao;
    const char* chave;
    const char* esperado;  // "<default>" when the default should come back
};

class Leitura : public ::testing::TestWithParam<Caso> {};

TEST_P(Leitura, MatchesNamesAndCleansValues) {
    const Caso& c = GetParam();
    const auto ini = IniFile::fromText(c.texto);
    // The input text is streamed after a failure so the failing case shows what was parsed.
    EXPECT_EQ(ini.readString(c.secao, c.chave, "<default>"), c.esperado) << c.texto;
}

// The cases set these rules. Section and key names match regardless of ASCII case, and lines may
// end in CR LF, a lone CR or LF. Spaces around names and values are trimmed. One pair of matching
// quotes is stripped, but a lone quote stays. Only the first '=' splits, so "a=b" survives. A ';'
// line, a line without '=', a key before any section or a key in another section gives the
// default. The first value wins, and only the first block of a repeated section is searched. A
// last line with no newline still counts.
INSTANTIATE_TEST_SUITE_P(
    Casos, Leitura,
    ::testing::Values(
        Caso{"[geral]\r\nidioma=English\r\n", "geral", "idioma", "English"},
        Caso{"[GERAL]\nIDIOMA=English\n", "geral", "idioma", "English"},
        Caso{"[especificacaoidioma]\rnomeidioma=X\r", "EspecificacaoIdioma", "nomeIdioma", "X"},
        Caso{"  [ geral ]  \n  idioma  =   Portugu\xEAs (Brasil)  \n", "geral", "idioma", "Portugu\xEAs (Brasil)"},
        Caso{"[geral]\nidioma=\"English\"\n", "geral", "idioma", "English"},
        Caso{"[geral]\nidioma= ' English ' \n", "geral", "idioma", " English "},
        Caso{"[geral]\nidioma=\"English\n", "geral", "idioma", "\"English"},
        Caso{"[geral]\nidioma=\n", "geral", "idioma", ""},
        Caso{"[geral]\nidioma=a=b\n", "geral", "idioma", "a=b"},
        Caso{"[geral]\n;idioma=x\n", "geral", "idioma", "<default>"},
        Caso{"[geral]\nidioma\n", "geral", "idioma", "<default>"},
        Caso{"idioma=x\n[geral]\n", "geral", "idioma", "<default>"},
        Caso{"[outra]\nidioma=x\n", "geral", "idioma", "<default>"},
        Caso{"[geral]\nidioma=1\nidioma=2\n[geral]\nidioma=3\n", "geral", "idioma", "1"},
        Caso{"[geral]\n[geral]\nidioma=3\n", "geral", "idioma", "<default>"},
        Caso{"[\xC1rea]\nchave=v\n", "\xE1rea", "chave", "v"},
        Caso{"[geral]\r\n\r\nidioma=x", "geral", "idioma", "x"}),
    [](const auto& info) { return "caso" + std::to_string(info.index); });

// A path that does not exist and a path that names a directory both give the default rather than
// failing.
TEST(IniFile, MissingOrUnreadableFileGivesDefaults) {
    const IniFile missing("/nonexistent/quindral/settings.ini");
    EXPECT_EQ(missing.readString("geral", "idioma", "d"), "d");
    const IniFile directory("/tmp");
    EXPECT_EQ(directory.readString("geral", "idioma", "d"), "d");
}

TEST(IniFile, ReadsFileBytesUnchanged) {
    char tmpl[] = "/tmp/quindral-ini-XXXXXX";
    // mkstemp makes a unique name. The descriptor is closed at once and the file is rewritten in
    // binary mode so the CR LF and the non-ASCII byte reach the disk unchanged.
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(tmpl, std::ios::binary) << "[Geral]\r\nidioma=Portugu\xEAs\r\n";
    const IniFile ini(tmpl);
    EXPECT_EQ(ini.readString("geral", "IDIOMA", ""), "Portugu\xEAs");
    // The file is removed after the check; an EXPECT failure does not return early, so cleanup
    // still runs.
    std::remove(tmpl);
}

}  // namespace
