#pragma once
// What the tuner aims at: the string picked by hand (the way it always
// worked, the default), the string of the tuning that was just plucked, or
// the equal-tempered note nearest whatever is played, or every string of the
// tuning at once from one strum.

#include <optional>
#include <string_view>

enum class ModoAfinacao { cordas, automatico, cromatico, todas };

namespace modo_afinacao {

// The settings file's word: "cordas", "auto", "cromatico", "todas".
const char* texto(ModoAfinacao modo);
// A word as the settings file holds it, in any letter case, blanks already
// dropped by the reader; anything else: nothing.
std::optional<ModoAfinacao> deTexto(std::string_view texto);
// The next mode, round: strings, auto, chromatic, all strings, strings.
ModoAfinacao seguinte(ModoAfinacao modo);

}  // namespace modo_afinacao
