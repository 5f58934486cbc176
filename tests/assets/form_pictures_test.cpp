// The windows load these pictures through Qt's SVG support at run time, so a
// drawing Qt cannot read, or one of the wrong size, shows up only as an empty
// or misplaced control. These tests render them the way the windows will.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Comes from the build; every relative name below resolves against it, and the inventory test
// walks it recursively.
const fs::path formas{QUINDRAL_FORMS_DIR};

// Every picture with the size of the control that shows it.
const std::map<std::string, QSize> tamanhos = {
    {"principal/imagemBackground.svg", {798, 528}},
    {"principal/imgBraco4Cordas.svg", {326, 528}},
    {"principal/imgBraco6Cordas.svg", {326, 528}},
    {"principal/imagemCordaSelecionada.svg", {17, 306}},
    {"principal/imgFimCordaSelecionada1.svg", {16, 62}},
    {"principal/imgFimCordaSelecionada2.svg", {30, 118}},
    {"principal/imgFimCordaSelecionada3.svg", {46, 169}},
    {"principal/imgFimCordaSelecionada4.svg", {46, 174}},
    {"principal/imgFimCordaSelecionada5.svg", {30, 117}},
    {"principal/imgFimCordaSelecionada6.svg", {18, 65}},
    {"principal/imgMoverTarracha1.svg", {81, 89}},
    {"principal/imgMoverTarracha2.svg", {81, 89}},
    {"principal/imgMoverTarracha3.svg", {81, 89}},
    {"principal/imgMoverTarracha4.svg", {89, 104}},
    {"principal/imgMoverTarracha5.svg", {89, 97}},
    {"principal/imgMoverTarracha6.svg", {89, 97}},
    {"principal/imgPonteiro.svg", {163, 163}},
    {"principal/imgBtnFechar.svg", {25, 25}},
    {"principal/imgBtnFecharI.svg", {25, 25}},
    {"principal/imgBtnHelp.svg", {25, 25}},
    {"principal/imgBtnHelpI.svg", {25, 25}},
    {"principal/imgBtnMinimizar.svg", {25, 25}},
    {"principal/imgBtnMinimizarI.svg", {25, 25}},
    {"principal/imgBtnIdioma.svg", {25, 25}},
    {"principal/imgBtnIdiomaI.svg", {25, 25}},
    {"principal/imgBtnSustentar.svg", {25, 25}},
    {"principal/imgBtnSustentarI.svg", {25, 25}},
    {"assistente/imgMicrofone.svg", {176, 102}},
    {"assistente/imagemRodape.svg", {389, 42}},
};

// One QGuiApplication for the process, made on first use, because QSvgRenderer and QPainter need a
// GUI application object. argc and argv are static since Qt keeps referring to them.
QGuiApplication& aplicacao() {
    static int argc = 1;
    static char nome[] = "test_assets_art";
    static char* argv[] = {nome, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Renders the picture at its own default size onto a transparent image, so pixels it does not
// touch keep alpha 0. Returns a null image when Qt cannot read the file.
QImage desenhar(const std::string& relativo) {
    aplicacao();
    QSvgRenderer r(QString::fromStdString((formas / relativo).string()));
    if (!r.isValid()) return {};
    QImage img(r.defaultSize(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r.render(&p);
    return img;
}

// Integer brightness of roughly 0.3 R + 0.6 G + 0.1 B, so opaque (200,100,50) gives
// (600+600+50)/10 = 125. Pixels below half opacity count as 0, so a transparent background never
// reads as bright.
int luminancia(const QImage& img, int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.alpha() < 128 ? 0 : (c.red() * 3 + c.green() * 6 + c.blue()) / 10;
}

class CadaFigura : public testing::TestWithParam<std::string> {};

// One instance per picture: Qt must read it, its default size must equal the control's size, and
// more than 200 pixels must have any opacity.
TEST_P(CadaFigura, IsReadableAtItsControlSizeAndDrawsSomething) {
    const std::string& nome = GetParam();
    aplicacao();
    QSvgRenderer r(QString::fromStdString((formas / nome).string()));
    ASSERT_TRUE(r.isValid()) << nome;
    EXPECT_EQ(r.defaultSize(), tamanhos.at(nome)) << nome;
    const QImage img = desenhar(nome);
    int opacos = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) opacos += img.pixelColor(x, y).alpha() > 0;
    EXPECT_GT(opacos, 200) << nome << " is (almost) empty";
}

// The map's keys in its sorted order, which become the parameters of CadaFigura.
std::vector<std::string> nomes() {
    std::vector<std::string> v;
    for (const auto& [n, s] : tamanhos) v.push_back(n);
    return v;
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// "principal/imgPonteiro.svg" becomes "principal_imgPonteiro_svg".
INSTANTIATE_TEST_SUITE_P(Formas, CadaFigura, testing::ValuesIn(nomes()), [](const auto& info) {
    std::string s = info.param;
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
});

// The inventory works both ways. Every .svg on disk needs a size entry and must be named in the
// README, where only its file name is looked for. Every entry in the map must exist on disk.
TEST(Formas, EveryDrawingIsKnownAndListedInTheReadme) {
    QFile leia(QString::fromStdString((formas / "README.md").string()));
    ASSERT_TRUE(leia.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(leia.readAll());
    std::set<std::string> achados;
    for (const auto& e : fs::recursive_directory_iterator(formas))
        if (e.path().extension() == ".svg") achados.insert(fs::relative(e.path(), formas).generic_string());
    for (const auto& n : achados) {
        EXPECT_TRUE(tamanhos.count(n)) << n << " has no control size in this test";
        EXPECT_TRUE(readme.contains(QString::fromStdString(fs::path(n).filename().string()))) << n << " missing from README.md";
    }
    for (const auto& [n, s] : tamanhos) EXPECT_TRUE(achados.count(n)) << n << " is missing";
}

// The string controls are 17 wide at these window lefts; the neck is drawn at
// 2,2, so each string of the neck must run down the middle of its control.
constexpr int esquerdas[6] = {99, 118, 138, 158, 178, 197};

// comCorda holds the slots that must show a string; every other slot must look like its
// surroundings.
void conferirCordas(const std::string& braco, std::set<int> comCorda) {
    const QImage img = desenhar(braco);
    ASSERT_FALSE(img.isNull());
    for (int y : {300, 395, 470}) {  // between frets, nut to the bottom
        for (int s = 0; s < 6; ++s) {
            // The middle of slot s in picture coordinates: the window left, plus 8 for the middle
            // of a 17-wide control, minus 2 for the neck's offset. For slot 0 this is 99 + 8 − 2 =
            // 105.
            const int x = esquerdas[s] + 8 - 2;
            // Taking the brighter of two adjacent columns still finds a string that straddles a
            // pixel boundary. The background is sampled near both edges of the slot.
            const int corda = std::max(luminancia(img, x, y), luminancia(img, x + 1, y));
            const int lado = std::max(luminancia(img, x - 7, y), luminancia(img, x + 8, y));
            // A string must be more than 40 brighter than its sides. An empty slot may be no more
            // than 10 brighter.
            if (comCorda.count(s))
                EXPECT_GT(corda, lado + 40) << braco << ": no string under slot " << s << " at y " << y;
            else
                EXPECT_LE(corda, lado + 10) << braco << ": a string under empty slot " << s << " at y " << y;
        }
    }
}

TEST(Formas, StringsOfTheNecksLieUnderTheirSlots) {
    conferirCordas("principal/imgBraco6Cordas.svg", {0, 1, 2, 3, 4, 5});
    // The four-string neck uses slots 1 to 4, leaving the outer two empty.
    conferirCordas("principal/imgBraco4Cordas.svg", {1, 2, 3, 4});
}

TEST(Formas, SelectedStringIsLitInTheMiddleOfItsControl) {
    const QImage img = desenhar("principal/imagemCordaSelecionada.svg");
    for (int y : {0, 150, 305}) {
        // At the top, middle and last row, column 8 (the middle of the 17-wide picture) must be
        // bright and both edge columns nearly transparent.
        EXPECT_GT(luminancia(img, 8, y), 200) << "y " << y;
        EXPECT_LT(img.pixelColor(0, y).alpha(), 40) << "y " << y;
        EXPECT_LT(img.pixelColor(16, y).alpha(), 40) << "y " << y;
    }
}

// The window turns the needle counter-clockwise by its angle about the
// picture's centre, so at rest it must point straight up from that centre.
TEST(Formas, NeedlePointsStraightUpFromTheCentre) {
    const QImage img = desenhar("principal/imgPonteiro.svg");
    // An alpha-weighted centroid; the 0.5 offsets measure from pixel centres, so the centre of the
    // 163-wide picture is 81.5.
    double somaX = 0, somaY = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double a = img.pixelColor(x, y).alphaF();
            somaX += a * (x + 0.5), somaY += a * (y + 0.5), n += a;
        }
    ASSERT_GT(n, 0);
    // The mass must sit on the vertical centre line and at least 5 pixels above the pivot, which
    // is what pointing up means.
    EXPECT_NEAR(somaX / n, 81.5, 1.5);
    EXPECT_LT(somaY / n, 81.5 - 5);
    // Spot checks: opaque near the tip, empty well below the pivot and to the left of it.
    EXPECT_GT(img.pixelColor(81, 35).alpha(), 150);   // near the tip
    EXPECT_EQ(img.pixelColor(81, 140).alpha(), 0);     // nothing far below the pivot
    EXPECT_EQ(img.pixelColor(20, 81).alpha(), 0);      // nor to the sides
}

}  // namespace
