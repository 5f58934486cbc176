#pragma once
// JPEG pictures in memory (libjpeg). Broken data is reported as EJPEG,
// never by ending the process: libjpeg's fatal errors are caught.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/picture.h"

namespace platform::jpeg {

QUINDRAL_EXCEPTION_CLASS(EJPEG, Exception)

// Decodes the first JPEG image in `data[0, size)` into 8-bit RGB (greyscale
// images are converted; bytes after the image's end are not read). Raises
// EJPEG for data that is not a complete, valid JPEG image: truncated or
// corrupt data counts as broken, as do colour spaces libjpeg cannot turn
// into RGB. Hostile files are refused before they cost much: an image of
// more than kMaxPixels pixels (or kMaxPixels * 3 samples) as soon as its
// header is read, a progressive one of more than kMaxScans scans, and one
// that would make libjpeg hold more than kMemoryPerBitmap times the
// picture's bitmap (plus kMemoryAllowance for its tables).
Picture decode(const std::uint8_t* data, std::size_t size);

inline constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;
// libjpeg's own progressive scripts use 6 to 10 scans.
inline constexpr int kMaxScans = 100;
inline constexpr std::int64_t kMemoryPerBitmap = 4;
inline constexpr std::int64_t kMemoryAllowance = 1024 * 1024;  // bytes

// Encodes `picture` (quality 1..100) as a baseline JFIF file. Raises EJPEG
// when the picture is empty or its byte count does not match its size.
std::vector<std::uint8_t> encode(const Picture& picture, int quality = 90);

}  // namespace platform::jpeg
