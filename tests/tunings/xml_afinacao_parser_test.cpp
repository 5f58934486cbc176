/*
 * Tests XMLAfinacaoParser::lerArquivo and expandirChaves. Each case builds XML text with the
 * helpers below, writes it through the fixture's escrever, reads it with the fixture's leitor_,
 * and compares the records' descriptions. The cases cover which entries become records, how much
 * survives malformed hand edits, the limits on entity expansion and file size, text encoding, and
 * the errors raised. The last tests fill the fixture's idioma_ table and check how "#" keys in
 * names are replaced by its texts.
 */
#include "tunings/xml_afinacao_parser.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/xml/xml_scanner.h"
#include "tests/tunings/fixture.h"

namespace {

// One entry; an empty text leaves its element out.
std::string entrada(const std::string& instrumento, const std::string& tipo, const std::string& cordas,
                    const std::vector<std::string>& notas) {
    std::string s = "<Afinacao>";
    // Leaving the element out is what lets cases test a missing instrument, type or count.
    if (!instrumento.empty()) s += "<instrumento>" + instrumento + "</instrumento>";
    if (!tipo.empty()) s += "<tipoAfinacao>" + tipo + "</tipoAfinacao>";
    if (!cordas.empty()) s += "<numeroCordas>" + cordas + "</numeroCordas>";
    // The notes wrapper is always written, even with no notes.
    s += "<frequenciasMIDI>";
    for (const auto& n : notas) s += "<nota>" + n + "</nota>";
    return s + "</frequenciasMIDI></Afinacao>\n";
}

// Wraps entries in the root element expected by the reader.
std::string documento(const std::string& entradas) { return "<Afinacoes>\n" + entradas + "</Afinacoes>\n"; }

// Six-string and four-string note lists: E A D G B E and E A D G.
const std::vector<std::string> seis = {"40", "45", "50", "55", "59", "64"};
const std::vector<std::string> quatro = {"28", "33", "38", "43"};
// Good entries to stand around the one a case is about.
const std::string antes = entrada("Before", "T", "1", {"69"});
const std::string depois = entrada("After", "", "1", {"57"});

// A document type whose entity e10 expands to 10^10 copies of e0, after the
// declarations `outras`.
std::string bomba(const std::string& outras = "") {
    // e0 is 12 characters, and each level holds 10 references to the one below. So e10 would
    // expand to 12 × 10^10 ≈ 1.2 × 10^11 characters. Declarations passed in `outras` come before
    // e0.
    std::string xml = "<!DOCTYPE Afinacoes [" + outras + "<!ENTITY e0 \"GuitarGuitar\">";
    for (int i = 1; i <= 10; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]>";
}

// A document and the descriptions of the records it must give.
struct Leitura {
    const char* nome;
    std::string xml;
    std::string descricoes;
};

// Runs in a temporary folder from PastaTemporaria, which also supplies leitor_, escrever, pasta_
// and idioma_.
class LeitorTest : public PastaTemporaria {
protected:
    // Descriptions of the records read from `xml`, joined by " | ".
    std::string ler(const std::string& xml) {
        // An empty result means no records. A record with empty texts still adds its separator.
        std::string out;
        for (const Afinacao& a : leitor_.lerArquivo(escrever(xml))) {
            if (!out.empty()) out += " | ";
            out += a.obterDescricao();
        }
        return out;
    }
};

TEST_F(LeitorTest, WhichEntriesBecomeRecords) {
    // An entry is kept only if its note count equals numeroCordas and the count comes before the
    // notes. Out-of-range counts or notes drop the whole entry; the neighbours are still read and
    // nothing carries over between entries. Notes 0 and 126 are kept, while 127 and -1 are not.
    // Numbers may be hexadecimal: $1C = 28, x21 = 33, 0X26 = 38, +43 = 43, giving E, A, D, G. A
    // malformed or unclosed tail keeps the entries completed before it.
    const Leitura casos[] = {
        {"empty file", "", ""},
        {"no entries", "<Afinacoes><Outra><numeroCordas>1</numeroCordas></Outra></Afinacoes>", ""},
        {"three in file order",
         documento(entrada("Guitar", "Drop D", "6", {"38", "45", "50", "55", "59", "64"}) +
                   entrada("Bass", "", "4", quatro) + entrada("Uke", "GCEA", "4", {"67", "60", "64", "69"})),
         "Guitar (Drop D) - D, A, D, G, B, E | Bass - E, A, D, G | Uke (GCEA) - G, C, E, A"},
        {"five or seven numbers for six, neighbours read, nothing inherited",
         documento(antes + entrada("Five", "T5", "6", {"40", "45", "50", "55", "59"}) + entrada("", "", "4", quatro) +
                   entrada("Seven", "T7", "6", {"40", "45", "50", "55", "59", "64", "69"}) + depois),
         "Before (T) - A |  - E, A, D, G | After - A"},
        {"missing type or instrument", documento(entrada("Bass", "", "4", quatro) + entrada("", "Std", "1", {"40"})),
         "Bass - E, A, D, G |  (Std) - E"},
        {"numbers in CDATA do not count",
         documento("<Afinacao><instrumento>C</instrumento><numeroCordas>1</numeroCordas>"
                   "<frequenciasMIDI><![CDATA[40]]></frequenciasMIDI></Afinacao>" + depois),
         "After - A"},
        {"letter case of element names",
         documento("<afinacao><instrumento>a</instrumento><numeroCordas>1</numeroCordas>"
                   "<frequenciasMIDI><n>40</n></frequenciasMIDI></afinacao>"
                   "<Afinacao><instrumento>b</instrumento><NumeroCordas>1</NumeroCordas>"
                   "<frequenciasMIDI><n>40</n></frequenciasMIDI></Afinacao>" + depois),
         "After - A"},
        {"attributes only",
         documento("<Afinacao instrumento=\"X\" numeroCordas=\"1\"><frequenciasMIDI nota=\"40\"/></Afinacao>"), ""},
        {"empty numbers tag has no effect",
         documento("<Afinacao><numeroCordas>1</numeroCordas><frequenciasMIDI/><nota>40</nota></Afinacao>"), ""},
        {"count zero, negative or missing",
         documento(entrada("Z", "", "0", {}) + entrada("N", "", "-1", {}) + entrada("M", "", "", {"40"}) + depois),
         "After - A"},
        {"notes at the ends of the range", documento(entrada("Ends", "", "2", {"0", "126"})), "Ends - C, F#"},
        {"notes out of range are dropped",
         documento(entrada("High", "", "1", {"127"}) + entrada("Low", "", "1", {"-1"}) + depois), "After - A"},
        {"hexadecimal and signed numbers", documento(entrada("Hex", "", "0x4", {"$1C", "x21", "0X26", "+43"})),
         "Hex - E, A, D, G"},
        {"numbers before the count",
         documento("<Afinacao><instrumento>Early</instrumento><frequenciasMIDI><n>40</n></frequenciasMIDI>"
                   "<numeroCordas>1</numeroCordas></Afinacao>" + depois),
         "After - A"},
        {"a second count after numbers",
         documento("<Afinacao><numeroCordas>2</numeroCordas><frequenciasMIDI><n>40</n></frequenciasMIDI>"
                   "<numeroCordas>1</numeroCordas></Afinacao>" + depois),
         "After - A"},
        {"stray numbers before an entry are not its own",
         documento("<frequenciasMIDI><n>1</n></frequenciasMIDI>" + depois), "After - A"},
        {"a huge count reserves nothing", documento(entrada("Huge", "", "2147483647", {"40"}) + depois), "After - A"},
        {"a non-integer beyond the count is never converted", documento(entrada("Extra", "", "1", {"40", "forty"})), ""},
        {"malformed tail keeps the entries before it",
         documento(antes + depois) + "<Afinacao><instrumento>Cut</instrumento><numeroCordas>1</nu", "Before (T) - A | After - A"},
        {"an entry open at the end is dropped", "<Afinacoes>" + antes + "<Afinacao><numeroCordas>1</numeroCordas>"
         "<frequenciasMIDI><n>40</n></frequenciasMIDI>", "Before (T) - A"},
        {"not XML at all", "instrumento Guitar 6 40 45 50", ""},
    };
    // The case name labels any failure. A case that threw would end the whole test, since ler
    // catches nothing.
    for (const Leitura& c : casos) EXPECT_EQ(ler(c.xml), c.descricoes) << c.nome;
}

TEST_F(LeitorTest, HandEditedFilesLoseOnlyWhatIsBroken) {
    // A broken entry is lost, and the good entries on either side survive.
    const std::string ambos = "Before (T) - A | After - A";
    // A broken entry between two good ones.
    const auto entre = [&](const std::string& quebrada) { return documento(antes + quebrada + depois); };
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // A stray "&", "<" or an unknown entity inside a text is kept as typed. Structural faults drop
    // only the entry that holds them: mistyped or broken end tags, unclosed tags or quotes, and
    // unclosed or double-dash comments. Once a fault has occurred, a commented-out entry is still
    // not read. Text before the root and entries after it do not stop the good entries from being
    // read.
    const Leitura casos[] = {
        {"blank lines before the declaration", "\n\n" + utf8 + documento(entrada("Viol\xC3\xA3o", "", "1", {"40"})),
         "Viol\xE3o - E"},
        {"byte-order mark and blanks, another encoding",
         "\xEF\xBB\xBF \r\n<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
             documento(entrada("Viol\xE3o", "", "1", {"40"})),
         "Viol\xE3o - E"},
        {"bare ampersand", entre(entrada("Rock & Roll", "", "1", {"40"})), "Before (T) - A | Rock & Roll - E | After - A"},
        {"unknown entity", utf8 + entre(entrada("Viol&atilde;o", "Drop&nbsp;D", "1", {"40"})),
         "Before (T) - A | Viol&atilde;o (Drop&nbsp;D) - E | After - A"},
        {"stray less-than", entre(entrada("Bass <5", "", "1", {"40"})), "Before (T) - A | Bass <5 - E | After - A"},
        {"mistyped end tag",
         entre("<Afinacao><instrumento>Bad</instrumentos><numeroCordas>1</numeroCordas>"
               "<frequenciasMIDI><n>40</n></frequenciasMIDI></Afinacao>\n"),
         ambos},
        {"broken end tag of the entry",
         entre("<Afinacao><instrumento>Bad</instrumento><numeroCordas>1</numeroCordas>"
               "<frequenciasMIDI><n>40</n></frequenciasMIDI></Afinacao\n"),
         ambos},
        {"unclosed tag", entre("<Afinacao><numeroCordas>1</numeroCordas><frequenciasMIDI><n>40</n</frequenciasMIDI></Afinacao>"),
         ambos},
        {"unclosed quote", entre("<Afinacao nome=\"x><numeroCordas>1</numeroCordas></Afinacao>"), ambos},
        {"a tag typed into a name", entre(entrada("C<D", "", "1", {"40"})), ambos},
        {"entry never closed", entre("<Afinacao><numeroCordas>1</numeroCordas><frequenciasMIDI><n>40</n></frequenciasMIDI>"),
         ambos},
        {"comment never closed", entre("<!-- old guitar\n"), ambos},
        {"comment with a double dash", entre("<!-- E -- A -->\n"), ambos},
        {"a commented-out entry after a fault stays out",
         entre("<Afinacao></x></Afinacao><!-- " + entrada("Old", "", "1", {"40"}) + " -->"), ambos},
        {"three broken, two good",
         documento("<Afinacao>&</b></Afinacao>" + antes + "<Afinacao><</Afinacao>" + depois + "<Afinacao></Afinacao"),
         ambos},
        {"text before the root", "Tunings:\n" + documento(antes + depois), ambos},
        {"entries after the root", documento(antes) + depois, ambos},
    };
    // The case name labels any failure.
    for (const Leitura& c : casos) EXPECT_EQ(ler(c.xml), c.descricoes) << c.nome;
}

TEST_F(LeitorTest, ReadingAfterAFaultKeepsTheProtections) {
    // The expansion bound ends the reading: nothing after the bomb is read.
    EXPECT_EQ(ler(bomba() + documento(antes + entrada("&e10;", "", "1", {"40"}) + depois)), "Before (T) - A");
    // After a fault the entities of the document type are unknown: neither
    // fetched nor expanded, kept as typed.
    const std::string externa = "<!ENTITY x SYSTEM \"file:///etc/hostname\">";
    // The fault inside the first entry comes before any use of x or e10. The later entry then
    // keeps "&x;&e10;" literally as its name.
    EXPECT_EQ(ler(bomba(externa) + documento("<Afinacao></x></Afinacao>" + entrada("&x;&e10;", "", "1", {"40"}))),
              "&x;&e10; - E");

    // Too large a file is not read at all.
    const auto grande = escrever(documento(antes));
    std::filesystem::resize_file(grande, platform::xml::XmlScanner::maxFileSize + 1);
    EXPECT_TRUE(leitor_.lerArquivo(grande).empty());
}

TEST_F(LeitorTest, RecordCarriesNotesNamesAndFrequencies) {
    const auto lista = leitor_.lerArquivo(escrever(documento(entrada("G", "S", "6", seis))));
    ASSERT_EQ(lista.size(), 1u);
    const Afinacao& a = lista[0];
    // ASSERT stops the test before obterNotaMIDI(5) could go past the strings.
    ASSERT_EQ(a.obterNumeroCordas(), 6);
    EXPECT_EQ(a.obterNotaMIDI(0), 40);
    EXPECT_EQ(a.obterNomeCorda(0), "E");
    // Note 40 is 440 · 2^(-29/12) ≈ 82.4069 Hz.
    EXPECT_NEAR(a.obterFrequencia(0), 82.4069, 1e-4);
    EXPECT_EQ(a.obterNotaMIDI(5), 64);
    // Note 45 is exactly 440 / 4 = 110 Hz.
    EXPECT_EQ(a.obterFrequencia(1), 110.0);
    EXPECT_EQ(leitor_.obterTabelaFrequencias()[69], 440.0);
    // The name table starts at C for index 0, so index 1 is C#.
    EXPECT_EQ(leitor_.obterNomesNotas()[1], "C#");
}

TEST_F(LeitorTest, SpacesAndIndentationAreNotPartOfTheTexts) {
    const std::string xml =
        "<Afinacoes>\n  <Afinacao>\n    <instrumento>\n      Twelve   String\n    </instrumento>\n"
        "    <numeroCordas> 2 </numeroCordas>\n    <frequenciasMIDI>\n      <nota> 40 </nota>\n"
        "      <nota>52</nota>\n    </frequenciasMIDI>\n  </Afinacao>\n</Afinacoes>\n";
    // Texts are trimmed, and inner runs of spaces and line breaks become one space. " 2 " and " 40
    // " still convert. Note 52 is 12 above 40, so it is E again.
    EXPECT_EQ(ler(xml), "Twelve String - E, E");
}

TEST_F(LeitorTest, TextEncodingFollowsTheDeclaration) {
    const std::string corpo = documento(entrada("Viol\xC3\xA3o", "", "1", {"40"}));
    // A declaration naming UTF-8, or naming no encoding, makes the reader decode the two-byte
    // UTF-8 sequence. The record then holds one byte in its place.
    EXPECT_EQ(ler("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo), "Viol\xE3o - E");
    EXPECT_EQ(ler("<?xml version=\"1.0\"?>" + corpo), "Viol\xE3o - E");
    // Without a declaration nothing is decoded, so the UTF-8 bytes pass through unchanged.
    EXPECT_EQ(ler(corpo), "Viol\xC3\xA3o - E");  // no declaration: the bytes as they stand
    // With no declaration, a lone single byte also passes through unchanged.
    EXPECT_EQ(ler(documento(entrada("Viol\xE3o", "", "1", {"40"}))), "Viol\xE3o - E");
}

// Unlike the structural faults above, a count or note that is not an integer ends the whole read
// with EConvertError. This happens even when earlier entries were good. Inner spaces ("40 45"), a
// letter O ("4O") and a bare prefix ("0x") all count as non-integer.
TEST_F(LeitorTest, NonIntegerTextsRaiseTheConversionError) {
    struct Caso {
        std::string xml;
        std::string mensagem;
    };
    const Caso casos[] = {
        {documento(entrada("A", "", "1", {"40"}) + entrada("B", "", "six", {"40"})), "'six' is not a valid integer value"},
        {documento(entrada("A", "", "2", {"40", "4O"})), "'4O' is not a valid integer value"},
        {documento(entrada("A", "", "1", {"40 45"})), "'40 45' is not a valid integer value"},
        {documento(entrada("A", "", "1", {"0x"})), "'0x' is not a valid integer value"},
    };
    for (const Caso& c : casos) {
        try {
            leitor_.lerArquivo(escrever(c.xml));
            // ADD_FAILURE rather than FAIL, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.mensagem;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), c.mensagem);
            EXPECT_STREQ(e.className(), "EConvertError");
        }
    }
}

TEST_F(LeitorTest, MissingFileRaisesFileOpenErrorWithoutMessage) {
    try {
        leitor_.lerArquivo(pasta_ / "Afinacoes.xml");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        // The error for a missing file carries an empty message.
        EXPECT_EQ(e.message(), "");
        EXPECT_STREQ(e.className(), "EFOpenError");
    }
    std::filesystem::create_directory(pasta_ / "dir.xml");
    // A directory with the file's name raises the same error as a missing file.
    EXPECT_THROW(leitor_.lerArquivo(pasta_ / "dir.xml"), EFOpenError);
}

TEST_F(LeitorTest, EntityBombEndsWithoutTunings) {
    // With no fault before it, the bomb reaches the expansion bound and reading ends with no
    // records.
    EXPECT_EQ(ler(bomba() + documento(entrada("&e10;", "", "1", {"40"}))), "");
}

TEST_F(LeitorTest, KeysAreReplacedByTheLanguageTexts) {
    idioma_ = {{"gtr", "Guitar"}, {"std", "Standard"}, {"abc", "Acoustic"}, {"nst", "#gtr 12"},
               {"loo", "x#loo"}, {"pi1", "#pi2"}, {"pi2", "#pi1"}};
    struct Caso {
        const char* texto;
        const char* expandido;
    };
    // Judging by these cases, a key is the up to three characters after "#". "#abc 12" ends the
    // key at "abc", "#zzzTail" drops "zzz", and " x" or "gt" at the end are shorter keys. A
    // missing key is removed together with its "#". A replacement text is searched for keys too.
    const Caso casos[] = {
        {"#gtr", "Guitar"},
        {"#abc 12", "Acoustic 12"},
        {"A #gtr, #std!", "A Guitar, Standard!"},
        {"Open G#", "Open G"},      // "#" at the end: an empty key
        {"Open G# x", "Open G"},    // " x" taken as the key, missing
        {"#zzzTail", "Tail"},       // missing key vanishes with its "#"
        {"#nst", "Guitar 12"},      // keys brought in are expanded too
        {"#gt", ""},                // short key at the end
        {"no keys", "no keys"},
        {"", ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(leitor_.expandirChaves(c.texto), c.expandido) << c.texto;

    // A key leading back to itself, directly or through another, ends and
    // leaves no key behind.
    const std::string laco = leitor_.expandirChaves("#loo");
    // Each round adds one 'x' and brings "#loo" back. The expansion bound stops the loop, leaving
    // exactly maximoExpansoes copies of 'x' and no key.
    EXPECT_EQ(laco, std::string(XMLAfinacaoParser::maximoExpansoes, 'x'));
    // pi1 and pi2 point at each other and add no text, so only the surrounding "a" and "b" remain.
    EXPECT_EQ(leitor_.expandirChaves("a#pi1b"), "ab");
}

// Names of megabytes, which fit in a tunings file, are expanded in one pass:
// searching the text again from its start after each key took 27 s for the
// first one.
TEST_F(LeitorTest, KeysOfHugeNamesAreExpandedInOnePass) {
    idioma_ = {{"gtr", "Guitar"}};
    // Every "#" starts a missing three-character key, so the 4,000,000 characters vanish entirely.
    EXPECT_EQ(leitor_.expandirChaves(std::string(4'000'000, '#')), "");

    constexpr int vezes = 1'000'000;
    std::string nome, esperado;
    for (int i = 0; i < vezes; ++i) nome += "a#gtr";
    // The bound covers the whole text. The first maximoExpansoes keys become "Guitar", and each
    // later "#gtr" is removed, leaving only its 'a'.
    for (int i = 0; i < XMLAfinacaoParser::maximoExpansoes; ++i) esperado += "aGuitar";
    esperado += std::string(vezes - XMLAfinacaoParser::maximoExpansoes, 'a');
    EXPECT_EQ(leitor_.expandirChaves(nome), esperado);
}

// Instrument and type are expanded while reading. "Open G#" loses its trailing "#" as an empty
// key, and note 43 is G.
TEST_F(LeitorTest, ReadingExpandsInstrumentAndTypeOfEveryRecord) {
    idioma_ = {{"gtr", "Guitar"}, {"std", "Standard"}};
    const std::string xml = documento(entrada("#gtr", "#std", "6", seis) + entrada("Bass", "", "4", quatro) +
                                      entrada("#gtr", "Open G#", "1", {"43"}));
    const auto lista = leitor_.lerArquivo(escrever(xml));
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].obterInstrumento(), "Guitar");
    EXPECT_EQ(lista[0].obterTipoAfinacao(), "Standard");
    EXPECT_EQ(lista[1].obterInstrumento(), "Bass");
    EXPECT_EQ(lista[1].obterTipoAfinacao(), "");
    EXPECT_EQ(lista[2].obterDescricao(), "Guitar (Open G) - G");
}

}  // namespace
