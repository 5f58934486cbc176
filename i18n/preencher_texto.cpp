/*
 * Scans the template once, copying the text between opening braces and replacing a field only when
 * a '}' closes it before any other '{'.
 */
#include "i18n/preencher_texto.h"

std::string preencherTexto(std::string_view modelo, std::initializer_list<CampoTexto> campos) {
    std::string texto;
    texto.reserve(modelo.size());
    std::size_t i = 0;
    while (i < modelo.size()) {
        const std::size_t abre = modelo.find('{', i);
        if (abre == std::string_view::npos) break;
        const std::size_t fecha = modelo.find_first_of("{}", abre + 1);
        texto.append(modelo, i, abre - i);
        const std::string_view* valor = nullptr;
        // In "a{b{c}" the first '{' meets another '{' first, so it stays literal; the scan resumes
        // after it and "{c}" is looked up.
        if (fecha != std::string_view::npos && modelo[fecha] == '}') {
            const std::string_view nome = modelo.substr(abre + 1, fecha - abre - 1);
            for (const CampoTexto& c : campos)
                if (c.first == nome) valor = &c.second;
        }
        if (valor) {
            texto.append(*valor);
            i = fecha + 1;
        } else {
            texto.push_back('{');
            i = abre + 1;
        }
    }
    texto.append(modelo.substr(std::min(i, modelo.size())));
    return texto;
}
