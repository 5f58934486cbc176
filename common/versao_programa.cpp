/*
 * Reads the FileVersion text from an executable's version block in four steps: the block's size,
 * the block itself, its first translation entry, and then the string stored under that entry's
 * language and code page. Every step that finds nothing returns an empty text, and any exception
 * raised along the way is caught and also gives an empty text.
 */
#include "common/versao_programa.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/version/version_info.h"

std::string obterVersaoPrograma() {
    try {
        // Finding the running executable's path may raise too; the catch below turns that into an
        // empty text as well.
        return obterVersaoPrograma(platform::files::executablePath());
    } catch (...) {
        return {};
    }
}

std::string obterVersaoPrograma(const std::filesystem::path& executavel) {
    namespace v = platform::version;
    try {
        const unsigned tamanho = v::getFileVersionInfoSize(executavel);
        if (tamanho == 0) return {};
        // Zero-filled, so a read that fails leaves nothing a query could find.
        std::vector<std::uint8_t> bloco(tamanho);
        v::getFileVersionInfo(executavel, tamanho, bloco.data());

        const void* valor = nullptr;
        unsigned comprimento = 0;
        // A translation entry is two little-endian 16-bit values, language then code page. Only
        // the first entry is read, so at least 4 bytes are required.
        if (!v::verQueryValue(bloco.data(), "\\VarFileInfo\\Translation", &valor, &comprimento) || comprimento < 4)
            return {};
        const auto* traducao = static_cast<const std::uint8_t*>(valor);
        const unsigned idioma = traducao[0] | (traducao[1] << 8);
        const unsigned paginaCodigo = traducao[2] | (traducao[3] << 8);

        char consulta[64];
        // Both values are printed as four hex digits, so language 0x0416 with code page 0x04b0
        // gives "\StringFileInfo\041604b0\FileVersion".
        std::snprintf(consulta, sizeof consulta, "\\StringFileInfo\\%04x%04x\\FileVersion", idioma, paginaCodigo);
        if (!v::verQueryValue(bloco.data(), consulta, &valor, &comprimento) || !valor) return {};
        const char* texto = static_cast<const char*>(valor);
        // strnlen stops at the first zero or at the reported length, whichever comes first, so a
        // value with no terminator is not read past its length.
        return std::string(texto, strnlen(texto, comprimento));
    } catch (...) {
        return {};
    }
}
