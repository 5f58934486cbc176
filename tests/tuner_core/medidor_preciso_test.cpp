// The precise reading as the main window and the tracking tool use it: a
// recorder on the stepped device handing its samples over as they come,
// blocks of an 8-bit sine, and a fresh reading at each tick for the target
// set.

#include "tuner/core/medidor_preciso.h"

#include "audio/captura_afinador.h"
#include "audio/fft.h"
#include "audio/recorder.h"
#include "platform/wavein/stepped_device.h"
#include "tests/audio/audio_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kBloco = captura_afinador::kTamanhoBuffer;
constexpr double kTaxa = captura_afinador::kTaxaAmostragem;

double cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

class MedidorPrecisoTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::app();
        captura_afinador::configurar(gravador, fft);
        medidor.definirAoMedir([this] { ++avisos; });
        gravador.OnFresh = [this](TRecorder*, const int* valores, int n) { medidor.acrescentar(valores, n); };
        audiotest::pump();
        gravador.Start();
    }

    // One block of a sine of `hz`, 100 steps high, continuing the last one.
    void bloco(double hz) {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(kBloco));
        for (int i = 0; i < kBloco; ++i) {
            const double t = (inicio + i) / kTaxa;
            b[std::size_t(i)] = std::uint8_t(std::lround(128.0 + 100.0 * std::sin(2 * std::numbers::pi * hz * t)));
        }
        inicio += kBloco;
        ASSERT_TRUE(microfone.completeBlock(b));
        audiotest::pump();
        medidor.atualizar();  // the tick after it
    }

    platform::wavein::SteppedDevice microfone;
    TRecorder gravador;
    TFFT fft;
    MedidorPreciso medidor{gravador, kTaxa, captura_afinador::kDegrauAmostra};
    int avisos = 0;
    long inicio = 0;
};

TEST_F(MedidorPrecisoTest, EachTickReadsTheTargetsStringFromTheNewestSamples) {
    medidor.definirAlvo(110.0);
    bloco(110.3);
    bloco(110.3);
    EXPECT_EQ(avisos, 2);
    ASSERT_TRUE(medidor.leitura());
    EXPECT_NEAR(cents(medidor.leitura()->hertz, 110.3), 0.0, 0.01);
    EXPECT_NEAR(medidor.leitura()->cents, cents(110.3, 110.0), 0.01);
    // A tick with nothing new keeps the reading and says nothing.
    medidor.atualizar();
    EXPECT_EQ(avisos, 2);
    ASSERT_TRUE(medidor.leitura());

    // Another target drops the reading at once; the next tick reads the
    // samples already there for it: nothing near E2.
    medidor.definirAlvo(82.4069);
    EXPECT_FALSE(medidor.leitura());
    EXPECT_EQ(avisos, 3);
    medidor.definirAlvo(82.4069);  // the same target again changes nothing
    EXPECT_EQ(avisos, 3);
    medidor.atualizar();
    EXPECT_FALSE(medidor.leitura());
    EXPECT_EQ(avisos, 4);
    bloco(110.3);
    EXPECT_FALSE(medidor.leitura());

    medidor.definirAlvo(std::nullopt);
    bloco(82.0);
    EXPECT_FALSE(medidor.leitura());
}

TEST_F(MedidorPrecisoTest, OpeningTheDeviceAgainStartsTheHistoryAfresh) {
    medidor.definirAlvo(110.0);
    for (int i = 0; i < 3; ++i) bloco(108.0);
    ASSERT_TRUE(medidor.leitura());
    gravador.Stop();
    gravador.Close();
    gravador.Start();
    audiotest::pump();
    EXPECT_FALSE(medidor.leitura());
    // 112 Hz alone: the 108 Hz from before the opening would pull it.
    bloco(112.0);
    ASSERT_TRUE(medidor.leitura());
    EXPECT_NEAR(cents(medidor.leitura()->hertz, 112.0), 0.0, 0.05);
}

TEST_F(MedidorPrecisoTest, WhileTheAssistantIsActiveTheReadingIsLeftAsItWas) {
    bool ativo = false;
    medidor.definirAssistenteAtivo([&] { return ativo; });
    medidor.definirAlvo(110.0);
    for (int i = 0; i < 4; ++i) bloco(109.0);
    ASSERT_TRUE(medidor.leitura());
    const int antes = avisos;
    ativo = true;
    for (int i = 0; i < 4; ++i) bloco(111.0);
    EXPECT_EQ(avisos, antes);
    EXPECT_NEAR(medidor.leitura()->hertz, 109.0, 0.001);
    // The samples went into the history all the same.
    ativo = false;
    bloco(111.0);
    ASSERT_TRUE(medidor.leitura());
    EXPECT_NEAR(medidor.leitura()->hertz, 111.0, 0.001);
}


// The capture is asked for short deliveries only while something sounds:
// long before anything has, short from the first sound, long again once 2 s
// of samples have passed in silence, and long after the device opens again.
TEST_F(MedidorPrecisoTest, AsksForShortDeliveriesOnlyWhileSomethingSounds) {
    EXPECT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaEmSilencioMs);
    bloco(0.0);
    EXPECT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaEmSilencioMs);
    bloco(110.0);
    EXPECT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaComSomMs);
    // 4069-frame blocks of silence: 5 of them (1.85 s) are not yet 2 s.
    for (int i = 0; i < 5; ++i) bloco(0.0);
    EXPECT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaComSomMs);
    bloco(0.0);
    EXPECT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaEmSilencioMs);
    bloco(110.0);
    ASSERT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaComSomMs);
    gravador.Stop();
    gravador.Close();
    gravador.Start();
    audiotest::pump();
    EXPECT_EQ(medidor.periodoEntrega(), MedidorPreciso::kEntregaEmSilencioMs);
}

}  // namespace
