// Large zero-filled blocks for the found-entry store's arrays (and whole pages
// for the directory buffers of the optical walk), offered to the kernel for
// huge pages: a million entries touch a few hundred megabytes, and first
// touches of 4 KiB pages (one fault each) would cost more than the adds.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace largeblock {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `bytes` bytes, zero-filled unless `zeroFill` is false; blocks of a huge
// page or more are aligned to one. Throws std::bad_alloc.
void* allocateBytes(std::size_t bytes, bool zeroFill);
// Faults the pages of a block in with one call, where the kernel can.
void populate(void* block, std::size_t bytes);
void freeBytes(void* block) noexcept;

// Single huge pages for the store's blocks of entries and names, faulted in,
// their contents undefined. The pages of a released result are kept for the
// next one (up to kKeptPages): under a hypervisor, faulting in and zeroing
// a new page costs more than the entries written to it.
constexpr std::size_t kKeptPages = 64;
void* takePage();
void givePage(void* page) noexcept;
// Pages kept for reuse now (for tests).
std::size_t keptPages();

struct GivePage {
    void operator()(void* p) const noexcept { givePage(p); }
};
template <typename T> using PagePtr = std::unique_ptr<T[], GivePage>;

// Frees a block of allocate(): a kept page goes back to the kept pages.
struct Free {
    bool keptPage = false;
    void operator()(void* p) const noexcept { keptPage ? givePage(p) : freeBytes(p); }
};
template <typename T> using Ptr = std::unique_ptr<T[], Free>;

// An array of `count` trivially destructible T, zero-filled unless the
// caller constructs every element itself before reading it. An array of
// exactly one huge page is a kept page: an index that grows to one page in
// every scan would otherwise fault a fresh page in each time.
template <typename T> Ptr<T> allocate(std::size_t count, bool zeroFill = true)
{
    const std::size_t bytes = count * sizeof(T);
    if (bytes == kHugePage) {
        void* page = takePage();
        if (zeroFill)
            std::memset(page, 0, bytes);
        return Ptr<T>(static_cast<T*>(page), Free{true});
    }
    return Ptr<T>(static_cast<T*>(allocateBytes(bytes, zeroFill)));
}

} // namespace largeblock
