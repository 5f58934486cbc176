/*
 * Reads and writes the settings as an INI file named after the executable. The constructor and
 * lerIdioma read the file arquivoLido picks, but gravar always writes to caminhoArquivo, so on a
 * system-wide install the first save switches later reads from the file beside the executable to
 * the user's own. The language and the chosen input are static and shared by every instance; the
 * other values belong to each object.
 */
#include "settings/configuracoes_usuario.h"

#include <optional>

#include "platform/core/convert.h"
#include "platform/files/files.h"
#include "platform/ini/ini_file.h"

std::string ConfiguracoesUsuario::idioma_;
std::string ConfiguracoesUsuario::entrada_;

namespace {

constexpr const char* kSecao = "geral";

std::string nomeDoArquivo() {
    // Only the executable's file name is used: quindral becomes quindral.ini, and
    // replace_extension appends ".ini" when the name has no extension.
    std::filesystem::path nome = platform::files::executablePath().filename();
    nome.replace_extension(".ini");
    return nome.string();
}

std::filesystem::path besideExecutable() { return platform::files::executableDirectory() + nomeDoArquivo(); }

// Where the settings are read: the written place, or, until the user's own
// file exists, the one beside the executable.
std::filesystem::path arquivoLido() {
    const std::filesystem::path escrito = ConfiguracoesUsuario::caminhoArquivo();
    return platform::files::fileExists(escrito) ? escrito : besideExecutable();
}

}  // namespace

std::filesystem::path ConfiguracoesUsuario::caminhoArquivo() {
    const std::filesystem::path aoLado = besideExecutable();
    using platform::files::writable;
    // A writable folder or a writable file beside the executable keeps the settings there;
    // otherwise they go to <user folder>/<stem>/<name>.ini.
    if (writable(aoLado.parent_path()) || writable(aoLado)) return aoLado;
    const std::filesystem::path pastaUsuario = platform::files::userConfigDirectory();
    if (pastaUsuario.empty()) return aoLado;
    return pastaUsuario / platform::files::executablePath().stem() / nomeDoArquivo();
}

ConfiguracoesUsuario::ConfiguracoesUsuario() : nomeArquivo_(nomeDoArquivo()) {
    // This reads arquivoLido, not caminhoArquivo, so until the user's own file exists the values
    // come from the file beside the executable.
    const platform::ini::IniFile ini(arquivoLido());
    const auto afinacao = platform::tryStrToInt(ini.readString(kSecao, "afinacaoSelecionada", "0"));
    const auto tipo = platform::tryStrToInt(ini.readString(kSecao, "tipoSistema", "0"));
    // Both values convert or neither is taken: afinacaoSelecionada=3 with tipoSistema=x leaves
    // both at 0.
    if (afinacao && tipo) {
        afinacaoSelecionada_ = *afinacao;
        tipoSistema_ = *tipo;
    }
    diapasao_ = Diapasao::deTexto(ini.readString(kSecao, "diapasao", "")).value_or(Diapasao());
    modo_ = modo_afinacao::deTexto(ini.readString(kSecao, "modo", "")).value_or(ModoAfinacao::cordas);
    identidadeAfinacao_ = ini.readString(kSecao, "afinacaoIdentidade", "");
    tomSustentado_ = ini.readString(kSecao, "tomSustentado", "") == "1";
    entrada_ = ini.readString(kSecao, "entrada", "");
}

const std::string& ConfiguracoesUsuario::obterEntrada() { return entrada_; }

void ConfiguracoesUsuario::definirEntrada(const std::string& nome) {
    // One line of the file: a name that would break it is not kept.
    entrada_ = nome.find_first_of("\r\n") == std::string::npos ? nome : std::string();
}

std::string ConfiguracoesUsuario::lerIdioma() {
    idioma_ = platform::ini::IniFile(arquivoLido()).readString(kSecao, "idioma", "");
    return idioma_;
}

const std::string& ConfiguracoesUsuario::obterIdioma() { return idioma_; }

void ConfiguracoesUsuario::gravar(std::int32_t afinacaoSelecionada, std::int32_t tipoSistema,
                                  const std::string& idioma, Diapasao diapasao, ModoAfinacao modo) {
    afinacaoSelecionada_ = afinacaoSelecionada;
    tipoSistema_ = tipoSistema;
    diapasao_ = diapasao;
    modo_ = modo;
    idioma_ = idioma;
    // The first four lines are always written; each optional line appears only when its value is
    // not the default.
    std::string linhas = "[geral]\r\n"
                         "idioma=" + idioma + "\r\n"
                         "afinacaoSelecionada=" + std::to_string(afinacaoSelecionada) + "\r\n"
                         "tipoSistema=" + std::to_string(tipoSistema) + "\r\n";
    if (!diapasao.padrao()) linhas += "diapasao=" + diapasao.texto() + "\r\n";
    if (modo != ModoAfinacao::cordas) linhas += std::string("modo=") + modo_afinacao::texto(modo) + "\r\n";
    // These three come from state set by the definir methods, not from gravar's parameters.
    if (!identidadeAfinacao_.empty()) linhas += "afinacaoIdentidade=" + identidadeAfinacao_ + "\r\n";
    if (tomSustentado_) linhas += "tomSustentado=1\r\n";
    if (!entrada_.empty()) linhas += "entrada=" + entrada_ + "\r\n";
    const std::filesystem::path destino = caminhoArquivo();
    std::error_code erro;
    std::filesystem::create_directories(destino.parent_path(), erro);
    platform::files::replaceFileContents(destino, linhas);
}
