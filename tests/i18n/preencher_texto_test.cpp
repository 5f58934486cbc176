/*
 * Checks preencherTexto against one table and one map. Each {name} found in the map is replaced by
 * its value wherever it occurs. Unknown names, unclosed or stray braces and empty text pass
 * through unchanged, and a replaced value is not scanned again.
 */
#include "i18n/preencher_texto.h"

#include <gtest/gtest.h>

namespace {

TEST(PreencherTexto, FillsTheNamedFieldsAndLeavesEveryOtherBraceAlone) {
    const struct {
        const char* modelo;
        const char* esperado;
    } casos[] = {
        {"Heard {nota} at {hz} Hz: concert pitch {diapasao} Hz", "Heard A4 at 443.0 Hz: concert pitch 443.0 Hz"},
        {"{hz}{hz}", "443.0443.0"},
        {"A4 = {hz} Hz", "A4 = 443.0 Hz"},
        {"{outro} {hz", "{outro} {hz"},
        {"{{hz}}", "{443.0}"},
        {"} { {} {nota}", "} { {} A4"},
        {"", ""},
        {"{valor}", "{hz}"},  // a value is never expanded again
    };
    for (const auto& c : casos)
        EXPECT_EQ(preencherTexto(c.modelo, {{"nota", "A4"}, {"hz", "443.0"}, {"diapasao", "443.0"}, {"valor", "{hz}"}}),
                  c.esperado)
            << c.modelo;
}

}  // namespace
