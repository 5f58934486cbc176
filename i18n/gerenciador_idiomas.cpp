/*
 * Finds the accepted language files once, at construction, into three parallel lists (display
 * name, file stem, locale code) that share one index, and keeps one of them loaded as the current
 * Idioma together with its index. The selecting methods resolve a name, a locale or the chooser's
 * answer to such an index, and carregar turns it into the current language. When nothing can be
 * made current, escolherOuTerminar shows the could-not-initialize message and requests termination
 * through the hooks. Text and picture lookups are then passed on to the current language.
 */
#include "i18n/gerenciador_idiomas.h"

#include "i18n/mensagens.h"
#include "platform/files/files.h"
#include "platform/ini/ini_file.h"

GerenciadorIdiomas::GerenciadorIdiomas(std::string diretorio, Ganchos ganchos)
    : diretorio_(std::move(diretorio)), ganchos_(std::move(ganchos)) {
    descobrir();
}

void GerenciadorIdiomas::descobrir() {
    for (const std::string& arquivo : platform::files::listFiles(diretorio_, "*.idm")) {
        const platform::ini::IniFile ini(diretorio_ + arquivo);
        const std::string nome = ini.readString("EspecificacaoIdioma", "nomeIdioma", "");
        const std::string codigo = ini.readString("EspecificacaoIdioma", "codAplicacao", "");
        // A file is skipped unless both its display name is present and its application code is
        // exactly the expected one, so a missing section or key rejects it.
        if (nome.empty() || codigo != "Quindral 2.0") continue;
        nomesIdiomas_.push_back(nome);
        // Drops the four-character extension, so that carregar and obterTextoDoIdioma can rejoin
        // the stem with ".idm" and ".dat".
        arquivosIdiomas_.push_back(arquivo.substr(0, arquivo.size() - 4));
        localidadesIdiomas_.push_back(ini.readString("EspecificacaoIdioma", "codLocalidade", ""));
    }
    // The constructor still completes with empty lists; every later index check then fails, and
    // selecting falls through to the chooser and termination.
    if (nomesIdiomas_.empty()) {
        if (ganchos_.mostrarMensagem) ganchos_.mostrarMensagem(mensagens_idioma::kNenhumArquivo, mensagens_idioma::kTitulo);
        if (ganchos_.solicitarTermino) ganchos_.solicitarTermino();
    }
}

Idioma* GerenciadorIdiomas::selecionar(const std::string& nomeIdioma) {
    for (std::size_t i = 0; i < nomesIdiomas_.size(); ++i)
        if (platform::ini::sameText(nomesIdiomas_[i], nomeIdioma)) return carregar(static_cast<int>(i));

    if (ganchos_.mostrarMensagem) ganchos_.mostrarMensagem(mensagens_idioma::kNaoEncontrado, mensagens_idioma::kTitulo);
    // The chooser opens with the current language selected, or with none (-1) before any was
    // loaded.
    return escolherOuTerminar(indiceAtual_);
}

Idioma* GerenciadorIdiomas::selecionarPelaLocalidade(const std::string& localidade) {
    const int i = indicePelaLocalidade(localidade);
    if (i >= 0) return carregar(i);
    // The user has chosen nothing yet: nothing to call "not found". The
    // first entry is selected so that OK always chooses.
    return escolherOuTerminar(nomesIdiomas_.empty() ? -1 : 0);
}

namespace {

bool mesmaLetra(char a, char b) {
    auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return minuscula(a) == minuscula(b);
}

// "pt" serves "pt", "pt_BR.UTF-8", "pt@euro", "pt-BR"; not "ptx".
bool serve(const std::string& codigo, const std::string& localidade) {
    // An empty code never serves, so a file without codLocalidade cannot be picked by locale; a
    // code longer than the locale cannot be a prefix of it.
    if (codigo.empty() || codigo.size() > localidade.size()) return false;
    for (std::size_t i = 0; i < codigo.size(); ++i)
        if (!mesmaLetra(codigo[i], localidade[i])) return false;
    // A code equal to the whole locale matches; otherwise it must be followed by a separator, e.g.
    // "es" serves "ES_ar" (letters compared without case) but not "est".
    if (codigo.size() == localidade.size()) return true;
    const char seguinte = localidade[codigo.size()];
    return seguinte == '_' || seguinte == '.' || seguinte == '@' || seguinte == '-';
}

}  // namespace

int GerenciadorIdiomas::indicePelaLocalidade(const std::string& localidade) const {
    int melhor = -1;
    std::size_t tamanho = 0;
    for (std::size_t i = 0; i < localidadesIdiomas_.size(); ++i) {
        const std::string& codigo = localidadesIdiomas_[i];
        // The strict ">" keeps the first discovered among codes of equal length. For example, with
        // codes "es" then "es_AR" and locale "es_AR.UTF-8", "es" is taken at length 2, then
        // "es_AR" replaces it at length 5.
        if (codigo.size() > tamanho && serve(codigo, localidade)) {
            melhor = static_cast<int>(i);
            tamanho = codigo.size();
        }
    }
    return melhor;
}

std::string GerenciadorIdiomas::localidadeDoAmbiente(const std::function<const char*(const char*)>& lerVariavel) {
    for (const char* nome : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* valor = lerVariavel ? lerVariavel(nome) : nullptr;
        // A variable that is set but empty is skipped, as with a null answer or no reader at all.
        if (valor && *valor) return valor;
    }
    return {};
}

Idioma* GerenciadorIdiomas::escolherOuTerminar(int indice) {
    const int i = ganchos_.escolher ? ganchos_.escolher(nomesIdiomas_, indice) : -1;
    // An index from the chooser that is past the list makes carregar give null, which counts as no
    // choice.
    if (i >= 0 && carregar(i)) return obterIdiomaAtual();

    // When a quit is already pending, for example after discovery found no files, the message is
    // left out so that the user does not get a second box.
    const bool pendente = ganchos_.terminoSolicitado && ganchos_.terminoSolicitado();
    if (!pendente && ganchos_.mostrarMensagem)
        ganchos_.mostrarMensagem(mensagens_idioma::kNaoInicializada, mensagens_idioma::kTitulo);
    if (ganchos_.solicitarTermino) ganchos_.solicitarTermino();
    return nullptr;
}

bool GerenciadorIdiomas::escolherNoDialogo() {
    const int i = ganchos_.escolher ? ganchos_.escolher(nomesIdiomas_, indiceAtual_) : -1;
    if (i < 0) return false;
    // A chooser answering past the list chose nothing usable.
    return carregar(i) != nullptr;
}

int GerenciadorIdiomas::escolherIdioma() {
    const int i = ganchos_.escolher ? ganchos_.escolher(nomesIdiomas_, indiceAtual_) : -1;
    return i >= 0 && i < static_cast<int>(nomesIdiomas_.size()) ? i : -1;
}

std::string GerenciadorIdiomas::obterTextoDoIdioma(int indice, const std::string& secao,
                                                  const std::string& chave) const {
    if (indice < 0 || indice >= static_cast<int>(arquivosIdiomas_.size())) return {};
    if (indice == indiceAtual_) return obterTexto(secao, chave);
    const std::string& stem = arquivosIdiomas_[static_cast<std::size_t>(indice)];
    try {
        // A temporary Idioma built without a message hook, so a broken file here shows nothing,
        // and its read error becomes "".
        return Idioma(diretorio_, stem + ".idm", stem + ".dat").obterTexto(secao, chave);
    } catch (const std::exception&) {
        return {};
    }
}

Idioma* GerenciadorIdiomas::carregar(int indice) {
    if (indice < 0 || indice >= static_cast<int>(arquivosIdiomas_.size())) return nullptr;
    if (indice == indiceAtual_) return idiomaAtual_.get();
    const std::string& stem = arquivosIdiomas_[static_cast<std::size_t>(indice)];
    // The new language is built before anything is replaced, so an EFOpenError from its
    // constructor leaves idiomaAtual_ and indiceAtual_ untouched.
    auto novo = std::make_unique<Idioma>(diretorio_, stem + ".idm", stem + ".dat", ganchos_.mostrarMensagem);
    idiomaAtual_ = std::move(novo);
    indiceAtual_ = indice;
    return idiomaAtual_.get();
}

std::string GerenciadorIdiomas::obterTexto(const std::string& secao, const std::string& chave) const {
    return idiomaAtual_ ? idiomaAtual_->obterTexto(secao, chave) : std::string();
}

std::unique_ptr<platform::Picture> GerenciadorIdiomas::obterImagem(const std::string& secao,
                                                                   const std::string& chave) const {
    return idiomaAtual_ ? idiomaAtual_->obterImagem(secao, chave) : nullptr;
}

std::string GerenciadorIdiomas::numero(std::string numero) const {
    const std::string separador = obterTexto("geral", "separadorDecimal");
    // Without a current language or separator key the text stays as it is. With separator ",",
    // "442.0" becomes "442,0".
    if (separador.empty() || separador == ".") return numero;
    std::string r;
    for (char c : numero) {
        if (c == '.')
            r += separador;
        else
            r += c;
    }
    return r;
}

Idioma* GerenciadorIdiomas::obterIdiomaAtual() const { return idiomaAtual_.get(); }

bool GerenciadorIdiomas::temIdioma() const { return idiomaAtual_ != nullptr; }
