/*
 * Measures the most heap a callable holds at once, using AddressSanitizer's malloc and free hooks.
 * The hooks are compiled in only when ASan is detected, through GCC's __SANITIZE_ADDRESS__ or
 * Clang's __has_feature. peakHeapGrowth zeroes the shared atomic counters, arms them, runs the
 * work and disarms them. Meanwhile the hooks update those counters from whatever thread allocates.
 * Without ASan the work still runs and the result is empty.
 */
#include "tests/support/heap_peak.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QUINDRAL_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUINDRAL_HEAP_HOOKS 1
#endif
#endif

#ifdef QUINDRAL_HEAP_HOOKS
// The sanitizer allocator's interface; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
// The free hook receives no size, so onFree asks the allocator for the block's size.
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace test_support {

#ifdef QUINDRAL_HEAP_HOOKS
namespace {

// `armed` gates all counting. `held` is the running balance since arming. `peak` is the greatest
// value `held` has reached.
std::atomic<bool> armed{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

// Called inside the allocator: no allocation, no lock.
void onMalloc(const volatile void*, std::size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    // fetch_add returns the old value, so adding size again gives the new balance.
    const std::int64_t now = held.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t seen = peak.load();
    // On failure compare_exchange_weak reloads `seen`. The loop ends once peak is at least `now`,
    // even under concurrent updates.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void onFree(const volatile void* p) {
    if (!armed.load(std::memory_order_relaxed) || p == nullptr) return;
    // Freeing a block allocated before arming still subtracts, so `held` can go below zero.
    held.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}

}  // namespace

std::optional<std::size_t> peakHeapGrowth(const std::function<void()>& work) {
    // The function-local static installs the hooks only on the first call. A nonzero return is
    // taken as success, and later calls reuse that answer.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed) return std::nullopt;
    held = 0;
    peak = 0;
    armed = true;
    try {
        work();
    } catch (...) {
        // Disarms before rethrowing, so counting stops however the work ends.
        armed = false;
        throw;
    }
    armed = false;
    return static_cast<std::size_t>(std::max<std::int64_t>(peak.load(), 0));
}
#else
std::optional<std::size_t> peakHeapGrowth(const std::function<void()>& work) {
    work();
    return std::nullopt;
}
#endif

}  // namespace test_support
