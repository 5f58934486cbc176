/*
 * Tests the JPEG encode and decode wrapper. A round trip must keep size and rough colours, and
 * decoding must stop at the end of the first image. Damaged or random input must raise EJPEG, and
 * hostile progressive pictures must be refused. The memory tests run decode inside peakHeapGrowth
 * and compare the peak with bounds built from kMemoryAllowance and kMemoryPerBitmap; when no peak
 * is reported the bound goes unchecked.
 */
#include "platform/jpeg/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/heap_peak.h"
#include "tests/support/progressive_jpeg.h"

namespace {

using platform::Picture;
using platform::jpeg::decode;
using platform::jpeg::EJPEG;
using platform::jpeg::encode;

// Left half red, right half blue: survives JPEG loss well enough to check.
Picture halves(int w, int h) {
    // Packed RGB needs width*height*3 bytes, computed in size_t; for 40 x 24 that is 2880 bytes.
    Picture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel (x, y) starts at byte (y*w + x)*3. With w = 40, columns 0 to 19 are red and 20
            // to 39 are blue.
            auto* px = &p.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            px[0] = x < w / 2 ? 220 : 20;
            px[1] = 30;
            px[2] = x < w / 2 ? 20 : 220;
        }
    return p;
}

TEST(Jpeg, RoundTripKeepsSizeAndColours) {
    const auto bytes = encode(halves(40, 24), 95);
    ASSERT_GT(bytes.size(), 4u);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    const Picture p = decode(bytes.data(), bytes.size());
    EXPECT_EQ(p.width, 40);
    EXPECT_EQ(p.height, 24);
    ASSERT_EQ(p.rgb.size(), 40u * 24 * 3);
    const auto at = [&](int x, int y, int c) { return int(p.rgb[(std::size_t(y) * 40 + x) * 3 + c]); };
    // Points x = 5 and x = 35 lie well inside each half, away from the seam where JPEG blocks blur
    // the colours. A tolerance of 12 allows for loss at quality 95.
    EXPECT_NEAR(at(5, 12, 0), 220, 12);
    EXPECT_NEAR(at(5, 12, 2), 20, 12);
    EXPECT_NEAR(at(35, 12, 0), 20, 12);
    EXPECT_NEAR(at(35, 12, 2), 220, 12);
}

TEST(Jpeg, TrailingBytesAfterTheImageAreIgnored) {
    auto bytes = encode(halves(16, 16));
    const auto first = bytes.size();
    const auto second = encode(halves(8, 8));
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Over the joined buffer only the first image (width 16) is decoded. Starting at offset
    // `first`, the second image (width 8) decodes on its own.
    EXPECT_EQ(decode(bytes.data(), bytes.size()).width, 16);
    EXPECT_EQ(decode(bytes.data() + first, second.size()).width, 8);
}

TEST(Jpeg, BrokenDataRaisesInsteadOfEndingTheProcess) {
    const auto good = encode(halves(64, 64));
    std::vector<std::vector<std::uint8_t>> broken;
    broken.push_back({});                                                      // nothing
    broken.push_back({'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});                // not a JPEG
    broken.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 2));  // SOI only
    broken.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));  // truncated
    auto scrambled = good;                                                     // header garbage
    // Bytes 2 to 39 become 0x5A. The start marker is kept, so the damage falls in the header
    // segments.
    for (std::size_t i = 2; i < 40 && i < scrambled.size(); ++i) scrambled[i] = 0x5A;
    broken.push_back(scrambled);
    for (std::size_t i = 0; i < broken.size(); ++i)
        EXPECT_THROW(decode(broken[i].data(), broken[i].size()), EJPEG) << "case " << i;
}

TEST(Jpeg, RandomGarbageNeverCrashes) {
    // A fixed seed makes the 200 mutations of 8 random bytes each repeatable. A result is accepted
    // if it is either EJPEG or a picture whose buffer matches its size; any other exception fails
    // the test.
    std::srand(7);
    const auto good = encode(halves(32, 32));
    for (int n = 0; n < 200; ++n) {
        auto bytes = good;
        for (int k = 0; k < 8; ++k) bytes[std::size_t(std::rand()) % bytes.size()] = std::uint8_t(std::rand());
        try {
            const Picture p = decode(bytes.data(), bytes.size());
            EXPECT_EQ(p.rgb.size(), std::size_t(p.width) * p.height * 3);
        } catch (const EJPEG&) {
        }
    }
}

// Decodes `bytes`; the error text, or "" when a picture came out.
std::string decodeError(const std::vector<std::uint8_t>& bytes, Picture* picture = nullptr) {
    try {
        Picture p = decode(bytes.data(), bytes.size());
        // The picture is moved out only when the caller passed somewhere to put it.
        if (picture) *picture = std::move(p);
        return {};
    } catch (const EJPEG& e) {
        return e.message();
    }
}

// Hostile pictures are refused, and refusing them takes little memory:
// before the size was judged from the header, the first one held 2.1 GB.
TEST(Jpeg, HostilePicturesAreRefusedCheaply) {
    using test_support::progressiveGreyJpeg;
    // heapBound is the most the heap may grow while the picture is refused.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
        std::size_t heapBound;
    } cases[] = {
        {"2 MiB progressive 32768 x 32768", progressiveGreyJpeg(32768, 32768), "JPEG image too large", 1 << 20},
        {"progressive 16384 x 16384", progressiveGreyJpeg(16384, 16384), "JPEG image too large", 1 << 20},
        // One column, blocks padded to 4 x 4: 4 MiB of coefficients for a
        // 192 KB bitmap.
        {"thin, padded to large blocks", progressiveGreyJpeg(1, 65500, 0, 4), "JPEG error: Backing store not supported",
         std::size_t(platform::jpeg::kMemoryAllowance + platform::jpeg::kMemoryPerBitmap * 65500 * 3 + (1 << 20))},
        {"127 scans", progressiveGreyJpeg(64, 64, 63), "JPEG error: more than 100 scans", 1 << 20},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto peak = test_support::peakHeapGrowth([&] { error = decodeError(c.bytes); });
        EXPECT_EQ(error, c.error) << c.name;
        // An empty peak means heap growth could not be measured, so only the error text is
        // checked.
        if (peak) {
            EXPECT_LT(*peak, c.heapBound) << c.name;
        }
    }
}

// The same kinds of picture within the limits decode, each in its memory
// bound: the picture, and at most kMemoryPerBitmap times it in libjpeg.
TEST(Jpeg, ProgressivePicturesWithinTheLimitsDecode) {
    using test_support::progressiveGreyJpeg;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int width, height;
    } cases[] = {
        {"1024 x 1024", progressiveGreyJpeg(1024, 1024), 1024, 1024},
        {"thin", progressiveGreyJpeg(1, 65500), 1, 65500},
        {"81 scans", progressiveGreyJpeg(64, 64, 40), 64, 64},
    };
    for (const Case& c : cases) {
        Picture p;
        std::string error;
        const auto peak = test_support::peakHeapGrowth([&] { error = decodeError(c.bytes, &p); });
        ASSERT_EQ(error, "") << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
        // For 1024 x 1024 the bitmap is 3145728 bytes. The bound below adds one bitmap to
        // kMemoryPerBitmap times it, for the returned picture itself.
        const std::size_t bitmap = std::size_t(c.width) * c.height * 3;
        ASSERT_EQ(p.rgb.size(), bitmap) << c.name;
        // The middle byte of the output must be 128.
        EXPECT_EQ(p.rgb[bitmap / 2], 128) << c.name;  // mid-grey
        if (peak) {
            EXPECT_LT(*peak, platform::jpeg::kMemoryAllowance + (platform::jpeg::kMemoryPerBitmap + 1) * bitmap)
                << c.name;
        }
    }
}

TEST(Jpeg, EncodeRejectsPicturesWithoutValidSize) {
    EXPECT_THROW(encode(Picture{}), EJPEG);
    // A default Picture, and a 4 x 4 picture with 10 bytes instead of 48, are both refused.
    EXPECT_THROW(encode(Picture{4, 4, std::vector<std::uint8_t>(10)}), EJPEG);
}

}  // namespace
