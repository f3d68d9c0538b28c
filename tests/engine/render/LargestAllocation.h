#pragma once

// The largest single allocation made while a watch is held, seen through the
// sanitizer's allocator hooks: a decoder that refuses an image may still have
// taken its memory first. Without AddressSanitizer nothing is seen.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator hooks (its header is not installed with GCC).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace rastertest {

class LargestAllocation {
public:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kSeen = true;
#else
  static constexpr bool kSeen = false;
#endif

  LargestAllocation() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    installed_ = installed;
#endif
    largest() = 0;
    watching() = true;
  }
  ~LargestAllocation() { watching() = false; }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  // False when the sanitizer would not take the hooks.
  bool installed() const { return installed_; }
  size_t bytes() const { return largest(); }

private:
  static std::atomic<bool>& watching() {
    static std::atomic<bool> on{false};
    return on;
  }
  static std::atomic<size_t>& largest() {
    static std::atomic<size_t> bytes{0};
    return bytes;
  }
  static void onMalloc(const volatile void*, size_t size) {
    if (!watching()) return;
    size_t seen = largest();
    while (size > seen && !largest().compare_exchange_weak(seen, size)) {
    }
  }
  static void onFree(const volatile void*) {}

  bool installed_ = true;
};

}  // namespace rastertest
