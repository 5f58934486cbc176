/*
 * Connects SubsetFile to FluidSynth's file callbacks. A default loader is created and its open,
 * read, seek, tell and close callbacks are replaced, so each handle FluidSynth holds is a
 * SubsetFile opened from a parsed subset name.
 */
#include "midi/mxmidi32/subset_loader.h"

#include <fluidsynth.h>

#include "midi/mxmidi32/sound_font_subset.h"

namespace mxmidi {
namespace {

void* openSubset(const char* name) {
    // A null name, or any name parseSubsetName rejects, opens nothing.
    const auto request = parseSubsetName(name ? name : "");
    if (!request) return nullptr;
    // release hands ownership to FluidSynth's handle until closeSubset deletes it.
    return SubsetFile::open(*request).release();
}

int readSubset(void* buffer, fluid_long_long_t count, void* handle) {
    return static_cast<SubsetFile*>(handle)->read(buffer, count) ? FLUID_OK : FLUID_FAILED;
}

int seekSubset(void* handle, fluid_long_long_t offset, int origin) {
    return static_cast<SubsetFile*>(handle)->seek(offset, origin) ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tellSubset(void* handle) { return static_cast<SubsetFile*>(handle)->tell(); }

int closeSubset(void* handle) {
    delete static_cast<SubsetFile*>(handle);
    return FLUID_OK;
}

}  // namespace

fluid_sfloader_t* newSubsetLoader(fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader) return nullptr;
    // If the callbacks cannot be set, the loader is deleted here rather than returned.
    if (fluid_sfloader_set_callbacks(loader, openSubset, readSubset, seekSubset, tellSubset, closeSubset) !=
        FLUID_OK) {
        delete_fluid_sfloader(loader);
        return nullptr;
    }
    return loader;
}

}  // namespace mxmidi
