#pragma once
// The private folder that stands for the executable's directory while a
// fuzz target runs: made once in TMPDIR, removed when the run ends. Each
// input is written into it as the file the program reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace fuzz {

inline const test_support::TempDir& pasta() {
    static const test_support::TempDir dir("quindral-fuzz");
    return dir;
}

// The folder as the program names directories: ending in the separator.
inline std::string diretorio() { return pasta().path().string() + "/"; }

inline std::filesystem::path escrever(const std::string& nome, const std::uint8_t* dados, std::size_t tamanho) {
    const std::filesystem::path caminho = pasta() / nome;
    std::ofstream(caminho, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(dados), static_cast<std::streamsize>(tamanho));
    return caminho;
}

inline std::filesystem::path escrever(const std::string& nome, const std::string& texto) {
    return escrever(nome, reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size());
}

}  // namespace fuzz
