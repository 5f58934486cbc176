/*
 * Rewrites a SoundFont 2 file so that only chosen presets keep their zones, and serves the result
 * as a read-only, seekable file. subsetName and parseSubsetName turn a font path and a set of
 * bank:program pairs into a text and back. SubsetFile::open finds the top-level LIST pdta chunk
 * and passes its body to subsetPresetData. That function splits the body into its nine record
 * arrays, copies the chosen presets' zones and the instruments they use with renumbered indices,
 * and reassembles a new list. SubsetFile then places that list between the original file's bytes,
 * which it reads on demand through the descriptor it owns.
 */
#include "midi/mxmidi32/sound_font_subset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

namespace mxmidi {
namespace {

constexpr std::string_view kPrefix = "mxmidi-subset:";
// FluidR3_GM's preset data is 200 kB; anything near this is no sound font.
constexpr std::uint32_t kMaxPresetData = 64u << 20;

// Little-endian readers, as every RIFF field is little-endian.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Appends v as two little-endian bytes; only its low 16 bits are kept.
void put16(std::vector<std::uint8_t>& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes v's low 32 bits little-endian over four bytes that already exist, for sizes patched in
// once they are known.
void put32(std::uint8_t* p, std::size_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One sub-chunk of the preset data: fixed-size records, the last one a
// terminal record.
struct Records {
    // Points into the caller's pdta buffer, which must outlive these Records.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;   // bytes per record
    std::size_t count = 0;  // terminal included
    // No bounds check: i == count gives the end pointer, which copyZones and the shdr copy use as
    // a range end.
    const std::uint8_t* operator[](std::size_t i) const { return data + i * size; }
};

// The sub-chunks in the order the format prescribes, with their record sizes.
constexpr std::array<std::pair<std::string_view, std::size_t>, 9> kChunks = {{
    {"phdr", 38}, {"pbag", 4}, {"pmod", 10}, {"pgen", 4},
    {"inst", 22}, {"ibag", 4}, {"imod", 10}, {"igen", 4}, {"shdr", 46},
}};
// Indices into kChunks and into splitPresetData's result, in the same order.
enum { phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr };

// Walks the sub-chunk headers (4-byte id, 4-byte size, body padded to even length) and records
// where each known chunk's records lie. Unknown ids are skipped. The data counts as inconsistent
// if a chunk overruns it, repeats, is empty or is not a whole number of records, or if any of the
// nine is missing. Empty chunks are refused, so every count is at least 1 and the terminal record
// exists.
std::optional<std::array<Records, 9>> splitPresetData(const std::vector<std::uint8_t>& pdta) {
    std::array<Records, 9> r;
    std::array<bool, 9> seen{};
    std::size_t pos = 0;
    while (pos + 8 <= pdta.size()) {
        const std::string_view id(reinterpret_cast<const char*>(&pdta[pos]), 4);
        const std::size_t size = get32(&pdta[pos + 4]);
        // Written as a subtraction so that a huge size cannot wrap around; the loop condition
        // guarantees pos + 8 <= pdta.size().
        if (size > pdta.size() - pos - 8) return std::nullopt;
        for (std::size_t k = 0; k < kChunks.size(); ++k) {
            if (id != kChunks[k].first) continue;
            if (seen[k] || size % kChunks[k].second != 0 || size == 0) return std::nullopt;
            seen[k] = true;
            r[k] = {&pdta[pos + 8], kChunks[k].second, size / kChunks[k].second};
        }
        // Skips the pad byte of an odd-sized chunk; if this steps past the end, the loop simply
        // stops.
        pos += 8 + size + (size & 1);
    }
    if (!std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })) return std::nullopt;
    return r;
}

// Copies zones [bag, endBag) with their modulators and generators, passing
// each generator through `gen` (which may renumber it, or refuse it).
template <typename Gen>
bool copyZones(const Records& bags, const Records& mods, const Records& gens, std::size_t bag, std::size_t endBag,
               std::vector<std::uint8_t>& outBags, std::vector<std::uint8_t>& outMods,
               std::vector<std::uint8_t>& outGens, Gen gen) {
    // Zone b spans bags[b] up to bags[b+1], so the bag after endBag - 1 must exist; the terminal
    // bag is what makes this hold for the last preset or instrument.
    if (bag > endBag || endBag >= bags.count) return false;
    for (std::size_t b = bag; b < endBag; ++b) {
        // The new bag points at the next free output generator and modulator, counted in records:
        // with 12 bytes of generators already copied it gets generator index 3.
        put16(outBags, outGens.size() / gens.size);
        put16(outBags, outMods.size() / mods.size);
        const std::size_t g0 = get16(bags[b]), g1 = get16(bags[b + 1]);
        const std::size_t m0 = get16(bags[b] + 2), m1 = get16(bags[b + 1] + 2);
        // A zone's generators and modulators run up to the next bag's start indices, which must
        // not go backwards or beyond the arrays; an index equal to count is the end pointer.
        if (g0 > g1 || g1 > gens.count || m0 > m1 || m1 > mods.count) return false;
        // Modulators are copied byte for byte, with none of their fields renumbered.
        outMods.insert(outMods.end(), mods[m0], mods[m1]);
        for (std::size_t g = g0; g < g1; ++g) {
            std::uint8_t record[4];
            std::memcpy(record, gens[g], 4);
            // A single refused generator makes the whole copy fail.
            if (!gen(record)) return false;
            outGens.insert(outGens.end(), record, record + 4);
        }
    }
    return true;
}

// Every body built here consists of even-sized records, so no pad byte needs to follow.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view id, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), id.begin(), id.end());
    out.resize(out.size() + 4);
    put32(&out[out.size() - 4], body.size());
    out.insert(out.end(), body.begin(), body.end());
}

// Terminal mod and gen records are all zeros; the phdr and inst terminals are built separately
// because they carry a bag index.
void appendTerminal(std::vector<std::uint8_t>& out, std::size_t size) { out.resize(out.size() + size, 0); }

// pread leaves the file offset alone, so reads need no seek. A short read is continued, and an
// error or end of file (n <= 0) fails the whole read.
bool readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = pread(fd, p, count, offset);
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

// Presets come out in std::set order, bank first, then program. For example, {128:0, 0:5} and
// /x.sf2 give "mxmidi-subset:0:5,128:0;/x.sf2", and an empty set gives "mxmidi-subset:;/x.sf2".
std::string subsetName(const std::filesystem::path& font, const std::set<PresetId>& presets) {
    std::string name(kPrefix);
    for (const PresetId& p : presets) {
        // Adds a comma only between entries: once the first entry is in, the name is longer than
        // the prefix.
        if (name.size() > kPrefix.size()) name += ',';
        name += std::to_string(p.bank) + ':' + std::to_string(p.program);
    }
    return name + ';' + std::filesystem::absolute(font).string();
}

std::optional<SubsetRequest> parseSubsetName(const std::string& name) {
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
    // Only the first ';' after the prefix separates the list from the path, so a path that
    // contains ';' still parses whole.
    const std::size_t end = name.find(';', kPrefix.size());
    // An empty path, or one that does not start with '/', is no subset name.
    if (end == std::string::npos || end + 1 >= name.size() || name[end + 1] != '/') return std::nullopt;
    SubsetRequest request{name.substr(end + 1), {}};
    const char* p = name.data() + kPrefix.size();
    const char* last = name.data() + end;
    while (p < last) {
        PresetId id;
        // from_chars accepts a leading '-', so the range checks below are what reject negative
        // numbers.
        auto [a, ea] = std::from_chars(p, last, id.bank);
        if (ea != std::errc() || a == last || *a != ':') return std::nullopt;
        auto [b, eb] = std::from_chars(a + 1, last, id.program);
        if (eb != std::errc() || id.bank < 0 || id.bank > 16383 || id.program < 0 || id.program > 127)
            return std::nullopt;
        request.presets.insert(id);
        p = b;
        // After an entry only the end of the list may come, or a ',' followed by another entry:
        // "0:0," and "0:0x" both fail. An empty list yields a request with no presets.
        if (p < last && (*p != ',' || ++p == last)) return std::nullopt;
    }
    return request;
}

std::optional<std::vector<std::uint8_t>> subsetPresetData(const std::vector<std::uint8_t>& pdta,
                                                          const std::set<PresetId>& presets) {
    const auto split = splitPresetData(pdta);
    if (!split) return std::nullopt;
    const auto& r = *split;

    std::vector<std::uint8_t> headers, bags, mods, gens;
    // instruments maps each old instrument index in use to its new one; instrumentOrder lists the
    // old indices by new index for the instrument pass.
    std::map<std::size_t, std::size_t> instruments;  // old index -> new
    std::vector<std::size_t> instrumentOrder;
    // Leaves out the terminal record, so a generator that names it is refused.
    const std::size_t instrumentCount = r[inst].count - 1;
    for (std::size_t i = 0; i + 1 < r[phdr].count; ++i) {
        const std::uint8_t* h = r[phdr][i];
        // A header holds the name (20 bytes), program at 20, bank at 22, bag index at 24 and 12
        // more bytes. Only the bag index is rewritten, to where this preset's zones start in the
        // new pbag.
        headers.insert(headers.end(), h, h + 24);
        put16(headers, bags.size() / 4);
        headers.insert(headers.end(), h + 26, h + 38);
        // An unchosen preset still gets its header, but its bag index equals the next header's, so
        // its zone range is empty.
        if (!presets.count({get16(h + 22), get16(h + 20)})) continue;  // no zones: silent
        // The zone range ends at the next header's bag index; for the last preset, that is the
        // terminal header.
        const bool ok = copyZones(r[pbag], r[pmod], r[pgen], get16(h + 24), get16(r[phdr][i + 1] + 24), bags, mods,
                                  gens, [&](std::uint8_t* g) {
                                      // Only generators with operator 41 are changed, their amount
                                      // being checked and renumbered as an instrument index; all
                                      // others pass through as they are.
                                      constexpr int kInstrument = 41;
                                      if (get16(g) != kInstrument) return true;
                                      const std::size_t old = get16(g + 2);
                                      if (old >= instrumentCount) return false;
                                      // New indices follow first use, taking instruments.size()
                                      // before the insertion: old instruments 57, 12, 57 become 0,
                                      // 1, 0, and instrumentOrder becomes {57, 12}.
                                      auto [it, added] = instruments.emplace(old, instruments.size());
                                      if (added) instrumentOrder.push_back(old);
                                      g[2] = static_cast<std::uint8_t>(it->second);
                                      g[3] = static_cast<std::uint8_t>(it->second >> 8);
                                      return true;
                                  });
        if (!ok) return std::nullopt;
    }
    // The terminal header keeps its own name and numbers and points at the terminal bag pushed
    // next, which ends the last preset's zone range.
    const std::uint8_t* eop = r[phdr][r[phdr].count - 1];
    headers.insert(headers.end(), eop, eop + 24);
    put16(headers, bags.size() / 4);
    headers.insert(headers.end(), eop + 26, eop + 38);
    // The terminal bag's indices lie one past the last copied generator and modulator, where the
    // zero records appended next sit.
    put16(bags, gens.size() / 4);
    put16(bags, mods.size() / 10);
    appendTerminal(mods, 10);
    appendTerminal(gens, 4);

    std::vector<std::uint8_t> names, ibags, imods, igens;
    // Instruments are written in new-index order, so the renumbered preset generators find them.
    // Their generators pass unchanged, since the sample headers are copied whole and keep their
    // indices.
    for (std::size_t old : instrumentOrder) {
        const std::uint8_t* h = r[inst][old];
        names.insert(names.end(), h, h + 20);
        // An instrument record is a 20-byte name followed by its bag index.
        put16(names, ibags.size() / 4);
        if (!copyZones(r[ibag], r[imod], r[igen], get16(h + 20), get16(r[inst][old + 1] + 20), ibags, imods, igens,
                       [](std::uint8_t*) { return true; }))
            return std::nullopt;
    }
    const std::uint8_t* eoi = r[inst][r[inst].count - 1];
    names.insert(names.end(), eoi, eoi + 20);
    put16(names, ibags.size() / 4);
    put16(ibags, igens.size() / 4);
    put16(ibags, imods.size() / 10);
    appendTerminal(imods, 10);
    appendTerminal(igens, 4);

    // A list header whose size 0 is patched at the end, then the list type; the nine chunks follow
    // in kChunks order.
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'p', 'd', 't', 'a'};
    appendChunk(list, "phdr", headers);
    appendChunk(list, "pbag", bags);
    appendChunk(list, "pmod", mods);
    appendChunk(list, "pgen", gens);
    appendChunk(list, "inst", names);
    appendChunk(list, "ibag", ibags);
    appendChunk(list, "imod", imods);
    appendChunk(list, "igen", igens);
    // Sample headers, terminal included, are copied unchanged: r[shdr][count] is the end of the
    // last record.
    appendChunk(list, "shdr", std::vector<std::uint8_t>(r[shdr].data, r[shdr][r[shdr].count]));
    // The size counts everything after the 8-byte chunk header, "pdta" included.
    put32(&list[4], list.size() - 8);
    return list;
}

std::unique_ptr<SubsetFile> SubsetFile::open(const SubsetRequest& request) {
    const int fd = ::open(request.font.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Closes the descriptor on each failure path; once a SubsetFile exists, it owns the descriptor
    // and its destructor closes it.
    auto fail = [fd] {
        ::close(fd);
        return nullptr;
    };
    struct stat st {};
    std::uint8_t head[12];
    // Only the 12-byte RIFF header is checked; its size field is ignored, and the walk below goes
    // by the file size.
    if (fstat(fd, &st) != 0 || !readAt(fd, head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0)
        return fail();
    const std::int64_t fileSize = st.st_size;

    // The top-level lists: INFO, sdta, pdta (in any order).
    std::int64_t pos = 12;
    // Each top-level chunk needs 12 bytes for id, size and list type; chunks other than the pdta
    // list are stepped over by their padded size.
    while (pos + 12 <= fileSize) {
        std::uint8_t chunk[12];
        if (!readAt(fd, chunk, 12, pos)) return fail();
        const std::uint32_t size = get32(chunk + 4);
        // Includes the pad byte, so end may lie past the end of the file.
        const std::int64_t end = pos + 8 + size + (size & 1);
        if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0) {
            // The list must hold at least its 4-byte type, and its body must fit in the file,
            // though its pad byte may be absent.
            if (size < 4 || size > kMaxPresetData || pos + 8 + size > fileSize) return fail();
            std::vector<std::uint8_t> body(size - 4);
            if (!readAt(fd, body.data(), body.size(), pos + 12)) return fail();
            auto list = subsetPresetData(body, request.presets);
            if (!list) return fail();
            return std::unique_ptr<SubsetFile>(
                new SubsetFile(fd, pos, std::min(end, fileSize), fileSize, std::move(*list)));
        }
        pos = end;
    }
    return fail();
}

SubsetFile::SubsetFile(int fd, std::int64_t listStart, std::int64_t listEnd, std::int64_t fileSize,
                       std::vector<std::uint8_t> list)
    : fd_(fd), listStart_(listStart), listEnd_(listEnd), list_(std::move(list)) {
    // A 1000-byte font whose list spans 400 to 700, rewritten to 120 bytes, gives 400 + 120 + 300
    // = 820 bytes and a RIFF size field of 812.
    size_ = listStart_ + static_cast<std::int64_t>(list_.size()) + (fileSize - listEnd_);
    std::memcpy(header_, "RIFF", 4);
    put32(header_ + 4, static_cast<std::size_t>(size_ - 8));
}

SubsetFile::~SubsetFile() { ::close(fd_); }

bool SubsetFile::seek(std::int64_t offset, int whence) {
    // An unknown whence gives base -1, and the seek fails.
    const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : whence == SEEK_END ? size_ : -1;
    // Keeps the position within [0, size_] without computing base + offset first; SEEK_END with
    // -10 on 820 bytes gives 810.
    if (base < 0 || offset < -base || offset > size_ - base) return false;
    position_ = base + offset;
    return true;
}

bool SubsetFile::read(void* buffer, std::int64_t count) {
    // All or nothing: a request that reaches past the end reads no bytes.
    if (count < 0 || count > size_ - position_) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Where the rewritten list ends in the subset, as opposed to listEnd_ in the original.
    const std::int64_t listEnd = listStart_ + static_cast<std::int64_t>(list_.size());
    while (count > 0) {
        std::int64_t n = 0;
        if (position_ < 8) {
            n = std::min<std::int64_t>(count, 8 - position_);
            std::memcpy(out, header_ + position_, static_cast<std::size_t>(n));
        } else if (position_ < listStart_) {
            // Before the list, the subset and the original share offsets; the first 8 bytes were
            // served from header_ above.
            n = std::min(count, listStart_ - position_);
            if (!readAt(fd_, out, static_cast<std::size_t>(n), position_)) return false;
        } else if (position_ < listEnd) {
            n = std::min(count, listEnd - position_);
            std::memcpy(out, list_.data() + (position_ - listStart_), static_cast<std::size_t>(n));
        } else {
            // The tail is shifted by the change in list length: with the numbers above, subset
            // offset 600 reads file offset 600 - 520 + 700 = 780. The size check at the top keeps
            // this within the file, so the rest of count can be read in one go.
            n = count;
            if (!readAt(fd_, out, static_cast<std::size_t>(n), position_ - listEnd + listEnd_)) return false;
        }
        out += n;
        position_ += n;
        count -= n;
    }
    return true;
}

}  // namespace mxmidi
