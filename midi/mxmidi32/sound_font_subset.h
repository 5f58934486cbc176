#pragma once
// A General-MIDI sound font as FluidSynth should see it when a program plays
// a handful of its instruments: the same file, with the preset data (the
// "pdta" list) rewritten so that only the chosen presets keep their zones
// and only the instruments they use are listed. Every other preset is still
// there, with no zones, so bank and program selection finds exactly what it
// finds in the whole font; the samples are untouched and read from the file
// as before.
//
// FluidSynth builds its tables for every preset and instrument of a font at
// load time, some 12 MB for FluidR3_GM, even when the samples are loaded on
// demand; the rewritten font costs a few hundred kilobytes per instrument.
//
// The subset is named by a text (subsetName) that FluidSynth passes back to
// the file callbacks (subset_loader.h), which open it as a SubsetFile.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mxmidi {

struct PresetId {
    int bank = 0;
    int program = 0;
    auto operator<=>(const PresetId&) const = default;
};

// "mxmidi-subset:<bank>:<program>,...;<absolute path>". Absolute paths start
// with '/', so no real file name can be mistaken for a subset name.
std::string subsetName(const std::filesystem::path& font, const std::set<PresetId>& presets);
struct SubsetRequest {
    std::filesystem::path font;
    std::set<PresetId> presets;
};
std::optional<SubsetRequest> parseSubsetName(const std::string& name);

// The rewritten "pdta" list (chunk header included) of a font's preset data
// `pdta` (the list's body, after "pdta"), keeping `presets`. Nothing when the
// data is inconsistent: the caller then leaves the font to FluidSynth whole.
std::optional<std::vector<std::uint8_t>> subsetPresetData(const std::vector<std::uint8_t>& pdta,
                                                          const std::set<PresetId>& presets);

// The subset as a read-only file: the original's bytes before and after its
// preset list, the rewritten list in between, and the RIFF size to match.
class SubsetFile {
public:
    // Nothing when the file cannot be read, is no sound font or its preset
    // data is inconsistent.
    static std::unique_ptr<SubsetFile> open(const SubsetRequest& request);
    ~SubsetFile();
    SubsetFile(const SubsetFile&) = delete;
    SubsetFile& operator=(const SubsetFile&) = delete;

    std::int64_t size() const { return size_; }
    std::int64_t tell() const { return position_; }
    bool seek(std::int64_t offset, int whence);  // SEEK_SET, SEEK_CUR, SEEK_END
    bool read(void* buffer, std::int64_t count);  // all of it, or false

private:
    SubsetFile(int fd, std::int64_t listStart, std::int64_t listEnd, std::int64_t fileSize,
               std::vector<std::uint8_t> list);
    int fd_;
    std::int64_t listStart_;  // where the preset list starts, in both files
    std::int64_t listEnd_;    // where it ended in the original
    std::vector<std::uint8_t> list_;
    std::uint8_t header_[8];  // "RIFF" and the subset's size
    std::int64_t size_;
    std::int64_t position_ = 0;
};

}  // namespace mxmidi
