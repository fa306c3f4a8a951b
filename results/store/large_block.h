// Large zero-filled blocks for the store's arrays, offered to the kernel for
// huge pages: a million entries touch a few hundred megabytes, and first
// touches of 4 KiB pages (one fault each) would cost more than the adds.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>

namespace largeblock {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Ptr = std::unique_ptr<T[], Free>;

// An array of `count` trivially destructible T, zero-filled unless the
// caller constructs every element itself before reading it.
template <typename T> Ptr<T> allocate(std::size_t count, bool zeroFill = true)
{
    const std::size_t bytes = count * sizeof(T);
    void* p = nullptr;
    if (bytes >= kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        p = std::aligned_alloc(kHugePage, rounded);
        if (p) {
            madvise(p, rounded, MADV_HUGEPAGE);
            if (zeroFill)
                std::memset(p, 0, bytes);
        }
    } else {
        p = std::calloc(count, sizeof(T));
    }
    if (!p)
        throw std::bad_alloc();
    return Ptr<T>(static_cast<T*>(p));
}

} // namespace largeblock
