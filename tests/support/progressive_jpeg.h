#pragma once
// Valid progressive greyscale JPEG files of any size, written byte by byte
// so that no encoder has to hold the image: every pixel is mid-grey, and
// each 8x8 block costs one bit per scan. A 32768 x 32768 picture takes
// 2 MiB, the shape of a decompression bomb.

#include <cstdint>
#include <vector>

namespace test_support {

namespace detail {

inline void marker(std::vector<std::uint8_t>& out, std::uint8_t code, const std::vector<std::uint8_t>& body) {
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// A Huffman table with the single one-bit code 0 for `symbol`: for a DC
// table, difference 0; for an AC table, the end of a block.
inline std::vector<std::uint8_t> oneCodeTable(std::uint8_t classAndId, std::uint8_t symbol) {
    std::vector<std::uint8_t> body(18, 0);  // class and id, 16 code counts, the symbol
    body[0] = classAndId;
    body[1] = 1;
    body[17] = symbol;
    return body;
}

// A scan of component 1 coding `blocks` blocks with the one-bit code each,
// the last byte padded with ones.
inline void scan(std::vector<std::uint8_t>& out, std::uint8_t tables, std::uint8_t from, std::uint8_t to,
                 std::uint8_t approximation, std::uint64_t blocks) {
    marker(out, 0xDA, {1, 1, tables, from, to, approximation});
    out.insert(out.end(), blocks / 8, 0x00);
    if (blocks % 8 != 0) out.push_back(static_cast<std::uint8_t>(0xFF >> (blocks % 8)));
}

}  // namespace detail

// A `width` x `height` (1..65500) picture: its DC scan, then for each of
// the first `acBands` AC coefficients (0..63) a first scan and a refinement
// scan, so 1 + 2 * acBands scans in all. `sampling` (1..4) is the
// component's sampling factor across and down; libjpeg pads its blocks to
// whole multiples of it.
inline std::vector<std::uint8_t> progressiveGreyJpeg(int width, int height, int acBands = 0, int sampling = 1) {
    std::vector<std::uint8_t> out{0xFF, 0xD8};
    std::vector<std::uint8_t> quantisation(65, 1);  // table 0, every step 1
    quantisation[0] = 0;
    detail::marker(out, 0xDB, quantisation);
    detail::marker(out, 0xC2,
                   {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                    static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1,
                    static_cast<std::uint8_t>(sampling * 0x11), 0});
    detail::marker(out, 0xC4, detail::oneCodeTable(0x00, 0x00));
    detail::marker(out, 0xC4, detail::oneCodeTable(0x10, 0x00));
    const std::uint64_t blocks =
        static_cast<std::uint64_t>((width + 7) / 8) * static_cast<std::uint64_t>((height + 7) / 8);
    detail::scan(out, 0x00, 0, 0, 0x00, blocks);
    for (int k = 1; k <= acBands; ++k) detail::scan(out, 0x00, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k), 0x01, blocks);
    for (int k = 1; k <= acBands; ++k) detail::scan(out, 0x00, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k), 0x10, blocks);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace test_support
