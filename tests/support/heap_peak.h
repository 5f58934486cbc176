#pragma once
// How much heap a piece of work takes at its worst, as AddressSanitizer's
// allocator sees every allocation and release.

#include <cstddef>
#include <functional>
#include <optional>

namespace test_support {

// The most bytes `work` held on the heap at once, on any thread, beyond
// what was held when it began. Nothing in a build without AddressSanitizer.
std::optional<std::size_t> peakHeapGrowth(const std::function<void()>& work);

}  // namespace test_support
