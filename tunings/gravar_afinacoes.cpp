/*
 * Builds the text of a user tunings file from records, in vector order. textoArquivoAfinacoes
 * writes the XML declaration and an explanatory comment, then one Afinacao element per record,
 * passing every text through escapar, which first converts from Windows-1252 to UTF-8 and then
 * escapes markup. A string's offset is written only when it is not 0, formatted by textoCents.
 */
#include "tunings/gravar_afinacoes.h"

#include <charconv>
#include <cmath>

#include "platform/core/cp1252.h"
#include "tunings/afinacao.h"
#include "tunings/nota.h"

namespace {

std::string escapar(const std::string& texto) {
    std::string s;
    // Bytes of multibyte UTF-8 sequences are 0x80 or above once cast to unsigned, so they pass the
    // check at the default case unchanged.
    for (const char c : platform::cp1252ToUtf8(texto)) {
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        // Text never holds line breaks; one typed by hand would be packed to a blank anyway.
        case '\r':
        case '\n':
        case '\t': s += ' '; break;
        default:
            // Other controls cannot stand in an XML document at all.
            if (static_cast<unsigned char>(c) >= 0x20) s += c;
        }
    }
    return s;
}

}  // namespace

std::string textoCents(double cents) {
    char texto[32];
    // Fixed format gives the shortest text that reads back to the same double: 10.0 becomes "10",
    // 3.25 becomes "3.25"; the sign is added separately below.
    const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, std::fabs(cents), std::chars_format::fixed);
    // On a conversion error the digits are left empty.
    std::string s(texto, erro == std::errc() ? fim : texto);
    // Whole values get ".0", so 10.0 ends as "+10.0"; -0.0 is not below 0 and takes "+".
    if (s.find('.') == std::string::npos) s += ".0";
    return (cents < 0 ? "-" : "+") + s;
}

std::string textoArquivoAfinacoes(const std::vector<const Afinacao*>& afinacoes) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!-- Your own tunings, kept by the tuner: shown after the shipped ones.\n"
                    "     Notes are MIDI numbers (69 = A 440 Hz), string 0 first; cents=\"+10.0\"\n"
                    "     tunes a string that far above its note (-50.0 to +50.0). -->\n"
                    "<Afinacoes>\n";
    for (const Afinacao* a : afinacoes) {
        s += "  <Afinacao>\n";
        s += "    <instrumento>" + escapar(a->obterInstrumento()) + "</instrumento>\n";
        // An empty tuning type writes no element; the reader leaves the text empty when the
        // element is absent.
        if (!a->obterTipoAfinacao().empty())
            s += "    <tipoAfinacao>" + escapar(a->obterTipoAfinacao()) + "</tipoAfinacao>\n";
        s += "    <numeroCordas>" + std::to_string(a->obterNumeroCordas()) + "</numeroCordas>\n";
        s += "    <frequenciasMIDI>\n      ";
        std::string nomes;
        for (std::int32_t i = 0; i < a->obterNumeroCordas(); ++i) {
            const double cents = a->obterDesvioCents(i);
            // A zero offset writes a bare element, which the reader takes as 0 cents.
            s += cents == 0.0 ? "<nota>" : "<nota cents=\"" + textoCents(cents) + "\">";
            s += std::to_string(a->obterNotaMIDI(i)) + "</nota>";
            if (i > 0) nomes += ' ';
            nomes += escapar(nota::nomeComOitava(a->obterNotaMIDI(i)));
        }
        // The names follow the numbers as a comment, e.g. notes 40 45 50 give "E2 A2 D3".
        s += " <!-- " + nomes + " -->\n    </frequenciasMIDI>\n  </Afinacao>\n";
    }
    s += "</Afinacoes>\n";
    return s;
}
