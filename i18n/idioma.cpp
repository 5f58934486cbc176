/*
 * Reads a language file whole into one flat list of (name, value) pairs and answers lookups from
 * it. A section header becomes (section name, "CS<n>"), with n counting headers from 1, and a key
 * line becomes ("CS<n>" + key, value), so obterTexto first finds the section's ordinal and then
 * the prefixed key. For example, if "[geral]" is the first header, "separadorDecimal=," is stored
 * as ("CS1separadorDecimal", ","). Pictures are read from the data file only when asked for, as a
 * byte range decoded as a JPEG, and a broken reference raises the corrupted-file message at most
 * once per instance.
 */
#include "i18n/idioma.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "i18n/mensagens.h"
#include "platform/core/convert.h"
#include "platform/core/exception_description.h"
#include "platform/core/exceptions.h"
#include "platform/files/files.h"
#include "platform/jpeg/jpeg.h"

namespace {

bool blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string lerArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    // errno is read right after the failed open, before any other call can change it.
    if (!in)
        throw EFOpenError("Cannot open file \"" + platform::fromSystemText(caminho) + "\". " +
                          platform::fromSystemText(std::strerror(errno)));
    std::string texto;
    try {
        texto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // A failed allocation while copying is turned into badbit, so it is reported as the same
        // EFOpenError as a read failure.
        in.setstate(std::ios::badbit);
    }
    if (in.bad()) throw EFOpenError("Cannot read file \"" + platform::fromSystemText(caminho) + "\".");
    return texto;
}

std::string trocarSustenidos(const std::string& valor) {
    std::string r;
    r.reserve(valor.size());
    for (char c : valor) {
        // For example "a#b" becomes "a", CR LF, "b"; a value has no other way to hold a line
        // break, because lines are split on CR and LF.
        if (c == '#') r += "\r\n";
        else r += c;
    }
    return r;
}

// Reads `length` bytes at `offset` of the picture file (the whole file for
// length 0); nothing when the file or the range cannot be read.
std::optional<std::string> lerTrecho(const std::string& caminho, std::int64_t offset, std::int64_t length) {
    if (!platform::files::fileExists(caminho)) return std::nullopt;
    std::ifstream in(caminho, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::int64_t tamanho = static_cast<std::int64_t>(in.tellg());
    if (tamanho < 0) return std::nullopt;
    if (length == 0) {
        offset = 0;
        length = tamanho;
    }
    // Written as a subtraction so that offset plus length cannot overflow. For example, with a
    // 1000-byte file, "900,200" fails because 200 > 1000 - 900.
    if (offset > tamanho || length > tamanho - offset) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in.seekg(offset);
    if (!in.read(bytes.data(), length)) return std::nullopt;
    return bytes;
}

}  // namespace

Idioma::Idioma(const std::string& diretorio, const std::string& arquivoIdioma,
               const std::string& arquivoDados, Aviso aviso)
    : caminhoDados_(diretorio + arquivoDados), aviso_(std::move(aviso)) {
    std::string texto = lerArquivo(diretorio + arquivoIdioma);
    // Everything after the first NUL byte is discarded before the text is split into lines.
    if (const auto nul = texto.find('\0'); nul != std::string::npos) texto.resize(nul);

    int secao = 0;
    std::size_t pos = 0;
    while (pos < texto.size()) {
        std::size_t fim = texto.find_first_of("\r\n", pos);
        if (fim == std::string::npos) fim = texto.size();
        const std::string_view linha(texto.data() + pos, fim - pos);
        pos = fim;
        // CR LF counts as one break; a lone CR or a lone LF ends a line too.
        if (pos < texto.size() && texto[pos] == '\r') {
            ++pos;
            if (pos < texto.size() && texto[pos] == '\n') ++pos;
        } else if (pos < texto.size()) {
            ++pos;
        }

        std::size_t ini = 0, ult = linha.size();
        while (ini < ult && blank(linha[ini])) ++ini;
        while (ult > ini && blank(linha[ult - 1])) --ult;
        if (ini == ult) continue;

        if (linha[ini] == '[') {
            ++secao;
            const std::size_t n = ult - ini;
            // A header line of only "[" gets the empty name, but it still takes an ordinal.
            std::string nome = n >= 2 ? std::string(linha.substr(ini + 1, n - 2)) : std::string();
            entradas_.emplace_back(std::move(nome), "CS" + std::to_string(secao));
            continue;
        }
        // Key as read (leading blanks included); the value stops where the
        // trimmed line stops, so trailing blanks never reach it.
        const std::size_t igual = linha.find('=');
        std::string chave, valor;
        if (igual == std::string_view::npos || igual >= ult) {
            chave = "";
            // A line without "=" is stored under the section prefix alone, with the whole line up
            // to its trimmed end as its value, leading blanks included.
            valor = std::string(linha.substr(0, ult));
        } else {
            chave = std::string(linha.substr(0, igual));
            valor = std::string(linha.substr(igual + 1, ult - igual - 1));
        }
        entradas_.emplace_back("CS" + std::to_string(secao) + chave, trocarSustenidos(valor));
    }
}

std::string Idioma::obterTexto(const std::string& secao, const std::string& chave) const {
    std::string ordinal;
    for (const auto& [nome, valor] : entradas_) {
        // Only the first header with this name is used, so keys under a repeated header, which has
        // a higher ordinal, are never reached.
        if (nome == secao) {
            ordinal = valor;
            break;
        }
    }
    const std::string procurado = ordinal + chave;
    for (const auto& [nome, valor] : entradas_)
        if (nome == procurado) return valor;
    return {};
}

std::unique_ptr<platform::Picture> Idioma::decodificar(const std::string& v) const {
    const auto virgula = v.find(',');
    if (virgula == std::string::npos) return nullptr;
    const auto offset = platform::tryStrToInt(std::string_view(v).substr(0, virgula));
    const auto length = platform::tryStrToInt(std::string_view(v).substr(virgula + 1));
    // Both halves must parse as integers and neither may be negative; "12,34" reads 34 bytes from
    // byte 12.
    if (!offset || !length || *offset < 0 || *length < 0) return nullptr;
    const auto bytes = lerTrecho(caminhoDados_, *offset, *length);
    if (!bytes) return nullptr;
    try {
        return std::make_unique<platform::Picture>(
            platform::jpeg::decode(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    } catch (const platform::jpeg::EJPEG&) {
        return nullptr;
    }
}

std::unique_ptr<platform::Picture> Idioma::obterImagem(const std::string& secao, const std::string& chave) const {
    const std::string v = obterTexto(secao, chave);
    if (v.empty()) return nullptr;
    std::unique_ptr<platform::Picture> imagem = decodificar(v);
    if (!imagem) {
        avisarArquivoCorrompido();
        return nullptr;
    }
    // The high-density picture is only looked up once the base picture has decoded, because its
    // size is checked against the base picture's.
    const std::string v2 = obterTexto(secao, chave + "@2x");
    if (!v2.empty()) {
        std::unique_ptr<platform::Picture> dobro = decodificar(v2);
        if (!dobro)
            avisarArquivoCorrompido();
        else if (dobro->width == 2 * imagem->width && dobro->height == 2 * imagem->height)
            imagem->doubleDensity = std::move(dobro);
    }
    return imagem;
}

std::string Idioma::obterNomeIdioma() const { return obterTexto("EspecificacaoIdioma", "nomeIdioma"); }

void Idioma::avisarArquivoCorrompido() const {
    if (corrupcaoAvisada_) return;
    // The flag is set before the hook runs, so a lookup made from inside the message cannot show
    // it a second time; it is mutable because the const lookups call this method.
    corrupcaoAvisada_ = true;
    if (aviso_) aviso_(mensagens_idioma::arquivoCorrompido(), mensagens_idioma::kTitulo);
}
