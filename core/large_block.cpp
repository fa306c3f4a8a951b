#include "core/large_block.h"

#include <cstdlib>
#include <mutex>
#include <vector>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace largeblock {

void* allocateBytes(std::size_t bytes, bool zeroFill)
{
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
        p = zeroFill ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Under some hypervisors a trap costs more than the entries written to the
// page it faults in; kernels without MADV_POPULATE_WRITE refuse the advice
// and the pages fault in on use, as before.
void populate(void* block, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    madvise(block, bytes, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

void freeBytes(void* block) noexcept
{
    std::free(block);
}

namespace {

// The kept pages, shared by every store of the process (a result may be
// released on one thread and the next filled on another). Never destroyed:
// a store may give its pages back while the process exits.
struct KeptPages {
    std::mutex mutex;
    std::vector<void*> pages;
};

KeptPages& kept()
{
    static KeptPages* const pages = [] {
        auto* p = new KeptPages;
        p->pages.reserve(kKeptPages);
        return p;
    }();
    return *pages;
}

} // namespace

void* takePage()
{
    KeptPages& k = kept();
    {
        std::lock_guard lock(k.mutex);
        if (!k.pages.empty()) {
            void* page = k.pages.back();
            k.pages.pop_back();
            return page;
        }
    }
    void* page = allocateBytes(kHugePage, false);
    populate(page, kHugePage);
    return page;
}

void givePage(void* page) noexcept
{
    if (!page)
        return;
    KeptPages& k = kept();
    {
        std::lock_guard lock(k.mutex);
        if (k.pages.size() < kKeptPages) {
            k.pages.push_back(page);
            return;
        }
    }
    freeBytes(page);
}

std::size_t keptPages()
{
    KeptPages& k = kept();
    std::lock_guard lock(k.mutex);
    return k.pages.size();
}

} // namespace largeblock
