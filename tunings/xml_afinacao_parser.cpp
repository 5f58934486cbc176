#include "tunings/xml_afinacao_parser.h"

#include <charconv>
#include <optional>
#include <utility>

#include "platform/core/convert.h"
#include "platform/core/exceptions.h"
#include "platform/files/files.h"
#include "platform/xml/xml_scanner.h"
#include "tunings/nota.h"

namespace {

// What has been read of the entry in hand.
struct Entrada {
    std::string instrumento;
    std::string tipoAfinacao;
    std::optional<std::int32_t> numeroCordas;
    std::vector<std::int32_t> notas;
    std::vector<double> cents;
    std::int32_t contador = 0;  // number texts met, stored or not
    bool invalida = false;
};

}  // namespace

XMLAfinacaoParser::XMLAfinacaoParser(ObterTexto obterTexto) : obterTexto_(std::move(obterTexto)) {
    for (std::int32_t n = 0; n < 12; ++n) nomesNotas_[n] = nota::nome(n);
    for (std::int32_t n = 0; n <= nota::notaMaxima; ++n) tabelaFrequencias_[n] = nota::frequencia(n);
}

std::optional<double> XMLAfinacaoParser::lerCents(std::string_view texto) {
    // Sign, digits and at most one point, nothing else: from_chars alone
    // would also take "inf", "nan" and exponents.
    bool negativo = false;
    if (!texto.empty() && (texto.front() == '+' || texto.front() == '-')) {
        negativo = texto.front() == '-';
        texto.remove_prefix(1);
    }
    if (texto.empty() || texto.size() > 16 || texto == ".") return std::nullopt;
    int pontos = 0;
    for (const char c : texto) {
        if (c == '.') ++pontos;
        else if (c < '0' || c > '9') return std::nullopt;
    }
    if (pontos > 1) return std::nullopt;
    double valor = 0.0;
    const char* fim = texto.data() + texto.size();
    const auto [ptr, ec] = std::from_chars(texto.data(), fim, valor, std::chars_format::fixed);
    if (ec != std::errc() || ptr != fim || valor > Afinacao::kDesvioMaximo) return std::nullopt;
    return negativo ? -valor : valor;
}

std::vector<Afinacao> XMLAfinacaoParser::lerArquivo(const std::filesystem::path& nomeArquivo,
                                                    const OpcoesLeitura& opcoes, RelatorioLeitura* relatorio) const {
    if (!platform::files::fileExists(nomeArquivo)) throw EFOpenError();
    RelatorioLeitura r;

    std::vector<Afinacao> lista;
    {
        // A slip in one entry of a hand-edited file costs that entry only.
        platform::xml::XmlScanner scanner("Afinacao");
        r.legivel = scanner.loadFromFile(nomeArquivo);  // unreadable: simply no parts
        scanner.startScan();

        Entrada e;
        bool dentroEntrada = false;
        bool dentroNumeros = false;
        std::optional<std::string> centsPendente;  // of the number element open

        // Tolerant: a text that is not an integer spoils its entry only.
        const auto inteiro = [&](const std::string& texto) -> std::int32_t {
            if (!opcoes.tolerante) return platform::strToInt(texto);
            const std::optional<std::int32_t> n = platform::tryStrToInt(texto);
            if (!n) e.invalida = true;
            return n.value_or(0);
        };

        const auto concluir = [&] {
            const std::int32_t cordas = e.numeroCordas.value_or(0);
            bool valida = !e.invalida && cordas > 0 && e.contador == cordas;
            for (const std::int32_t m : e.notas) valida = valida && m >= 0 && m <= nota::notaMaxima;
            if (valida) {
                std::vector<std::string> nomes;
                std::vector<double> frequencias;
                nomes.reserve(e.notas.size());
                frequencias.reserve(e.notas.size());
                for (const std::int32_t m : e.notas) {
                    nomes.push_back(nomesNotas_[m % 12]);
                    frequencias.push_back(tabelaFrequencias_[m]);
                }
                lista.emplace_back(std::move(e.instrumento), std::move(e.tipoAfinacao), cordas, std::move(nomes),
                                   std::move(e.notas), std::move(frequencias), std::move(e.cents));
            } else {
                r.integro = false;
            }
            e = Entrada{};
            dentroEntrada = false;
        };

        using namespace platform::xml;
        while (scanner.scan()) {
            const std::string& nome = scanner.curName();
            switch (scanner.curPartType()) {
            case ptStartTag:
                if (nome == "Afinacao") {
                    // Whatever stray numbers stood before the entry are not its own.
                    e = Entrada{};
                    dentroEntrada = true;
                } else if (nome == "frequenciasMIDI") {
                    dentroNumeros = true;
                } else if (dentroNumeros) {
                    const std::string* cents = scanner.curAttribute("cents");
                    centsPendente = cents ? std::optional<std::string>(*cents) : std::nullopt;
                }
                break;
            case ptEndTag:
                centsPendente.reset();
                if (nome == "frequenciasMIDI") dentroNumeros = false;
                else if (nome == "Afinacao") concluir();
                break;
            case ptContent:
                if (dentroNumeros) {
                    if (!e.numeroCordas) {
                        e.invalida = true;  // no count yet: these numbers cannot be placed
                    } else if (e.contador < *e.numeroCordas) {
                        e.notas.push_back(inteiro(scanner.curContent()));
                        const std::optional<double> cents = centsPendente ? lerCents(*centsPendente) : 0.0;
                        if (!cents) e.invalida = true;
                        e.cents.push_back(cents.value_or(0.0));
                    }
                    centsPendente.reset();
                    ++e.contador;
                } else if (dentroEntrada) {
                    if (nome == "instrumento") {
                        e.instrumento = scanner.curContent();
                    } else if (nome == "tipoAfinacao") {
                        e.tipoAfinacao = scanner.curContent();
                    } else if (nome == "numeroCordas") {
                        e.numeroCordas = inteiro(scanner.curContent());
                        // Numbers already read belong to another count.
                        if (e.contador > 0) e.invalida = true;
                    }
                }
                break;
            default:
                break;
            }
        }
        // An entry still open at the end of the document is dropped.
        if (dentroEntrada || !scanner.wellFormed()) r.integro = false;
    }
    if (opcoes.expandirChaves) traduzirTextos(lista);
    if (relatorio) *relatorio = r;
    return lista;
}

void XMLAfinacaoParser::traduzirTextos(std::vector<Afinacao>& lista) const {
    for (Afinacao& a : lista) {
        a.definirInstrumento(expandirChaves(a.obterInstrumento()));
        a.definirTipoAfinacao(expandirChaves(a.obterTipoAfinacao()));
    }
}

std::string XMLAfinacaoParser::expandirChaves(std::string texto) const {
    static const std::string secao = "xmlAfinacao";
    if (texto.find('#') == std::string::npos) return texto;  // most names hold no key
    // Everything before a key holds no "#", so the text still to read is the
    // last inserted text, then what followed its key, and so on down to the
    // rest of the original: a stack of at most maximoExpansoes + 1 texts, each
    // read once, while the result grows at its end.
    struct Trecho {
        std::string texto;
        std::size_t pos = 0;
    };
    std::vector<Trecho> pendentes;
    pendentes.push_back({std::move(texto)});
    const auto proximo = [&]() -> std::optional<char> {
        while (!pendentes.empty() && pendentes.back().pos == pendentes.back().texto.size()) pendentes.pop_back();
        if (pendentes.empty()) return std::nullopt;
        return pendentes.back().texto[pendentes.back().pos++];
    };

    std::string resultado;
    resultado.reserve(pendentes.back().texto.size());
    int expansoes = 0;
    while (!pendentes.empty()) {
        Trecho& atual = pendentes.back();
        const std::size_t cerquilha = atual.texto.find('#', atual.pos);
        const std::size_t fim = cerquilha == std::string::npos ? atual.texto.size() : cerquilha;
        resultado.append(atual.texto, atual.pos, fim - atual.pos);
        atual.pos = fim;
        if (cerquilha == std::string::npos) {
            pendentes.pop_back();
            continue;
        }
        std::string chave = atual.texto.substr(atual.pos + 1, 3);
        atual.pos += 1 + chave.size();
        // The key's three characters may run on past the end of an inserted text.
        while (chave.size() < 3) {
            const auto c = proximo();
            if (!c) break;
            chave += *c;
        }
        if (expansoes < maximoExpansoes && obterTexto_) {
            ++expansoes;
            std::string inserido = obterTexto_(secao, chave);
            if (!inserido.empty()) pendentes.push_back({std::move(inserido)});
        }
    }
    return resultado;
}
