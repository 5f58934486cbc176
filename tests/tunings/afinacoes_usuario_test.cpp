// The user's own tunings: notes typed as on a tuning chart, offsets in
// cents in the file, the file written back, and the catalogue that lists
// the shipped tunings then the user's and keeps the user's file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "tests/tunings/fixture.h"
#include "tunings/afinacao.h"
#include "tunings/alvos_afinacao.h"
#include "tunings/diapasao.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/gravar_afinacoes.h"
#include "tunings/nota.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so the shipped file can be compared byte for byte with what was
// written.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes no tuning type element. The string count is the number of "<nota" occurrences, with or
// without a cents attribute, unless cordas overrides it so that a test can put a non-number there.
std::string entrada(const std::string& instrumento, const std::string& notas, const std::string& cordas = "") {
    int n = 0;
    // Moving p past each match keeps find from returning the same position again.
    for (std::size_t p = 0; (p = notas.find("<nota", p)) != std::string::npos; ++p) ++n;
    return "<Afinacao><instrumento>" + instrumento + "</instrumento><numeroCordas>" +
           (cordas.empty() ? std::to_string(n) : cordas) + "</numeroCordas><frequenciasMIDI>" + notas +
           "</frequenciasMIDI></Afinacao>";
}

// Two four-string entries. The first is named by the key "#gtr", which the catalogue tests map to
// "Guitar".
const std::string kDistribuido = "<Afinacoes>" + entrada("#gtr", "<nota>40</nota><nota>45</nota><nota>50</nota><nota>55</nota>") +
                                 entrada("Bass", "<nota>28</nota><nota>33</nota><nota>38</nota><nota>43</nota>") +
                                 "</Afinacoes>";

// Letters may be either case, spaces around the note are trimmed, accidentals stack and may cross
// an octave (Cb4 is 59, B#3 is 60), and the octave starts at -1. G9, which would be 127, and Cb-1,
// which would be -1, are rejected. Ebb2 traces as 4 − 2 + 12 × (2 + 1) = 38.
TEST(NotaDeTexto, ReadsNotesAsATuningChartWritesThem) {
    struct Caso {
        const char* texto;
        std::optional<std::int32_t> nota;
    };
    const Caso casos[] = {
        {"E2", 40},  {"e2", 40},   {"Eb2", 39},  {"F#3", 54},  {" A4 ", 69}, {"C4", 60},  {"c-1", 0},
        {"Cb4", 59}, {"B#3", 60},  {"Ebb2", 38}, {"F#9", 126}, {"G9", std::nullopt},    {"Cb-1", std::nullopt},
        {"H2", std::nullopt},      {"E", std::nullopt},        {"", std::nullopt},      {"E2x", std::nullopt},
        {"E100", std::nullopt},    {"40", std::nullopt},       {"E-", std::nullopt},    {"#2", std::nullopt},
    };
    // The text is printed in quotes so that an empty or space-padded case is visible when it
    // fails.
    for (const Caso& c : casos) EXPECT_EQ(nota::deTexto(c.texto), c.nota) << '"' << c.texto << '"';
    // What the editor shows is read back as the same note.
    for (std::int32_t n = 0; n <= nota::notaMaxima; ++n) EXPECT_EQ(nota::deTexto(nota::nomeComOitava(n)), n);
}

using ArquivoUsuarioTest = PastaTemporaria;

// The cents attribute takes either quote style, one optional sign and a plain decimal of at most
// 50 either way. A doubled sign, 50.1, an exponent or an empty value drops only that entry, so the
// six entries leave two even under this default reading.
TEST_F(ArquivoUsuarioTest, OffsetsAreReadFromTheCentsAttributeAndABadOneLosesItsEntryOnly) {
    const auto arquivo = escrever("<Afinacoes>" +
                                  entrada("Sweet", "<nota cents=\"+10.0\">40</nota><nota>45</nota>"
                                                   "<nota cents='-3.25'>50</nota><nota cents=\"50\">55</nota>") +
                                  entrada("Bad sign", "<nota cents=\"++1\">40</nota>") +
                                  entrada("Too far", "<nota cents=\"50.1\">40</nota>") +
                                  entrada("Exponent", "<nota cents=\"1e1\">40</nota>") +
                                  entrada("Empty", "<nota cents=\"\">40</nota>") +
                                  entrada("Plain", "<nota>28</nota>") + "</Afinacoes>");
    const std::vector<Afinacao> lista = leitor_.lerArquivo(arquivo);
    ASSERT_EQ(lista.size(), 2u);
    const Afinacao& doce = lista[0];
    EXPECT_EQ(doce.obterDesvioCents(0), 10.0);
    EXPECT_EQ(doce.obterDesvioCents(1), 0.0);
    EXPECT_EQ(doce.obterDesvioCents(2), -3.25);
    EXPECT_EQ(doce.obterDesvioCents(3), 50.0);
    // The note's own frequency stays the tempered one; the offset is the target's business.
    EXPECT_EQ(doce.obterFrequencia(0), nota::frequencia(40));
    EXPECT_TRUE(doce.temDesvios());
    EXPECT_EQ(lista[1].obterInstrumento(), "Plain");
    EXPECT_FALSE(lista[1].temDesvios());
}

// The default reading aborts at a note or count that is not a number. The tolerant one drops just
// those entries, here "Chart note" and "Count".
TEST_F(ArquivoUsuarioTest, TheTolerantReadingLosesOnlyTheEntryWithANumberThatIsNotOne) {
    const auto arquivo = escrever("<Afinacoes>" + entrada("One", "<nota>40</nota>") +
                                  entrada("Chart note", "<nota>E2</nota>") + entrada("Count", "<nota>40</nota>", "six") +
                                  entrada("G# open", "<nota>43</nota>") + "</Afinacoes>");
    // The shipped file's reading still ends at the first such slip.
    EXPECT_THROW(leitor_.lerArquivo(arquivo), EConvertError);

    OpcoesLeitura usuario;
    usuario.tolerante = true;
    usuario.expandirChaves = false;
    RelatorioLeitura relatorio;
    const std::vector<Afinacao> lista = leitor_.lerArquivo(arquivo, usuario, &relatorio);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].obterInstrumento(), "One");
    EXPECT_EQ(lista[1].obterInstrumento(), "G# open");  // plain text: no key
    // The report marks the file as readable but not whole, because entries were lost on the way.
    EXPECT_TRUE(relatorio.legivel);
    EXPECT_FALSE(relatorio.integro);
}

TEST_F(ArquivoUsuarioTest, WrittenTuningsReadBackTheSame) {
    std::vector<Afinacao> escritas;
    // Windows-1252 names with markup characters and a "#"; offsets that need more than a tenth.
    escritas.push_back(Afinacao::criar("Viol\xE3o <12> & co", "Open G# \"doce\"", {40, 45, 50, 55, 59, 64},
                                       {-2.0, 0.0, 0.1, -0.05, 33.33, 50.0}));
    escritas.push_back(Afinacao::criar("Baritone", "", {35, 40, 45, 50}));
    std::vector<const Afinacao*> ponteiros;
    for (const Afinacao& a : escritas) ponteiros.push_back(&a);
    const std::string texto = textoArquivoAfinacoes(ponteiros);
    // A zero offset writes a bare note. A nonzero offset writes the cents attribute with at least
    // one decimal, so -2 appears as "-2.0".
    EXPECT_NE(texto.find("<nota cents=\"-2.0\">40</nota><nota>45</nota>"), std::string::npos) << texto;
    // An empty tuning type is left out rather than written as an empty element.
    EXPECT_EQ(texto.find("<tipoAfinacao></tipoAfinacao>"), std::string::npos) << texto;

    OpcoesLeitura usuario;
    usuario.expandirChaves = false;
    usuario.tolerante = true;
    // Key expansion is off, so the "#" in the written names is read back as plain text.
    const std::vector<Afinacao> lidas = leitor_.lerArquivo(escrever(texto), usuario);
    ASSERT_EQ(lidas.size(), escritas.size()) << texto;
    for (std::size_t k = 0; k < lidas.size(); ++k) {
        EXPECT_EQ(lidas[k].obterDescricao(), escritas[k].obterDescricao());
        EXPECT_EQ(lidas[k].obterInstrumento(), escritas[k].obterInstrumento());
        EXPECT_EQ(lidas[k].obterTipoAfinacao(), escritas[k].obterTipoAfinacao());
        for (std::int32_t i = 0; i < lidas[k].obterNumeroCordas(); ++i) {
            EXPECT_EQ(lidas[k].obterNotaMIDI(i), escritas[k].obterNotaMIDI(i));
            // Exact equality: 33.33 and -0.05 must come back from the text form unchanged.
            EXPECT_EQ(lidas[k].obterDesvioCents(i), escritas[k].obterDesvioCents(i));
        }
    }
}

// Cents are 1200 × log2 of a frequency ratio. A +10 offset must put string 0 ten cents above its
// note at every concert pitch, while string 1, with no offset, stays exactly on the diapasão's
// frequency.
TEST(AlvosComDesvio, AnOffsetMovesTheTargetByItsCentsAtAnyConcertPitch) {
    const Afinacao a = Afinacao::criar("", "", {40, 45}, {10.0, 0.0});
    for (const double hertz : {440.0, 442.0, 415.0}) {
        const Diapasao d = *Diapasao::deHertz(hertz);
        const AlvosAfinacao alvos(a, d);
        EXPECT_NEAR(1200.0 * std::log2(alvos.frequencia(0) / d.frequencia(40)), 10.0, 1e-9) << hertz;
        EXPECT_EQ(alvos.frequencia(1), d.frequencia(45)) << hertz;
        // The note's cents are the concert pitch's distance from 440 Hz plus the string's own
        // offset.
        EXPECT_NEAR(alvos.centsDaNota(0), d.centsDe440() + 10.0, 1e-9);
        EXPECT_NEAR(alvos.centsDaNota(1), d.centsDe440(), 1e-12);
        // The band follows the moved target.
        EXPECT_EQ(alvos.pertence(static_cast<std::int32_t>(std::floor(alvos.frequencia(0) * 11.0 / 9.0)), 0),
                  true);
    }
    // A file without offsets aims exactly as before.
    const AlvosAfinacao padrao(Afinacao::criar("", "", {40}), Diapasao());
    // With the default concert pitch and no offsets, the target is the plain tempered frequency
    // exactly.
    EXPECT_EQ(padrao.frequencia(0), nota::frequencia(40));
}

// The shipped file is written into the temporary folder. The user's file is placed under a
// "config" folder that does not exist until the catalogue writes it.
class CatalogoUsuarioTest : public PastaTemporaria {
protected:
    void SetUp() override {
        PastaTemporaria::SetUp();
        idioma_["gtr"] = "Guitar";
        distribuido = escrever(kDistribuido);
        usuario = pasta_ / "config" / "Afinacoes.xml";
    }
    // A catalogue as the next start of the program would read it.
    std::unique_ptr<GerenciadorAfinacoes> abrir() {
        // A new manager reads both files afresh, so whatever a test sees through it must already
        // be on disk.
        auto c = std::make_unique<GerenciadorAfinacoes>(leitor_, distribuido, usuario);
        c->carregar();
        return c;
    }
    static Afinacao baritono() { return Afinacao::criar("Baritone", "", {35, 40, 45, 50, 54, 59}); }
    static Afinacao doce() { return Afinacao::criar("Guitar", "Sweetened", {40, 45, 50, 55, 59, 64}, {-2, -2, -2, -1, -3, -2}); }

    fs::path distribuido, usuario;
};

TEST_F(CatalogoUsuarioTest, AddEditAndDeleteGoThroughTheUsersFileAndNeverTheShippedOne) {
    auto c = abrir();  // no user's file yet: the shipped ones only
    ASSERT_EQ(c->obterQuantidade(), 2);
    EXPECT_EQ(c->obterQuantidadeDistribuidas(), 2);
    EXPECT_FALSE(fs::exists(usuario));

    // The shipped tunings keep indices 0 and 1. adicionar returns the new tuning's index, so the
    // first user tuning added is 2 and the next is 3.
    EXPECT_EQ(c->adicionar(baritono()), 2);
    EXPECT_EQ(c->adicionar(doce()), 3);
    EXPECT_TRUE(c->doUsuario(3));
    EXPECT_FALSE(c->doUsuario(1));
    c->substituir(2, Afinacao::criar("Baritone", "B", {35, 40, 45, 50, 54, 59}, {0, 0, 0, 0, 0, 10}));
    // Indices of shipped tunings cannot be replaced or removed.
    EXPECT_THROW(c->substituir(0, baritono()), EListError);
    EXPECT_THROW(c->remover(1), EListError);

    auto depois = abrir();
    ASSERT_EQ(depois->obterQuantidade(), 4);
    EXPECT_EQ(depois->obterAfinacao(0).obterInstrumento(), "Guitar");  // keys still expanded
    EXPECT_EQ(depois->obterAfinacao(2).obterDescricao(), "Baritone (B) - B, E, A, D, F#, B");
    // The edited offsets, 10 on Baritone's last string and -3 on Sweetened's fifth, survive the
    // round trip through disk.
    EXPECT_EQ(depois->obterAfinacao(2).obterDesvioCents(5), 10.0);
    EXPECT_EQ(depois->obterAfinacao(3).obterDesvioCents(4), -3.0);

    c->remover(2);
    depois = abrir();
    ASSERT_EQ(depois->obterQuantidade(), 3);
    EXPECT_EQ(depois->obterAfinacao(2).obterTipoAfinacao(), "Sweetened");
    // After every change the shipped file still holds exactly its original bytes.
    EXPECT_EQ(ler(distribuido), kDistribuido);
}

TEST_F(CatalogoUsuarioTest, TheCurrentTuningStaysTheSameAcrossAddingRemovingAndARestart) {
    auto c = abrir();
    c->adicionar(baritono());
    c->adicionar(doce());
    c->adicionar(Afinacao::criar("Drop C bass", "", {24, 31, 36, 41}));
    c->selecionarAfinacao(3);  // Sweetened
    // The identity names the tuning itself, so the selection follows it when indices shift.
    // Removing index 2 moves Sweetened from 3 to 2, and it stays current.
    const std::string lembrada = c->identidade(3);

    c->remover(2);  // one before it
    EXPECT_EQ(c->obterAfinacaoAtual().obterTipoAfinacao(), "Sweetened");
    c->adicionar(Afinacao::criar("Tenor", "", {48, 55, 62, 69}));
    EXPECT_EQ(c->obterAfinacaoAtual().obterTipoAfinacao(), "Sweetened");

    // Remembered before the removal as index 3; now it is index 2.
    auto depois = abrir();
    // An identity that matches wins over the stale index 3.
    depois->selecionarLembrada(3, lembrada);
    EXPECT_EQ(depois->obterAfinacaoAtual().obterTipoAfinacao(), "Sweetened");
    // A settings file of an older version has only the index.
    depois->selecionarLembrada(1, "");
    EXPECT_EQ(depois->obterIndiceAtual(), 1);
    // A tuning since deleted: the index, as before.
    depois->selecionarLembrada(1, "u|Gone||40");
    // An identity that matches nothing falls back to the index, as an empty one does.
    EXPECT_EQ(depois->obterIndiceAtual(), 1);
    // A shipped tuning is named the same whatever language expanded its keys.
    EXPECT_EQ(depois->identidade(0).rfind("d|#gtr|", 0), 0u);

    // Removing the current one makes the first current.
    c->remover(c->obterIndiceAtual());
    EXPECT_EQ(c->obterIndiceAtual(), 0);
}

// "Typo" has a note with a space, and the third entry never closes its instrument element. Both
// are lost, leaving First and Last after the two shipped tunings.
TEST_F(CatalogoUsuarioTest, AHandBrokenFileLosesOnlyItsBrokenEntryAndIsKeptAsideBeforeARewrite) {
    fs::create_directories(usuario.parent_path());
    const std::string quebrado = "<Afinacoes>" + entrada("First", "<nota>40</nota><nota>45</nota><nota>50</nota><nota>55</nota>") +
                                 entrada("Typo", "<nota>40</nota><nota>4 5</nota><nota>50</nota><nota>55</nota>") +
                                 "<Afinacao><instrumento>Open tag<numeroCordas>4</numeroCordas></Afinacao>" +
                                 entrada("Last", "<nota cents=\"+5.0\">28</nota><nota>33</nota><nota>38</nota><nota>43</nota>") +
                                 "</Afinacoes>";
    std::ofstream(usuario, std::ios::binary) << quebrado;
    auto c = abrir();
    ASSERT_EQ(c->obterQuantidade(), 4);
    EXPECT_EQ(c->obterAfinacao(2).obterInstrumento(), "First");
    EXPECT_EQ(c->obterAfinacao(3).obterInstrumento(), "Last");
    EXPECT_EQ(c->obterAfinacao(3).obterDesvioCents(0), 5.0);

    // The first write copies the original bytes to the same name plus ".bak", then rewrites the
    // file with only the readable entries and the new one: 2 + 2 + 1 = 5.
    c->adicionar(baritono());
    fs::path copia = usuario;
    copia += ".bak";
    EXPECT_EQ(ler(copia), quebrado);
    EXPECT_EQ(abrir()->obterQuantidade(), 5);
}

TEST_F(CatalogoUsuarioTest, AFileThatCannotBeWrittenSaysSoAndChangesNothing) {
    // The settings folder is an ordinary file: nothing can be created in it, even by root.
    std::ofstream(pasta_ / "config") << "not a folder";
    auto c = abrir();
    // The error must name the path that cannot be written, and the count staying at 2 shows that
    // the failed add changed nothing in the catalogue.
    try {
        c->adicionar(baritono());
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.message().find("config"), std::string::npos) << e.message();
    }
    EXPECT_EQ(c->obterQuantidade(), 2);

    // A file of the user's that cannot be read is never overwritten.
    fs::remove(pasta_ / "config");
    fs::create_directories(usuario.parent_path());
    // The catalogue cannot read five mebibytes of spaces as tunings, so it refuses to write and
    // the file keeps its size.
    std::ofstream(usuario, std::ios::binary) << std::string(5u * 1024u * 1024u, ' ');
    c = abrir();
    EXPECT_THROW(c->adicionar(baritono()), EFCreateError);
    EXPECT_EQ(fs::file_size(usuario), 5u * 1024u * 1024u);
}

TEST_F(CatalogoUsuarioTest, TheUsersFileIsNeverTheShippedOne) {
    // A settings folder apart from the shipped file's folder gets Afinacoes.xml. The shipped
    // file's own folder gets AfinacoesUsuario.xml instead, so the two files never share a name.
    EXPECT_EQ(GerenciadorAfinacoes::arquivoUsuarioEm(pasta_ / "config", distribuido),
              pasta_ / "config" / "Afinacoes.xml");
    // Settings beside the program: the shipped file's folder.
    EXPECT_EQ(GerenciadorAfinacoes::arquivoUsuarioEm(pasta_, distribuido), pasta_ / "AfinacoesUsuario.xml");
    // Only the file name is compared, because the path ending in "." may come back spelled
    // differently even though it is still the shipped file's folder.
    EXPECT_EQ(GerenciadorAfinacoes::arquivoUsuarioEm(pasta_ / "." , distribuido).filename(), "AfinacoesUsuario.xml");
}

}  // namespace
