#include "core/read_window.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

ReadWindowBytes AllocateReadWindow(std::size_t bytes)
{
    constexpr std::size_t kHugePage = ReadWindow::kHugePage;
    void* p = nullptr;
    if (bytes >= kHugePage) {
        // aligned_alloc wants a multiple of the alignment.
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        p = std::aligned_alloc(kHugePage, rounded);
        // Only advice: a kernel without huge pages leaves the block as it is.
        if (p)
            madvise(p, rounded, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return ReadWindowBytes(static_cast<std::uint8_t*>(p));
}

ReadWindow::ReadWindow(std::size_t bytes) : m_bytes(AllocateReadWindow(bytes)), m_size(bytes) {}
