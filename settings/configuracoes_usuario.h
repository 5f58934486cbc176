#pragma once
// The settings file: the executable's name with its extension replaced by
// "ini", or ".ini" appended when it has none (quindral -> quindral.ini,
// tuner.exe -> tuner.ini), beside the executable when that folder or the
// file there may be written; otherwise (a system-wide install) in the user's
// settings folder, $XDG_CONFIG_HOME/<executable>/ (default ~/.config/...),
// read from the file beside the executable until that one exists. Read with the INI
// reader's rules (any letter case, blanks around values dropped); written
// as exactly these four lines, each ended by CR LF:
//     [geral]
//     idioma=<display name of the language>
//     afinacaoSelecionada=<tuning index, decimal>
//     tipoSistema=<frequency-correction mode, decimal>
// and, only when the concert pitch is not 440.0 Hz, a fifth:
//     diapasao=<A4 in Hz, one decimal and a point: 442.0>
// and, only when the tuner does not aim at strings picked by hand:
//     modo=<auto | cromatico>
// and, only when the selected tuning is one of the user's own, what names
// it whatever other tunings come and go (GerenciadorAfinacoes::identidade):
//     afinacaoIdentidade=<u|name|type|notes>
// and, only when the reference note is held:
//     tomSustentado=1
// and, only when the user chose an input other than the sound server's
// default:
//     entrada=<the sound server's name of that input>
// so that with the defaults, on a shipped tuning, the file is the four lines
// older versions wrote; a file without afinacaoIdentidade selects by the
// index, as they did.
// Nothing is ever reported: a missing file gives the defaults ("", 0, 0)
// and a file that cannot be written keeps what it held before.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tunings/diapasao.h"
#include "tunings/modo_afinacao.h"

class ConfiguracoesUsuario {
public:
    // Computes the file name and reads afinacaoSelecionada and tipoSistema
    // (default "0"); when either does not convert as a 32-bit integer, both
    // are 0. Reads diapasao on its own: missing, empty, not a number or
    // outside 400..480 Hz gives 440.0 and leaves the other two alone; modo
    // likewise (any letter case; anything else: strings by hand).
    ConfiguracoesUsuario();

    // Reads idioma (default "") into the process-wide language name and
    // gives it; "" when the file cannot be read.
    static std::string lerIdioma();

    // The process-wide language name: what lerIdioma read or gravar stored.
    static const std::string& obterIdioma();

    // The input chosen in the setup assistant, the sound server's name of
    // it; "" is the server's default. Process-wide: read by the
    // constructor, written by gravar.
    static const std::string& obterEntrada();
    static void definirEntrada(const std::string& nome);

    // Full path of the settings file for the running executable: where it
    // is written.
    static std::filesystem::path caminhoArquivo();

    const std::string& obterNomeArquivo() const { return nomeArquivo_; }
    std::int32_t obterAfinacaoSelecionada() const { return afinacaoSelecionada_; }
    std::int32_t obterTipoSistema() const { return tipoSistema_; }
    Diapasao obterDiapasao() const { return diapasao_; }
    ModoAfinacao obterModo() const { return modo_; }
    // "" when the file has none.
    const std::string& obterIdentidadeAfinacao() const { return identidadeAfinacao_; }
    // Written by the next gravar; "" writes none.
    void definirIdentidadeAfinacao(std::string identidade) { identidadeAfinacao_ = std::move(identidade); }
    // Whether the reference note is held (tomSustentado=1; anything else,
    // or nothing, is off). Written by the next gravar.
    bool obterTomSustentado() const { return tomSustentado_; }
    void definirTomSustentado(bool sustentado) { tomSustentado_ = sustentado; }

    // Stores the values and rewrites the file with the lines above, replacing whatever it held (platform::files::replaceFileContents:
    // a failed write leaves the previous file whole, links are written
    // through, permissions kept); the user's settings folder is created when
    // needed. Failures are ignored and the values are kept in memory.
    void gravar(std::int32_t afinacaoSelecionada, std::int32_t tipoSistema, const std::string& idioma,
                Diapasao diapasao = Diapasao(), ModoAfinacao modo = ModoAfinacao::cordas);

private:
    std::string nomeArquivo_;
    std::int32_t afinacaoSelecionada_ = 0;
    std::int32_t tipoSistema_ = 0;
    Diapasao diapasao_;
    ModoAfinacao modo_ = ModoAfinacao::cordas;
    std::string identidadeAfinacao_;
    bool tomSustentado_ = false;
    static std::string idioma_;
    static std::string entrada_;
};
