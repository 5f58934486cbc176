// quindral-track FILE NOTE [--tipo-sistema N] [--diapasao HZ]
// [--agulha-classica]: what the tuner's needle does while FILE is played to
// it, tick by tick, with NOTE as the one string (its target at concert pitch
// HZ, default 440), and the precise reading in force at each tick (cents
// from that target, hertz, and its uncertainty pm= in cents); the summary
// adds the median reading of the recording's last 2 s. The needle reads
// that precise reading's frequency when there is one, as the window's does;
// --agulha-classica keeps it on the spectrum's strongest bin throughout.
//
// quindral-track FILE --afinacao N --corda K [--afinacoes USERFILE] [options
// as above]: the one string is string K (0 = the first note of its entry)
// of tuning N of the catalogue, the shipped tunings (Afinacoes.xml beside
// the tool) first, then the user's (USERFILE, none without it), with that
// string's offset in cents; a first line names it and its target:
// tuning=N string=K note=E2 cents=+10.0 target_hz=83.2860.
//
// quindral-track FILE --auto [--afinacao N] [--afinacoes USERFILE] [...]
// picks no NOTE: the strings are those of tuning N of the catalogue (0, the
// first, by default), offsets included, and the one plucked is selected as
// the window's auto mode selects it; quindral-track FILE --cromatico [...]
// aims at the note heard, C1 to C7. Each tick line then gains, after t=,
// corda=<MIDI note of the selected string|none> or nota=<MIDI note|none>,
// and the fields after it refer to that string or note.
//
// quindral-track FILE --todas [--afinacao N] [--afinacoes USERFILE]
// [--diapasao HZ]: every string of tuning N (0 by default) read at once, as
// the window's all-strings mode reads a strum. A line per tick:
// t=<s> n40=<+d.dd|none> n45=... , one field per string, lowest first,
// named after the MIDI note of the string, holding the cents from its
// target; the last line, "median n40=... ", each string's median over the
// recording's last 2 s.
//
// quindral-track FILE --medir-diapasao [--diapasao HZ]: the tunings
// chooser's "take the pitch from an instrument" listening over FILE, from
// its start, naming notes at HZ: a line per block listened to, then the
// steady note heard, and as the last line diapasao=<d.d|none>, the new
// concert pitch (none: no steady note, or a pitch outside 400..480 Hz).
//
// Exit 0 after a full run; 2 with a one-line message for bad arguments, a
// note outside 0..126, a pitch outside 400..480 Hz, a tuning or string
// the catalogue lacks, a tunings file that cannot be read or a file that
// cannot be played.

#include "tools/track/file_tracker.h"
#include "platform/core/exceptions.h"
#include "platform/files/files.h"
#include "tunings/alvos_afinacao.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/gravar_afinacoes.h"
#include "tunings/nota.h"
#include "tunings/xml_afinacao_parser.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quindral-track FILE.wav NOTE [--tipo-sistema N] [--diapasao HZ] [--agulha-classica] | "
    "quindral-track FILE.wav --afinacao N --corda K [--afinacoes USERFILE] [same options] | "
    "quindral-track FILE.wav --auto [--afinacao N] [--afinacoes USERFILE] [same options] | "
    "quindral-track FILE.wav --cromatico [same options] | "
    "quindral-track FILE.wav --todas [--afinacao N] [--afinacoes USERFILE] [--diapasao HZ] | "
    "quindral-track FILE.wav --medir-diapasao [--diapasao HZ]";

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Three decimals, with no "-0.000".
std::string fixed3(double value) {
    if (std::fabs(value) < 0.0005) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// " cents=<+-d.dd|none> hz=<d.dddd|none>", with no "-0.00".
std::string reading(const char* prefix, const std::optional<LeituraPrecisa>& leitura) {
    if (!leitura) return std::string(" ") + prefix + "cents=none " + prefix + "hz=none";
    const double cents = std::fabs(leitura->cents) < 0.005 ? 0.0 : leitura->cents;
    char text[96];
    std::snprintf(text, sizeof text, " %scents=%+.2f %shz=%.4f", prefix, cents, prefix, leitura->hertz);
    return text;
}

// " pm=<d.dd|none>": the reading's standard uncertainty, cents.
std::string uncertainty(const std::optional<LeituraPrecisa>& leitura) {
    if (!leitura) return " pm=none";
    char text[48];
    std::snprintf(text, sizeof text, " pm=%.2f", leitura->incerteza);
    return text;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "quindral-track: %s\n", message.c_str());
    return 2;
}

struct Arguments {
    std::string file;
    bool listen = false;  // --medir-diapasao
    TrackOptions options;
    // --afinacao N --corda K [--afinacoes FILE], in place of NOTE.
    std::optional<int> tuning, string;
    std::optional<std::string> userTunings;
};

// Fills `args`; an error message, or nothing when the arguments are good.
std::optional<std::string> parse(int argc, char** argv, Arguments& args) {
    if (argc < 3) return std::string(kUsage);
    args.file = argv[1];
    int i = 2;
    bool fromCatalogue = false;
    if (std::string_view(argv[2]) == "--medir-diapasao") {
        args.listen = true;
    } else if (std::string_view(argv[2]) == "--auto") {
        args.options.modo = ModoAfinacao::automatico;
    } else if (std::string_view(argv[2]) == "--cromatico") {
        args.options.modo = ModoAfinacao::cromatico;
    } else if (std::string_view(argv[2]) == "--todas") {
        args.options.modo = ModoAfinacao::todas;
    } else if (std::string_view(argv[2]).rfind("--", 0) == 0) {
        i = 1;  // options only: the string comes from the catalogue
        fromCatalogue = true;
    } else {
        const std::optional<int> note = parseInt(argv[2]);
        if (!note) return std::string("'") + argv[2] + "' is not a note number; " + kUsage;
        if (*note < 0 || *note > 126) return "note " + std::to_string(*note) + " is outside 0 to 126";
        args.options.note = *note;
    }
    bool tipoSeen = false, diapasaoSeen = false;
    for (++i; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--agulha-classica" && !args.listen && !args.options.agulhaClassica) {
            args.options.agulhaClassica = true;  // a flag: no value follows
            continue;
        }
        if (++i >= argc) return std::string(kUsage);
        const std::string_view value = argv[i];
        if (option == "--tipo-sistema" && !args.listen && !tipoSeen) {
            const std::optional<int> tipo = parseInt(value);
            if (!tipo) return std::string(kUsage);
            args.options.tipoSistema = *tipo;
            tipoSeen = true;
        } else if (option == "--diapasao" && !diapasaoSeen) {
            const std::optional<Diapasao> diapasao = Diapasao::deTexto(value);
            if (!diapasao) return "concert pitch '" + std::string(value) + "' is not a number from 400.0 to 480.0";
            args.options.diapasao = *diapasao;
            diapasaoSeen = true;
        } else if (option == "--afinacao" && !args.listen && !args.tuning) {
            args.tuning = parseInt(value);
            if (!args.tuning) return std::string(kUsage);
        } else if (option == "--corda" && !args.listen && !args.string) {
            args.string = parseInt(value);
            if (!args.string) return std::string(kUsage);
        } else if (option == "--afinacoes" && !args.listen && !args.userTunings) {
            args.userTunings = std::string(value);
        } else {
            return std::string(kUsage);
        }
    }
    // Auto and all strings take a whole tuning (the first by default), chromatic none.
    if (args.options.modo == ModoAfinacao::automatico || args.options.modo == ModoAfinacao::todas) {
        if (args.string || (args.options.modo == ModoAfinacao::todas && (tipoSeen || args.options.agulhaClassica)))
            return std::string(kUsage);
        if (!args.tuning) args.tuning = 0;
        return std::nullopt;
    }
    if (args.options.modo == ModoAfinacao::cromatico)
        return args.tuning || args.string || args.userTunings ? std::optional<std::string>(kUsage) : std::nullopt;
    // A NOTE, or a tuning and its string: one of the two, whole.
    if (!args.listen && (fromCatalogue || args.tuning || args.string || args.userTunings) &&
        (!fromCatalogue || !args.tuning || !args.string))
        return std::string(kUsage);
    return std::nullopt;
}

// Takes the note and offset of --afinacao N --corda K (with --auto, every
// string of tuning N and its offset) from the catalogue;
// an error message, or nothing.
std::optional<std::string> takeString(Arguments& args) {
    if (!args.tuning) return std::nullopt;
    const XMLAfinacaoParser reader([](const std::string&, const std::string&) { return std::string(); });
    const std::filesystem::path shipped =
        std::filesystem::path(platform::files::executableDirectory()) / GerenciadorAfinacoes::kNomeArquivo;
    if (args.userTunings && !platform::files::fileExists(*args.userTunings))
        return "tunings file '" + *args.userTunings + "' does not exist";
    GerenciadorAfinacoes catalogue(reader, shipped, args.userTunings.value_or(std::string()));
    try {
        catalogue.carregar();
    } catch (const std::exception&) {
        return "the shipped tunings file " + shipped.string() + " cannot be read";
    }
    const int count = catalogue.obterQuantidade();
    if (*args.tuning < 0 || *args.tuning >= count)
        return "tuning " + std::to_string(*args.tuning) + " is outside 0 to " + std::to_string(count - 1);
    const Afinacao& tuning = catalogue.obterAfinacao(*args.tuning);
    if (args.options.modo == ModoAfinacao::automatico || args.options.modo == ModoAfinacao::todas) {
        for (int k = 0; k < tuning.obterNumeroCordas(); ++k) {
            args.options.notas.push_back(tuning.obterNotaMIDI(k));
            args.options.desvios.push_back(tuning.obterDesvioCents(k));
        }
        return std::nullopt;
    }
    if (*args.string < 0 || *args.string >= tuning.obterNumeroCordas())
        return "string " + std::to_string(*args.string) + " is outside 0 to " +
               std::to_string(tuning.obterNumeroCordas() - 1);
    args.options.note = tuning.obterNotaMIDI(*args.string);
    args.options.cents = tuning.obterDesvioCents(*args.string);
    const AlvosAfinacao target(Afinacao::criar("", "", {args.options.note}, {args.options.cents}),
                               args.options.diapasao);
    std::printf("tuning=%d string=%d note=%s cents=%s target_hz=%.4f\n", *args.tuning, *args.string,
                nota::nomeComOitava(args.options.note).c_str(), textoCents(args.options.cents).c_str(),
                target.frequencia(0));
    return std::nullopt;
}

// " corda=<n|none>" (auto), " nota=<n|none>" (chromatic), nothing otherwise.
std::string choice(ModoAfinacao modo, const std::optional<int>& escolha) {
    if (modo == ModoAfinacao::cordas) return "";
    const std::string value = escolha ? std::to_string(*escolha) : "none";
    return (modo == ModoAfinacao::automatico ? " corda=" : " nota=") + value;
}

// " n40=<+d.dd|none> n45=...": the strings lowest first, by the MIDI note of
// each (its offset only moves its target).
std::string strings(const std::vector<int>& notas, const std::vector<std::optional<LeituraPrecisa>>& leituras) {
    std::vector<std::size_t> order(notas.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return notas[a] < notas[b]; });
    std::string line;
    for (const std::size_t k : order) {
        char value[32] = "none";
        if (k < leituras.size() && leituras[k]) std::snprintf(value, sizeof value, "%+.2f", leituras[k]->cents);
        line += " n" + std::to_string(notas[k]) + "=" + value;
    }
    return line;
}

int trackAll(const Arguments& args) {
    const std::vector<int>& notas = args.options.notas;
    const TrackResult result = trackFile(args.file, args.options, [&notas](const TrackTick& t) {
        std::printf("t=%s%s\n", fixed3(t.seconds).c_str(), strings(notas, t.cordas).c_str());
    });
    std::printf("median%s\n", strings(notas, result.medianasCordas).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int track(const Arguments& args) {
    const ModoAfinacao modo = args.options.modo;
    if (modo == ModoAfinacao::todas) return trackAll(args);
    const TrackResult result = trackFile(args.file, args.options, [modo](const TrackTick& t) {
        std::printf("t=%s%s peak=%s desired=%s needle=%s centred=%d tuned=%d%s%s\n", fixed3(t.seconds).c_str(),
                    choice(modo, t.escolha).c_str(), fixed3(t.peak).c_str(), fixed3(t.desired).c_str(),
                    fixed3(t.needle).c_str(), t.centred ? 1 : 0, t.tuned ? 1 : 0, reading("", t.leitura).c_str(),
                    uncertainty(t.leitura).c_str());
    });
    std::printf("final needle=%s tuned_at=%s%s\n", fixed3(result.finalNeedle).c_str(),
                result.tunedAt ? fixed3(*result.tunedAt).c_str() : "none",
                reading("median_", result.leituraMediana).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int listen(const Arguments& args) {
    const std::optional<ResultadoDiapasao> r =
        listenForPitch(args.file, args.options.diapasao, [](double seconds, double progress) {
            std::printf("t=%s progress=%s\n", fixed3(seconds).c_str(), fixed3(progress).c_str());
        });
    if (r && r->tipo != ResultadoDiapasao::Tipo::semNota) {
        std::printf("heard=%s hz=%.4f pitch=%.1f%s\n", nota::nomeComOitava(r->nota).c_str(), r->hertz, r->hertzDiapasao,
                    r->diapasao ? "" : " outside=1");
    } else {
        std::printf("heard=none\n");
    }
    std::printf("diapasao=%s\n", r && r->diapasao ? r->diapasao->texto().c_str() : "none");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (const std::optional<std::string> error = parse(argc, argv, args)) return fail(*error);
    if (const std::optional<std::string> error = takeString(args)) return fail(*error);
    QCoreApplication app(argc, argv);
    try {
        return args.listen ? listen(args) : track(args);
    } catch (const TrackFileError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
