#pragma once
// A FluidSynth sound-font loader that opens subset names (sound_font_subset.h)
// as their rewritten fonts, including when FluidSynth reopens the font to
// read a preset's samples. Plain file names are left to FluidSynth's own
// loader, which the synth tries after this one.

#include <fluidsynth/types.h>

namespace mxmidi {

// Hand the result to fluid_synth_add_sfloader, which owns it from then on.
// Null when FluidSynth cannot make a loader.
fluid_sfloader_t* newSubsetLoader(fluid_settings_t* settings);

}  // namespace mxmidi
