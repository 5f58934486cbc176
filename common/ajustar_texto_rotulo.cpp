#include "common/ajustar_texto_rotulo.h"

#include <algorithm>
#include <string>

#include "platform/ui/label.h"

namespace {
const std::string kReticencias = "...";
}

void ajustarTextoRotulo(platform::ui::Label& rotulo, int largura) {
    const int esquerda = rotulo.x();
    if (rotulo.width() > largura) {
        // The label grows with its text, so the longest prefix that fits is
        // found by doubling and then halving: a few measurements of short
        // texts, however long the name a tunings file gives.
        const std::string texto = rotulo.caption();
        const auto cabe = [&](std::size_t n) {
            rotulo.setCaption(texto.substr(0, n) + kReticencias);
            return rotulo.width() <= largura;
        };
        std::size_t cabem = 0;  // "..." alone ends the shortening, fitting or not
        std::size_t naoCabem = std::min<std::size_t>(1, texto.size());  // the shortest known not to, or all
        while (naoCabem < texto.size() && cabe(naoCabem)) {
            cabem = naoCabem;
            naoCabem = std::min(naoCabem * 2, texto.size());
        }
        while (naoCabem - cabem > 1) {
            const std::size_t meio = cabem + (naoCabem - cabem) / 2;
            if (cabe(meio)) cabem = meio;
            else naoCabem = meio;
        }
        if (!texto.empty()) rotulo.setCaption(texto.substr(0, cabem) + kReticencias);
        rotulo.setLeft(esquerda + (largura - rotulo.width()) / 2);
    } else {
        rotulo.setWidth(largura);
        rotulo.setLeft(esquerda);
    }
}
