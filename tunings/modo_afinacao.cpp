/*
 * Maps each tuner mode to its settings word and back, and steps through the modes in a cycle.
 * deTexto lowercases the word and compares it with texto of every mode, so the two stay inverse.
 */
#include "tunings/modo_afinacao.h"

#include <cctype>
#include <string>

namespace modo_afinacao {

const char* texto(ModoAfinacao modo) {
    switch (modo) {
    case ModoAfinacao::automatico: return "auto";
    case ModoAfinacao::cromatico: return "cromatico";
    case ModoAfinacao::todas: return "todas";
    // cordas falls out of the switch so that the final return also covers any value not named.
    case ModoAfinacao::cordas: break;
    }
    return "cordas";
}

std::optional<ModoAfinacao> deTexto(std::string_view texto) {
    std::string minusculo;
    // Cast to unsigned char, as tolower requires for bytes above 0x7F; "AUTO" becomes "auto" and
    // matches automatico.
    for (const char c : texto) minusculo += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const ModoAfinacao modo : {ModoAfinacao::cordas, ModoAfinacao::automatico, ModoAfinacao::cromatico, ModoAfinacao::todas})
        if (minusculo == modo_afinacao::texto(modo)) return modo;
    return std::nullopt;
}

ModoAfinacao seguinte(ModoAfinacao modo) {
    switch (modo) {
    case ModoAfinacao::cordas: return ModoAfinacao::automatico;
    case ModoAfinacao::automatico: return ModoAfinacao::cromatico;
    case ModoAfinacao::cromatico: return ModoAfinacao::todas;
    case ModoAfinacao::todas: break;
    }
    return ModoAfinacao::cordas;
}

}  // namespace modo_afinacao
