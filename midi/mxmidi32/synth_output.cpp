#include "midi/mxmidi32/synth_output.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "midi/mxmidi32/sound_font_subset.h"
#include "midi/mxmidi32/sound_output.h"
#include "midi/mxmidi32/subset_loader.h"

namespace mxmidi {
namespace {

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

// FluidSynth reports failed drivers on stderr; a failed open is an answer
// here, not something to print. Panics still get through.
void silenceFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);  // follows default-GM's symlink
}

}  // namespace

struct SynthOutput::Handles final : SoundSource {
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    // The font as loaded: a subset holding the presets in `complete` (every
    // other preset there without zones), or, when `subset` is false, whole.
    std::filesystem::path soundFont;
    int fontId = FLUID_FAILED;
    bool subset = false;
    std::set<PresetId> complete;
    // Declared last so it goes first: its thread renders the synth.
    std::unique_ptr<SoundOutput> sound;

    Block render(float* out, int frames) override {
        fluid_synth_t* s = synth.get();
        Block block;
        if (fluid_synth_write_float(s, frames, out, 0, 2, out, 1, 2) != FLUID_OK) {
            std::fill(out, out + 2 * frames, 0.0f);
            return block;
        }
        for (int i = 0; i < 2 * frames; ++i) block.peak = std::max(block.peak, std::fabs(out[i]));
        block.voices = fluid_synth_get_active_voice_count(s) > 0;
        return block;
    }
};

std::filesystem::path findSoundFont() {
    if (const char* chosen = std::getenv("MXMIDI_SOUNDFONT"); chosen && isFile(chosen))
        return chosen;
    static const std::array<const char*, 6> candidates = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/soundfonts/default.sf2",
        "/usr/share/sounds/sf2/FluidR3_GS.sf2",
    };
    for (const char* c : candidates)
        if (isFile(c)) return c;
    return {};
}

SynthOutput::SynthOutput(std::unique_ptr<Handles> handles, std::filesystem::path soundFont)
    : handles_(std::move(handles)), soundFont_(std::move(soundFont)) {}

SynthOutput::~SynthOutput() = default;

std::unique_ptr<SynthOutput> SynthOutput::open(bool offline) {
    silenceFluidLog();
    std::filesystem::path soundFont = findSoundFont();
    if (soundFont.empty()) return nullptr;

    auto h = std::make_unique<Handles>();
    h->settings.reset(new_fluid_settings());
    if (!h->settings) return nullptr;
    fluid_settings_t* s = h->settings.get();
    fluid_settings_setnum(s, "synth.sample-rate", SynthSettings::sampleRate);
    fluid_settings_setnum(s, "synth.gain", SynthSettings::gain);
    // A tuner's reference is a dry tone, and a reset must leave no reverb
    // or chorus tail ringing on after the note is cut.
    fluid_settings_setint(s, "synth.reverb.active", 0);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    fluid_settings_setint(s, "synth.polyphony", SynthSettings::polyphony);
    // A General-MIDI font holds some 190 instruments; a tuner plays one.
    // Samples are read when a channel selects their preset and freed when
    // none does any more.
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);

    h->synth.reset(new_fluid_synth(s));
    if (!h->synth) return nullptr;
    if (fluid_sfloader_t* loader = newSubsetLoader(s)) fluid_synth_add_sfloader(h->synth.get(), loader);
    // No preset on any channel yet: put() selects a channel's default at its
    // first note-on, so unused channels load nothing. The font starts as a
    // subset without any instrument; a channel's first program adds its own.
    h->soundFont = soundFont;
    h->fontId = fluid_synth_sfload(h->synth.get(), subsetName(soundFont, {}).c_str(), 0);
    h->subset = h->fontId != FLUID_FAILED;
    if (!h->subset) h->fontId = fluid_synth_sfload(h->synth.get(), soundFont.c_str(), 0);
    if (h->fontId == FLUID_FAILED) return nullptr;

    if (!offline) {
        h->sound = openSoundOutput(*h);
        if (!h->sound) return nullptr;
    }
    return std::unique_ptr<SynthOutput>(new SynthOutput(std::move(h), std::move(soundFont)));
}

bool SynthOutput::offline() const { return !handles_->sound; }

namespace {

// General MIDI: a channel sounds its default program (from its bank, 128 on
// the drum channel) until told otherwise.
void selectDefaultProgram(fluid_synth_t* synth, int channel) {
    int sfontId = 0, bank = 0, program = 0;
    if (fluid_synth_get_program(synth, channel, &sfontId, &bank, &program) != FLUID_OK || sfontId != 0) return;
    fluid_synth_program_change(synth, channel, program);
}

void unselectAllPrograms(fluid_synth_t* synth) {
    for (int channel = 0; channel < fluid_synth_count_midi_channels(synth); ++channel)
        fluid_synth_unset_program(synth, channel);
}

// FluidSynth applies a bend in whole cents, its fraction cut towards zero (a
// bend of 7.85 cents sounds 7 cents, one of -101.27 sounds -101). Half a
// cent more away from the centre makes that a rounding: within half a cent
// of the bend asked for. The centre stays the centre.
int roundedBend(fluid_synth_t* synth, int channel, int value) {
    constexpr int kCentre = 8192;
    if (value == kCentre) return value;
    int semitones = 2;
    if (fluid_synth_get_pitch_wheel_sens(synth, channel, &semitones) != FLUID_OK || semitones <= 0) return value;
    const double halfCent = 0.5 / (semitones * 100.0) * kCentre;
    const double away = value > kCentre ? halfCent : -halfCent;
    return std::clamp(static_cast<int>(std::lround(value + away)), 0, 16383);
}

}  // namespace

// The loaded subset lacks the zones of the preset `channel` just selected:
// load a subset that has them as well, move every channel that has a preset
// onto it (selected by the same bank and program, so exactly as before) and
// drop the old one; FluidSynth frees it once its last voice has ended. When
// no subset can be made, the whole font takes its place.
void SynthOutput::completeProgram(int channel) {
    Handles& h = *handles_;
    fluid_synth_t* synth = h.synth.get();
    fluid_preset_t* preset = h.subset ? fluid_synth_get_channel_preset(synth, channel) : nullptr;
    if (!preset) return;
    const PresetId id{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
    if (h.complete.count(id)) return;
    std::set<PresetId> wanted = h.complete;
    wanted.insert(id);
    int fontId = fluid_synth_sfload(synth, subsetName(h.soundFont, wanted).c_str(), 0);
    const bool subset = fontId != FLUID_FAILED;
    if (!subset) fontId = fluid_synth_sfload(synth, h.soundFont.c_str(), 0);
    if (fontId == FLUID_FAILED) return;
    // The newest font comes first when a program is looked up.
    for (int c = 0; c < fluid_synth_count_midi_channels(synth); ++c) {
        int sfont = 0, bank = 0, program = 0;
        if (fluid_synth_get_channel_preset(synth, c) && fluid_synth_get_program(synth, c, &sfont, &bank, &program) == FLUID_OK)
            fluid_synth_program_change(synth, c, program);
    }
    fluid_synth_sfunload(synth, h.fontId, 0);
    h.fontId = fontId;
    h.subset = subset;
    h.complete = std::move(wanted);
}

int SynthOutput::put(const MidiEvent& e) {
    if (!midiDataValid(e)) return MXMIDI_BAD_EVENT;
    fluid_synth_t* synth = handles_->synth.get();
    const int ch = e.status & 0x0F;
    int r = FLUID_OK;
    switch (e.status & 0xF0) {
        case 0x80: r = fluid_synth_noteoff(synth, ch, e.data1); break;
        case 0x90:
            if (e.data2 > 0) {
                selectDefaultProgram(synth, ch);
                completeProgram(ch);
            }
            r = fluid_synth_noteon(synth, ch, e.data1, e.data2);
            break;
        case 0xA0: r = fluid_synth_key_pressure(synth, ch, e.data1, e.data2); break;
        case 0xB0: r = fluid_synth_cc(synth, ch, e.data1, e.data2); break;
        case 0xC0:
            r = fluid_synth_program_change(synth, ch, e.data1);
            completeProgram(ch);
            break;
        case 0xD0: r = fluid_synth_channel_pressure(synth, ch, e.data1); break;
        case 0xE0: r = fluid_synth_pitch_bend(synth, ch, roundedBend(synth, ch, e.data1 | (e.data2 << 7))); break;
        default:
            if (e.status == 0xFF) {
                r = fluid_synth_system_reset(synth);
                unselectAllPrograms(synth);  // back to loading on first use
            }
            // Other system messages (clock, song position...) mean nothing
            // to a synthesizer without a sequencer: accepted, no effect.
            break;
    }
    if (handles_->sound) handles_->sound->eventApplied(fluid_synth_get_active_voice_count(synth) > 0);
    // A note-off for a key that is not sounding is no failure of the device.
    if ((e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0)) return MXMIDI_OK;
    return r == FLUID_OK ? MXMIDI_OK : MXMIDI_DEVICE_ERROR;
}

int SynthOutput::reset() {
    fluid_synth_t* synth = handles_->synth.get();
    // Voices stop at the next synthesis block; programs and banks stay.
    // All sound off only: an all-notes-off after it would turn the cut back
    // into a slow release, as FluidSynth applies both at the same block.
    const int r = fluid_synth_all_sounds_off(synth, -1);
    if (handles_->sound) handles_->sound->soundCut();
    return r == FLUID_OK ? MXMIDI_OK : MXMIDI_DEVICE_ERROR;
}

int SynthOutput::render(float* left, float* right, int frames) {
    if (!offline() || frames <= 0 || !left || !right) return 0;
    if (fluid_synth_write_float(handles_->synth.get(), frames, left, 0, 1, right, 0, 1) != FLUID_OK) return 0;
    return frames;
}

bool SynthOutput::program(int channel, int& bank, int& program, std::string& name) const {
    fluid_synth_t* synth = handles_->synth.get();
    int sfontId = 0, b = 0, p = 0;
    if (fluid_synth_get_program(synth, channel, &sfontId, &b, &p) != FLUID_OK) return false;
    fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(synth, sfontId);
    fluid_preset_t* preset = sfont ? fluid_sfont_get_preset(sfont, b, p) : nullptr;
    if (!preset) return false;
    bank = b;
    program = p;
    name = fluid_preset_get_name(preset);
    return true;
}

}  // namespace mxmidi
