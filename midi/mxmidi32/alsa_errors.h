#pragma once
// ALSA prints its errors on stderr by default; a missing sequencer or sound
// device is an answer here, not something to print.

namespace mxmidi {

void silenceAlsaErrors();

}  // namespace mxmidi
