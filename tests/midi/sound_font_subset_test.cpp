// The rewritten sound font: FluidSynth must hear exactly what the whole font
// plays for the presets it keeps, find every other preset by bank and program
// as before, and get nothing at all from a font whose preset data is broken.

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "midi/mxmidi32/sound_font_subset.h"
#include "midi/mxmidi32/subset_loader.h"

namespace fs = std::filesystem;
using mxmidi::PresetId;

namespace {

// Returns whichever of the two fixed sound font paths exist, in the order listed; an empty result
// is what makes each test that needs a font skip instead of fail.
std::vector<fs::path> installedFonts() {
    std::vector<fs::path> fonts;
    for (const char* f : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (fs::exists(f)) fonts.push_back(f);
    return fonts;
}

// Reads the whole file as raw bytes through istreambuf_iterator, with no text translation; a file
// that cannot be opened just gives an empty vector.
std::vector<std::uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A synthesizer set up as the library sets it up, with the subset loader.
class Synth {
public:
    // The function-local static makes the log handlers be silenced once per process, however many
    // Synths a test builds; reverb and chorus are off so the output depends on the voices alone.
    Synth() {
        static const bool quiet = [] {
            for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
                fluid_set_log_function(level, nullptr, nullptr);
            return true;
        }();
        (void)quiet;
        settings_ = new_fluid_settings();
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        synth_ = new_fluid_synth(settings_);
        // The subset loader is what lets load() below accept the names made by mxmidi::subsetName
        // as well as plain paths.
        fluid_synth_add_sfloader(synth_, mxmidi::newSubsetLoader(settings_));
    }
    ~Synth() {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    // Returns FluidSynth's font id, or FLUID_FAILED; the final 0 asks FluidSynth not to reset the
    // channels' presets after loading.
    int load(const std::string& name) { return fluid_synth_sfload(synth_, name.c_str(), 0); }
    fluid_synth_t* get() const { return synth_; }

    // Two notes on `channel` after selecting `preset`, 0.5 s of both channels.
    std::vector<float> play(int channel, PresetId preset) {
        fluid_synth_bank_select(synth_, channel, preset.bank);
        fluid_synth_program_change(synth_, channel, preset.program);
        fluid_synth_noteon(synth_, channel, 45, 100);
        fluid_synth_noteon(synth_, channel, 64, 80);
        std::vector<float> out(2 * 24000);
        // Renders 24000 frames interleaved into one buffer: left starts at index 0 and right at
        // index 1, each stepping by 2, so out holds L,R,L,R… for all 48000 floats.
        fluid_synth_write_float(synth_, 24000, out.data(), 0, 2, out.data(), 1, 2);
        return out;
    }

    // Every preset of every loaded font: (bank, program) -> name.
    std::map<std::pair<int, int>, std::string> presets() const {
        std::map<std::pair<int, int>, std::string> all;
        // Each Synth loads one font, so the font at index 0 is that font.
        fluid_sfont_t* sfont = fluid_synth_get_sfont(synth_, 0);
        fluid_sfont_iteration_start(sfont);
        while (fluid_preset_t* p = fluid_sfont_iteration_next(sfont))
            all[{fluid_preset_get_banknum(p), fluid_preset_get_num(p)}] = fluid_preset_get_name(p);
        return all;
    }

private:
    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
};

}  // namespace

// Each case gets a fresh whole-font synth and a fresh subset synth; the subset keeps the case's
// preset plus 0:40.
TEST(SoundFontSubset, KeptPresetsSoundBitForBitAsTheWholeFontAndTheRestAreStillThere) {
    const auto fonts = installedFonts();
    if (fonts.empty()) GTEST_SKIP() << "no General-MIDI sound font installed";
    struct Case {
        int channel;
        PresetId preset;
    };
    // Clean electric and nylon guitar, an acoustic bass, the drum kit.
    for (const fs::path& font : fonts) {
        // Cases are channel and bank:program; channel 9 with bank 128 selects the percussion kit.
        for (const Case c : {Case{0, {0, 27}}, Case{0, {0, 24}}, Case{3, {0, 32}}, Case{9, {128, 0}}}) {
            SCOPED_TRACE(font.string() + " preset " + std::to_string(c.preset.bank) + ":" +
                         std::to_string(c.preset.program));
            Synth whole, subset;
            // The subset and whole-font synths must both load before either plays, so a failed
            // load stops the case instead of comparing silence.
            ASSERT_NE(whole.load(font), FLUID_FAILED);
            ASSERT_NE(subset.load(mxmidi::subsetName(font, {c.preset, {0, 40}})), FLUID_FAILED);
            const std::vector<float> expected = whole.play(c.channel, c.preset);
            // A peak above 0.01 keeps the equality below from passing with two silent buffers.
            EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.01f);
            // Vector == demands every float of both channels to be identical, sample for sample.
            EXPECT_TRUE(subset.play(c.channel, c.preset) == expected);
            // The subset must list the same bank, program and name for every preset, dropped ones
            // included.
            EXPECT_EQ(subset.presets(), whole.presets());
        }
        // A preset left out is found, and silent.
        Synth subset;
        // An empty preset set keeps nothing, so 0:27 is still selectable but must render exact
        // zeros.
        ASSERT_NE(subset.load(mxmidi::subsetName(font, {})), FLUID_FAILED);
        const std::vector<float> silent = subset.play(0, {0, 27});
        EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0.0f);
    }
}

TEST(SoundFontSubset, NamesRoundTripAndOnlyWellFormedOnesAreSubsets) {
    const std::set<PresetId> presets = {{0, 27}, {128, 0}, {8, 127}};
    // The font path holds ';', ',' and ':' to show that characters also used in the preset list
    // survive the round trip.
    const auto parsed = mxmidi::parseSubsetName(mxmidi::subsetName("/a;b/font, 1:2.sf2", presets));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->font, "/a;b/font, 1:2.sf2");
    EXPECT_EQ(parsed->presets, presets);
    // An empty preset list with an absolute path is a well-formed name.
    EXPECT_TRUE(mxmidi::parseSubsetName("mxmidi-subset:;/f.sf2"));
    // Refused names, in order: plain path, relative path, no ';', program 128, bank 16384,
    // negative bank, missing program, trailing comma, trailing junk, empty path.
    for (const char* bad : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "mxmidi-subset:0:1;relative.sf2",
                            "mxmidi-subset:0:1", "mxmidi-subset:0:128;/f", "mxmidi-subset:16384:0;/f",
                            "mxmidi-subset:-1:0;/f", "mxmidi-subset:0;/f", "mxmidi-subset:0:1,;/f",
                            "mxmidi-subset:0:1x;/f", "mxmidi-subset:0:1;"})
        EXPECT_FALSE(mxmidi::parseSubsetName(bad)) << bad;
}

TEST(SoundFontSubset, TheFileReadsAsTheOriginalWithTheNewPresetList) {
    const auto fonts = installedFonts();
    if (fonts.empty()) GTEST_SKIP() << "no General-MIDI sound font installed";
    const std::vector<std::uint8_t> original = readFile(fonts.front());
    auto file = mxmidi::SubsetFile::open({fonts.front(), {{0, 27}}});
    ASSERT_TRUE(file);
    std::vector<std::uint8_t> all(static_cast<std::size_t>(file->size()));
    // Reading exactly size() bytes must succeed; one byte more must then fail.
    ASSERT_TRUE(file->read(all.data(), file->size()));
    EXPECT_FALSE(file->read(all.data(), 1)) << "read past the end";

    // RIFF size matches; everything up to the preset list is the original.
    EXPECT_EQ(all[4] | all[5] << 8 | all[6] << 16 | std::uint32_t(all[7]) << 24, all.size() - 8);
    const std::string pdta = "LIST";
    const auto listAt = std::search(original.begin(), original.end(), pdta.begin(), pdta.end()) - original.begin();
    ASSERT_GT(listAt, 0);
    // Bytes 8 to 0x100 must match the original; only bytes 4 to 7 are expected to differ there.
    EXPECT_TRUE(std::equal(original.begin() + 8, original.begin() + 0x100, all.begin() + 8));
    EXPECT_LT(all.size(), original.size());

    // Seeking anywhere reads the same bytes.
    for (std::int64_t at : {std::int64_t(0), std::int64_t(5), file->size() / 2, file->size() - 3}) {
        std::uint8_t three[3];
        ASSERT_TRUE(file->seek(at, SEEK_SET));
        ASSERT_TRUE(file->read(three, 3));
        EXPECT_EQ(std::memcmp(three, &all[static_cast<std::size_t>(at)], 3), 0) << at;
        EXPECT_EQ(file->tell(), at + 3);
    }
    // From size-1, a further +2 lands past the end and must fail, as must any negative absolute
    // offset.
    EXPECT_TRUE(file->seek(-1, SEEK_END));
    EXPECT_FALSE(file->seek(2, SEEK_CUR));
    EXPECT_FALSE(file->seek(-1, SEEK_SET));
}

// Each of these would have FluidSynth index past a table if the subset
// trusted it; the subset refuses and the library loads the font whole,
// leaving the checks to FluidSynth.
TEST(SoundFontSubset, InconsistentPresetDataIsRefused) {
    const auto fonts = installedFonts();
    if (fonts.empty()) GTEST_SKIP() << "no General-MIDI sound font installed";
    // The preset list's body, out of a real font.
    const std::vector<std::uint8_t> font = readFile(fonts.front());
    const std::string tag = "pdta";
    const auto at = std::search(font.begin(), font.end(), tag.begin(), tag.end());
    ASSERT_NE(at, font.end());
    // The copy starts right after the tag, at the header of the first sub-chunk (phdr).
    const std::vector<std::uint8_t> pdta(at + 4, font.end());
    // The undamaged data must pass, so each refusal below comes from its damage alone.
    ASSERT_TRUE(mxmidi::subsetPresetData(pdta, {{0, 0}}));

    // Walks 8-byte chunk headers (4-byte id, 4-byte little-endian size) and returns a pointer to
    // the header, not the body, or nullptr.
    auto chunk = [&](std::vector<std::uint8_t>& d, const char* id) -> std::uint8_t* {
        for (std::size_t pos = 0; pos + 8 <= d.size();) {
            const std::size_t size = d[pos + 4] | d[pos + 5] << 8 | d[pos + 6] << 16 | std::size_t(d[pos + 7]) << 24;
            if (std::memcmp(&d[pos], id, 4) == 0) return &d[pos];
            pos += 8 + size;
        }
        return nullptr;
    };
    using Damage = void (*)(std::uint8_t* phdr, std::uint8_t* pgen, std::uint8_t* pbag);
    const std::vector<std::pair<const char*, Damage>> damages = {
        {"first preset's zones start past the table", [](std::uint8_t* h, std::uint8_t*, std::uint8_t*) {
             // Each phdr record is 38 bytes; bytes 24–25 are the first preset's bag index, set to
             // 0xFFFF.
             h[8 + 24] = 0xFF, h[8 + 25] = 0xFF;
         }},
        {"a zone's generators run past the table", [](std::uint8_t*, std::uint8_t*, std::uint8_t* b) {
             // pbag records are 4 bytes; this sets the second record's generator index to 0xFFFF,
             // so the first zone's generators end past pgen.
             b[8 + 4] = 0xFF, b[8 + 5] = 0xFF;
         }},
        {"an instrument number past the list", [](std::uint8_t*, std::uint8_t* g, std::uint8_t*) {
             // Every instrument generator of the table points nowhere.
             const std::size_t size = g[4] | g[5] << 8 | g[6] << 16 | std::size_t(g[7]) << 24;
             // pgen records are 4 bytes: operator, then amount; operator 41 is the instrument
             // generator, whose amount becomes 0xFFFF.
             for (std::size_t i = 8; i + 4 <= 8 + size; i += 4)
                 if (g[i] == 41 && g[i + 1] == 0) g[i + 2] = 0xFF, g[i + 3] = 0xFF;
         }},
        {"a chunk's size beyond the data", [](std::uint8_t*, std::uint8_t* g, std::uint8_t*) { g[7] = 0x7F; }},
        {"a table that is no whole number of records", [](std::uint8_t*, std::uint8_t*, std::uint8_t* b) {
             // Takes 2 from the low size byte, so pbag's size is no longer a multiple of its
             // 4-byte records.
             b[4] -= 2;
         }},
        {"a table missing", [](std::uint8_t*, std::uint8_t* g, std::uint8_t*) { std::memcpy(g, "xgen", 4); }},
    };
    for (const auto& [what, damage] : damages) {
        std::vector<std::uint8_t> broken = pdta;
        // All three pointers are found before the damage is applied, in a fresh copy for each
        // case.
        damage(chunk(broken, "phdr"), chunk(broken, "pgen"), chunk(broken, "pbag"));
        // Asks for every bank 0–128 and program 0–127, so no damaged preset can escape by being
        // left out.
        std::set<PresetId> every;
        for (int bank = 0; bank <= 128; ++bank)
            for (int p = 0; p < 128; ++p) every.insert({bank, p});
        EXPECT_FALSE(mxmidi::subsetPresetData(broken, every)) << what;
    }
    // Empty data and an empty set must be refused.
    EXPECT_FALSE(mxmidi::subsetPresetData({}, {}));
    EXPECT_FALSE(mxmidi::SubsetFile::open({"/nonexistent/font.sf2", {}}));
    // An existing file that is not RIFF must also fail to open.
    EXPECT_FALSE(mxmidi::SubsetFile::open({"/proc/self/status", {}})) << "no RIFF file";
}
