// The help page every language file in the application folder names, as the
// build assembles them: the page is there, reads as UTF-8, covers every
// topic from its table of contents, and everything it links to exists.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "i18n/idioma.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPasta = QUINDRAL_APP_DIR;

// The sections every page carries, by id, whatever its language.
const char* const kTopicos[] = {"microphone", "strings",      "needle",    "tunings",
                                "settings",   "tunings-file", "languages", "messages"};

// Stems of the language files the build put in the folder, so a language
// added later is checked without naming it here.
std::vector<std::string> idiomasNaPasta() {
    std::vector<std::string> stems;
    for (const auto& entrada : fs::directory_iterator(kPasta))
        if (entrada.is_regular_file() && entrada.path().extension() == ".idm")
            stems.push_back(entrada.path().stem().string());
    std::sort(stems.begin(), stems.end());
    return stems;
}

std::string lerTudo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first group of every match of `padrao` in `html`.
std::set<std::string> valores(const std::string& html, const char* padrao) {
    const std::regex re(padrao);
    std::set<std::string> r;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        r.insert((*it)[1].str());
    return r;
}

bool utf8(const std::string& bytes) {
    QStringDecoder decodificador(QStringDecoder::Utf8);
    const QString texto = decodificador(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decodificador.hasError();
}

TEST(PaginasAjuda, EveryLanguageNamesAPageCoveringEveryTopic) {
    const auto stems = idiomasNaPasta();
    ASSERT_GE(stems.size(), 2u) << "no language files in " << kPasta;
    for (const std::string& stem : stems) {
        SCOPED_TRACE(stem);
        const Idioma idioma(kPasta.string() + "/", stem + ".idm", stem + ".dat");
        const std::string caminho = idioma.obterTexto("parametros", "caminhoAjuda");
        ASSERT_FALSE(caminho.empty());
        const fs::path pagina = kPasta / caminho;
        ASSERT_TRUE(fs::is_regular_file(pagina)) << pagina;
        const std::string html = lerTudo(pagina);
        EXPECT_TRUE(utf8(html));

        const auto ids = valores(html, R"(\sid="([^"]*)\")");
        const auto ancoras = valores(html, R"(href="#([^"]*)\")");
        for (const char* topico : kTopicos) {
            EXPECT_TRUE(ids.count(topico)) << "no section " << topico;
            EXPECT_TRUE(ancoras.count(topico)) << "the contents do not lead to " << topico;
        }
        for (const std::string& ancora : ancoras) EXPECT_TRUE(ids.count(ancora)) << "#" << ancora << " leads nowhere";

        // Stylesheets, pictures, other pages: beside the page, as the build copies them.
        for (const std::string& alvo : valores(html, R"((?:href|src)="([^"#][^"]*)\")")) {
            if (alvo.find("://") != std::string::npos || alvo.rfind("mailto:", 0) == 0) continue;
            EXPECT_TRUE(fs::exists(pagina.parent_path() / alvo)) << alvo << " is missing";
        }
    }
}

}  // namespace
