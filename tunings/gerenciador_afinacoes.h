#pragma once
// The catalogue: the tunings of the shipped tunings file, then the user's
// own (their file in the user's settings folder, written only here), with
// the current one. Out-of-range indexes are never an error: they mean
// tuning 0, so an index saved for a file that has since lost tunings
// becomes the first tuning.
//
// Records live as long as the catalogue, even once removed or replaced, so
// a record borrowed by the main window stays valid; callers redisplay the
// current tuning after changing it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tunings/afinacao.h"

class XMLAfinacaoParser;

class GerenciadorAfinacoes {
public:
    // Name of the shipped file and of the user's file in their settings folder.
    static constexpr const char* kNomeArquivo = "Afinacoes.xml";
    // Name of the user's file when their settings folder is the one the
    // shipped file lies in (a program whose folder may be written): never
    // the shipped file itself.
    static constexpr const char* kNomeArquivoUsuarioAoLado = "AfinacoesUsuario.xml";

    // Reads `arquivo` (the program's tunings file by default, from the
    // working directory) and `arquivoUsuario` (empty: the user has none)
    // through `leitor`, which must outlive the catalogue.
    explicit GerenciadorAfinacoes(const XMLAfinacaoParser& leitor, std::filesystem::path arquivo = kNomeArquivo,
                                  std::filesystem::path arquivoUsuario = {});
    GerenciadorAfinacoes(const GerenciadorAfinacoes&) = delete;
    GerenciadorAfinacoes& operator=(const GerenciadorAfinacoes&) = delete;

    // The process-wide catalogue on XMLAfinacaoParser::instancia(), created
    // empty on first use, never destroyed, without a user's file until one
    // is given.
    static GerenciadorAfinacoes& instancia();

    // The user's file for settings folder `pasta`: Afinacoes.xml there,
    // unless that is the shipped file `distribuido`.
    static std::filesystem::path arquivoUsuarioEm(const std::filesystem::path& pasta,
                                                  const std::filesystem::path& distribuido = kNomeArquivo);
    // Before carregar.
    void definirArquivoUsuario(std::filesystem::path arquivoUsuario) { arquivoUsuario_ = std::move(arquivoUsuario); }
    const std::filesystem::path& arquivoUsuario() const { return arquivoUsuario_; }

    // Reads the shipped file, then the user's, and makes tuning 0 current.
    // The shipped file's EFOpenError / EConvertError pass through and leave
    // the catalogue as it was; a shipped file without any valid tuning
    // empties the catalogue and raises Exception with an empty message. The
    // user's file never fails the loading: missing, it holds nothing; an
    // entry broken by hand is dropped, the others read.
    void carregar();

    std::int32_t obterQuantidade() const { return static_cast<std::int32_t>(afinacoes_.size()); }
    // The shipped ones come first: indexes 0..obterQuantidadeDistribuidas()-1.
    std::int32_t obterQuantidadeDistribuidas() const { return distribuidas_; }
    bool doUsuario(std::int32_t indice) const { return dentro(indice) && indice >= distribuidas_; }

    // The record at `indice`, or record 0 for an index below 0 or not below
    // the count. On an empty catalogue raises EListError.
    const Afinacao& obterAfinacao(std::int32_t indice) const;
    const Afinacao& obterAfinacaoAtual() const { return obterAfinacao(indiceAfinacaoAtual_); }

    // Makes `indice` current, or 0 when it is out of range.
    void selecionarAfinacao(std::int32_t indice);
    // 0 until something else is selected; within 0..count-1 once loaded.
    std::int32_t obterIndiceAtual() const { return indiceAfinacaoAtual_; }

    // What names tuning `indice` whatever others are added or removed: its
    // origin and its texts and notes as its file holds them (language keys
    // unexpanded). "" for an index out of range.
    std::string identidade(std::int32_t indice) const;
    // Makes the tuning named by `identidade` current; when none is (empty,
    // as an older settings file gives, or a tuning since removed), `indice`
    // as selecionarAfinacao takes it.
    void selecionarLembrada(std::int32_t indice, const std::string& identidade);

    // The user's tunings. Each rewrites the user's file first (temporary
    // file, sync, rename) and changes the catalogue only once that worked:
    // when the file cannot be written raises EFCreateError (message: the
    // file's path) and nothing changes. The current tuning stays the same
    // tuning; removed, tuning 0 becomes current. A user's file that had
    // broken entries is first copied once to <file>.bak. Records must have
    // at least one string with notes 0..126 and offsets within +-50 cents.
    std::int32_t adicionar(Afinacao afinacao);  // its index: the last
    // `indice` must be a user's tuning (doUsuario); otherwise EListError.
    void substituir(std::int32_t indice, Afinacao afinacao);
    void remover(std::int32_t indice);

private:
    bool dentro(std::int32_t indice) const { return indice >= 0 && indice < obterQuantidade(); }
    // Writes the user's tunings as they would be with `lista` in place of them.
    void gravarUsuario(const std::vector<const Afinacao*>& lista);
    std::vector<const Afinacao*> doUsuarioAtuais() const;

    const XMLAfinacaoParser& leitor_;
    std::filesystem::path arquivo_;
    std::filesystem::path arquivoUsuario_;
    std::vector<std::unique_ptr<Afinacao>> afinacoes_;
    std::vector<std::string> identidades_;            // one per record
    std::vector<std::unique_ptr<Afinacao>> retiradas_;  // removed or replaced, still borrowed maybe
    std::int32_t distribuidas_ = 0;
    std::int32_t indiceAfinacaoAtual_ = 0;
    bool usuarioIlegivel_ = false;  // the user's file exists but could not be read: never overwritten
    bool usuarioComFalhas_ = false;  // ...or lost entries: copied aside before the first rewrite
};
