/*
 * Keeps the catalogue of tunings: the distributed file's records first, then the user's, each
 * paired with an identity string in a parallel list. carregar rebuilds both lists and notes
 * whether the user file was unreadable or only partly read. adicionar, substituir and remover
 * validate, write the whole user list through gravarUsuario, and only then change memory, so a
 * write that throws leaves the catalogue as it was. Records below distribuidas_ are distributed
 * and are never edited. Records taken out stay alive in retiradas_, so references handed out
 * earlier still point at live objects.
 */
#include "tunings/gerenciador_afinacoes.h"

#include <cmath>
#include <system_error>
#include <utility>

#include "platform/core/cp1252.h"
#include "platform/core/exceptions.h"
#include "platform/files/files.h"
#include "tunings/gravar_afinacoes.h"
#include "tunings/xml_afinacao_parser.h"

namespace {

// Origin, texts as the file holds them, notes with their offsets.
std::string identidadeDe(char origem, const Afinacao& a) {
    // The origin letter keeps a user copy of a distributed tuning distinct from the original. A
    // distributed six-string with no type and no offsets gives d|name||40,45,50,55,59,64.
    std::string s(1, origem);
    s += '|' + a.obterInstrumento() + '|' + a.obterTipoAfinacao() + '|';
    for (std::int32_t i = 0; i < a.obterNumeroCordas(); ++i) {
        if (i > 0) s += ',';
        s += std::to_string(a.obterNotaMIDI(i));
        if (a.obterDesvioCents(i) != 0.0) s += textoCents(a.obterDesvioCents(i));
    }
    return s;
}

// equivalent needs both paths to exist. When it fails or errors, normalised absolute paths are
// compared, so a user file not created yet still matches. An empty result counts as different.
bool mesmoArquivo(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code erro;
    if (std::filesystem::equivalent(a, b, erro)) return true;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, erro), erro);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, erro), erro);
    return !ca.empty() && ca == cb;
}

void verificar(const Afinacao& a) {
    // A tuning needs at least one string, every note in 0..126, and every offset within ±50 cents.
    bool valida = a.obterNumeroCordas() >= 1;
    for (std::int32_t i = 0; valida && i < a.obterNumeroCordas(); ++i)
        valida = a.obterNotaMIDI(i) >= 0 && a.obterNotaMIDI(i) <= 126 &&
                 std::fabs(a.obterDesvioCents(i)) <= Afinacao::kDesvioMaximo;
    if (!valida) throw EConvertError("not a tuning that can be kept");
}

}  // namespace

GerenciadorAfinacoes::GerenciadorAfinacoes(const XMLAfinacaoParser& leitor, std::filesystem::path arquivo,
                                           std::filesystem::path arquivoUsuario)
    : leitor_(leitor), arquivo_(std::move(arquivo)), arquivoUsuario_(std::move(arquivoUsuario)) {}

std::filesystem::path GerenciadorAfinacoes::arquivoUsuarioEm(const std::filesystem::path& pasta,
                                                             const std::filesystem::path& distribuido) {
    const std::filesystem::path proprio = pasta / kNomeArquivo;
    // When the folder's own file name would be the distributed file, the user file gets the side
    // name, so saving never overwrites the distributed list.
    return mesmoArquivo(proprio, distribuido) ? pasta / kNomeArquivoUsuarioAoLado : proprio;
}

void GerenciadorAfinacoes::carregar() {
    // Keys stay unexpanded until the identities are taken: a tuning is the
    // same whatever language names it.
    OpcoesLeitura distribuido;
    distribuido.expandirChaves = false;
    std::vector<Afinacao> lidas = leitor_.lerArquivo(arquivo_, distribuido);  // its failures leave us unchanged

    std::vector<Afinacao> doUsuario;
    // The flags are reset on each load and stay false when there is no user file.
    usuarioIlegivel_ = usuarioComFalhas_ = false;
    if (!arquivoUsuario_.empty() && platform::files::fileExists(arquivoUsuario_)) {
        OpcoesLeitura usuario;
        usuario.expandirChaves = false;  // the user's names are plain text
        usuario.tolerante = true;
        RelatorioLeitura relatorio;
        try {
            // The tolerant read fills relatorio. Its legivel and integro then decide whether
            // gravarUsuario may write and whether it must keep a backup first.
            doUsuario = leitor_.lerArquivo(arquivoUsuario_, usuario, &relatorio);
        } catch (const std::exception&) {
            relatorio.legivel = false;  // gone between the check and the reading
        }
        usuarioIlegivel_ = !relatorio.legivel;
        usuarioComFalhas_ = !relatorio.integro;
    }

    afinacoes_.clear();
    identidades_.clear();
    // Identities are taken before traduzirTextos, from the untranslated keys.
    for (const Afinacao& a : lidas) identidades_.push_back(identidadeDe('d', a));
    leitor_.traduzirTextos(lidas);
    for (Afinacao& a : lidas) afinacoes_.push_back(std::make_unique<Afinacao>(std::move(a)));
    // This is counted before the user records are appended, and it marks the boundary that
    // doUsuario and doUsuarioAtuais use.
    distribuidas_ = obterQuantidade();
    indiceAfinacaoAtual_ = 0;
    // With no distributed tuning this throws after the lists were cleared and before user tunings
    // are added, so the catalogue is left empty.
    if (afinacoes_.empty()) throw Exception();
    for (Afinacao& a : doUsuario) {
        identidades_.push_back(identidadeDe('u', a));
        afinacoes_.push_back(std::make_unique<Afinacao>(std::move(a)));
    }
}

const Afinacao& GerenciadorAfinacoes::obterAfinacao(std::int32_t indice) const {
    // Only used after a successful load; an empty catalogue must not crash.
    if (afinacoes_.empty()) throw EListError("List index out of bounds (0)");
    // An index out of range falls back to record 0.
    return *afinacoes_[dentro(indice) ? indice : 0];
}

void GerenciadorAfinacoes::selecionarAfinacao(std::int32_t indice) {
    indiceAfinacaoAtual_ = dentro(indice) ? indice : 0;
}

std::string GerenciadorAfinacoes::identidade(std::int32_t indice) const {
    return dentro(indice) ? identidades_[indice] : std::string();
}

// A matching identity wins over the index, so a remembered tuning is found even when its position
// moved. With an empty identity or no match, the index is used, falling back to 0.
void GerenciadorAfinacoes::selecionarLembrada(std::int32_t indice, const std::string& identidade) {
    if (!identidade.empty()) {
        for (std::int32_t i = 0; i < obterQuantidade(); ++i) {
            if (identidades_[i] == identidade) {
                indiceAfinacaoAtual_ = i;
                return;
            }
        }
    }
    selecionarAfinacao(indice);
}

std::vector<const Afinacao*> GerenciadorAfinacoes::doUsuarioAtuais() const {
    std::vector<const Afinacao*> lista;
    // The user's records, in order, are those from distribuidas_ to the end.
    for (std::int32_t i = distribuidas_; i < obterQuantidade(); ++i) lista.push_back(afinacoes_[i].get());
    return lista;
}

void GerenciadorAfinacoes::gravarUsuario(const std::vector<const Afinacao*>& lista) {
    // The message is 8-bit text, the path the platform's own bytes.
    const std::string caminho = platform::utf8ToCp1252(arquivoUsuario_.string());
    // An unreadable file would be replaced by what little we know of it.
    if (arquivoUsuario_.empty() || usuarioIlegivel_) throw EFCreateError(caminho);
    std::error_code erro;
    std::filesystem::create_directories(arquivoUsuario_.parent_path(), erro);
    // The backup is made only when the tolerant read skipped something. A failed copy throws
    // before the file is replaced.
    if (usuarioComFalhas_) {
        // What the reader could not make out stays in the copy, for the user to mend.
        std::filesystem::path copia = arquivoUsuario_;
        copia += ".bak";
        std::filesystem::copy_file(arquivoUsuario_, copia, std::filesystem::copy_options::overwrite_existing, erro);
        if (erro) throw EFCreateError(platform::utf8ToCp1252(copia.string()));
    }
    if (!platform::files::replaceFileContents(arquivoUsuario_, textoArquivoAfinacoes(lista)))
        throw EFCreateError(caminho);
    // After a full write the file matches memory, so the next write needs no backup.
    usuarioComFalhas_ = false;
}

std::int32_t GerenciadorAfinacoes::adicionar(Afinacao afinacao) {
    // The new record's address is written out with the current user list, and only after that
    // succeeds is the record moved into the catalogue.
    verificar(afinacao);
    std::vector<const Afinacao*> lista = doUsuarioAtuais();
    lista.push_back(&afinacao);
    gravarUsuario(lista);
    identidades_.push_back(identidadeDe('u', afinacao));
    afinacoes_.push_back(std::make_unique<Afinacao>(std::move(afinacao)));
    return obterQuantidade() - 1;
}

void GerenciadorAfinacoes::substituir(std::int32_t indice, Afinacao afinacao) {
    // Only user records can be replaced or removed.
    if (!doUsuario(indice)) throw EListError("List index out of bounds (" + std::to_string(indice) + ")");
    verificar(afinacao);
    std::vector<const Afinacao*> lista = doUsuarioAtuais();
    // User indices are offset by distribuidas_: with 10 distributed tunings, index 12 is slot 2 of
    // the list.
    lista[static_cast<std::size_t>(indice - distribuidas_)] = &afinacao;
    gravarUsuario(lista);
    identidades_[indice] = identidadeDe('u', afinacao);
    // The old record is moved into retiradas_ while the new one takes its slot.
    retiradas_.push_back(std::exchange(afinacoes_[indice], std::make_unique<Afinacao>(std::move(afinacao))));
}

void GerenciadorAfinacoes::remover(std::int32_t indice) {
    if (!doUsuario(indice)) throw EListError("List index out of bounds (" + std::to_string(indice) + ")");
    std::vector<const Afinacao*> lista = doUsuarioAtuais();
    lista.erase(lista.begin() + (indice - distribuidas_));
    gravarUsuario(lista);
    retiradas_.push_back(std::move(afinacoes_[indice]));
    afinacoes_.erase(afinacoes_.begin() + indice);
    identidades_.erase(identidades_.begin() + indice);
    // The selection follows the removal. Removing the selected record selects 0; a selection above
    // the removed one shifts down, so 14 becomes 13 after removing 12.
    if (indiceAfinacaoAtual_ == indice) indiceAfinacaoAtual_ = 0;
    else if (indiceAfinacaoAtual_ > indice) --indiceAfinacaoAtual_;
}
