/*
 * Swaps ALSA's process-wide error handler, once however many threads call, for one that discards
 * every message.
 */
#include "midi/mxmidi32/alsa_errors.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace mxmidi {
namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

}  // namespace mxmidi
