// The real start-up on the screen this process was given (see
// CMakeLists.txt): a scaled desktop starts normally with the main window at
// its designed size in logical pixels; fonts enlarged beyond the scale get
// only the resolution message. QUINDRAL_TELA_ESPERADA says which.
#include "tests/app/programa_fixture.h"

#include <cstdlib>

namespace {

using namespace teste_programa;

class ProgramaNaTela : public Programa {
protected:
    void SetUp() override {
        telaReal = true;
        Programa::SetUp();
    }
};

TEST_F(ProgramaNaTela, IniciaConformeATela) {
    const char* esperado = std::getenv("QUINDRAL_TELA_ESPERADA");
    ASSERT_NE(esperado, nullptr) << "run through ctest";
    pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    pasta.escrever("quindral.ini", "[geral]\r\nidioma=Portugues\r\n");
    QSize tamanho;
    qreal escala = 0;
    quandoVisivel<TformPrincipal>([&](TformPrincipal& p) {
        tamanho = p.size();
        escala = p.devicePixelRatioF();
        p.btnSairClick();
    });
    EXPECT_EQ(executar(), 0);
    if (std::string(esperado) == "erroPPP") {
        EXPECT_THAT(mensagens, ElementsAre("Zelmora Quindral 2.0 | Use 96 PPP."));
        EXPECT_EQ(janelasCriadas, 0);
    } else {
        EXPECT_TRUE(mensagens.empty());
        EXPECT_EQ(tamanho, QSize(802, 532));
        EXPECT_EQ(escala, std::stod(esperado));
    }
}

}  // namespace
