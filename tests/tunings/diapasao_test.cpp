/*
 * Tests Diapasao, a concert pitch read and reported in tenths of a hertz and kept between 400.0
 * and 480.0 Hz. The tests cover parsing text, stepping up and down, and the note frequencies and
 * cents offset that follow from the pitch. They also test AlvosAfinacao, which moves a tuning's
 * target frequencies and string bands with that pitch. At the default of 440 Hz, both must give
 * exactly the same doubles as nota::frequencia and Afinacao.
 */
#include "tunings/diapasao.h"

#include <cmath>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "tunings/afinacao.h"
#include "tunings/alvos_afinacao.h"
#include "tunings/nota.h"

namespace {

// Only for pitches known to be in range: value() on an empty optional throws
// std::bad_optional_access and ends the test.
Diapasao em(double hertz) { return Diapasao::deHertz(hertz).value(); }

// Compares the stored bytes rather than using ==, so a result that differs from the reference only
// in its last bit still fails.
bool mesmosBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Accepted texts round to the nearest tenth (441.55 gives 4416, 479.96 gives 4800). A text is
// refused if its value falls outside 400.0..480.0, or if it uses a comma, an exponent, a sign, a
// unit or stray characters.
TEST(DiapasaoTest, TextIsReadForgivinglyAsTenthsInsideTheRange) {
    struct {
        const char* texto;
        std::optional<int> decimos;  // nothing: not a concert pitch
    } casos[] = {
        {"442.0", 4420}, {"442", 4420},  {"415.3", 4153}, {"400.0", 4000}, {"480.0", 4800},
        {"441.55", 4416}, {"479.96", 4800}, {"0442.0", 4420},
        {"", std::nullopt},      {"abc", std::nullopt},   {"442,0", std::nullopt}, {"399.9", std::nullopt},
        {"480.1", std::nullopt}, {"-440", std::nullopt},  {"inf", std::nullopt},   {"nan", std::nullopt},
        {"4.4e2", std::nullopt}, {"442.0 Hz", std::nullopt}, {".", std::nullopt},  {"1.2.3", std::nullopt},
        {"99999999999999999999999999999", std::nullopt},
    };
    for (const auto& c : casos) {
        const std::optional<Diapasao> d = Diapasao::deTexto(c.texto);
        // ASSERT ends the test on a mismatch, so the dereference of c.decimos below only runs when
        // a value was expected.
        ASSERT_EQ(d.has_value(), c.decimos.has_value()) << "'" << c.texto << "'";
        if (d) {
            EXPECT_EQ(d->decimos(), *c.decimos) << "'" << c.texto << "'";
        }
    }
}

// somar counts in tenths of a hertz, so somar(10) is +1.0 Hz, and results are clamped to the
// range.
TEST(DiapasaoTest, DefaultIsA440AndStepsStayInsideTheRange) {
    EXPECT_TRUE(Diapasao().padrao());
    EXPECT_EQ(Diapasao().hertz(), 440.0);
    EXPECT_EQ(Diapasao().texto(), "440.0");
    EXPECT_EQ(em(442.0).texto(), "442.0");
    EXPECT_EQ(em(415.3).texto(), "415.3");
    // Ten steps of 0.1 Hz from 440 come back to exactly 440: no drift.
    Diapasao d;
    for (int i = 0; i < 10; ++i) d = d.somar(1);
    EXPECT_EQ(d, em(441.0));
    for (int i = 0; i < 10; ++i) d = d.somar(-1);
    EXPECT_TRUE(d.padrao());
    // 479.5 + 1.0 = 480.5 is clamped to 480.0, and 400.4 - 1.0 = 399.4 is raised to 400.0.
    EXPECT_EQ(em(479.5).somar(10).texto(), "480.0");
    EXPECT_EQ(em(400.4).somar(-10).texto(), "400.0");
    // NaN fails every range comparison, so deHertz must refuse it rather than let it through.
    EXPECT_FALSE(Diapasao::deHertz(std::nan("")));
}

TEST(DiapasaoTest, TargetsFollowThePitchAndAre440sOwnBitsAtTheDefault) {
    for (std::int32_t n = 0; n <= nota::notaMaxima; ++n)
        EXPECT_TRUE(mesmosBits(Diapasao().frequencia(n), nota::frequencia(n))) << "note " << n;
    // Note 69 is the reference note itself, so it takes the pitch exactly.
    EXPECT_EQ(em(442.0).frequencia(69), 442.0);
    // Note 40 is 29 semitones below 69.
    EXPECT_DOUBLE_EQ(em(442.0).frequencia(40), 442.0 * std::pow(2.0, -29.0 / 12.0));
    // Note 57 is 12 semitones below 69: 415 / 2 = 207.5.
    EXPECT_DOUBLE_EQ(em(415.0).frequencia(57), 207.5);
    // 1200 · log2(442/440) ≈ 7.85 cents; for 415 the same formula gives ≈ -101.27.
    EXPECT_NEAR(em(442.0).centsDe440(), 7.85, 0.005);
    EXPECT_NEAR(em(415.0).centsDe440(), -101.27, 0.005);
}

TEST(AlvosAfinacaoTest, BandsAndTargetsMoveWithThePitch) {
    const Afinacao guitarra = Afinacao::criar("Guitar", "", {40, 45, 50, 55, 59, 64});
    // At the default pitch, the targets and the band test for each whole hertz from 0 to 499 must
    // agree with the plain Afinacao, string by string.
    const AlvosAfinacao a440(guitarra, Diapasao());
    ASSERT_EQ(a440.quantidade(), 6);
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(mesmosBits(a440.frequencia(i), guitarra.obterFrequencia(i)));
        for (std::int32_t f = 0; f < 500; ++f)
            ASSERT_EQ(a440.pertence(f, i), guitarra.pertenceACorda(f, i)) << "string " << i << ", " << f << " Hz";
    }
    // A2 at 415: 103.75 Hz, band 80.69..126.81 Hz; at 440 it reaches 134.44.
    const AlvosAfinacao a415(guitarra, em(415.0));
    // A2 is note 45, 24 semitones below 69: 415 / 4 = 103.75.
    EXPECT_DOUBLE_EQ(a415.frequencia(1), 103.75);
    EXPECT_FALSE(a415.pertence(80, 1));
    EXPECT_TRUE(a415.pertence(81, 1));
    EXPECT_TRUE(a415.pertence(126, 1));
    EXPECT_FALSE(a415.pertence(127, 1));
    // The same 127 Hz still falls in string 1's band at 440 Hz.
    EXPECT_TRUE(guitarra.pertenceACorda(127, 1));
}

}  // namespace
