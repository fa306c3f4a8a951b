#include "core/read_window.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

ReadWindow::ReadWindow(std::size_t bytes) : m_size(bytes)
{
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
    m_bytes.reset(static_cast<std::uint8_t*>(p));
}
