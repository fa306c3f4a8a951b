#include "engines/optical/directory_pages.h"

#include "core/large_block.h"

#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace dirpages {

struct Block {
    char* page = nullptr;
    std::size_t used = 0;
    std::size_t live = 0;     // buffers cut and not freed
    bool retired = false;     // no more are cut from it
};

namespace {

constexpr std::size_t kAlign = 64;

// Every page in use, by its address, for release() on any thread. Never
// destroyed: a buffer may be freed while the process exits.
struct Registry {
    std::mutex mutex;
    std::map<const char*, Block*> blocks;
};

Registry& registry()
{
    static Registry* const r = new Registry;
    return *r;
}

thread_local DirectoryPages* t_current = nullptr;

// Gives the page back and forgets it; the registry's lock is held.
void dropLocked(Registry& r, Block* block)
{
    r.blocks.erase(block->page);
    largeblock::givePage(block->page);
    delete block;
}

} // namespace

DirectoryPages::~DirectoryPages()
{
    if (!m_open)
        return;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    m_open->retired = true;
    if (m_open->live == 0)
        dropLocked(r, m_open);
}

DirectoryPages::Scope::Scope(DirectoryPages& pages) : m_previous(t_current)
{
    t_current = &pages;
}

DirectoryPages::Scope::~Scope()
{
    t_current = m_previous;
}

void* DirectoryPages::cut(std::size_t bytes)
{
    const std::size_t size = (bytes + kAlign - 1) / kAlign * kAlign;
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        if (m_open && largeblock::kHugePage - m_open->used >= size) {
            void* p = m_open->page + m_open->used;
            m_open->used += size;
            ++m_open->live;
            return p;
        }
        if (m_open) {
            m_open->retired = true;
            if (m_open->live == 0)
                dropLocked(r, m_open);
            m_open = nullptr;
        }
    }
    void* page = nullptr;
    try {
        page = largeblock::takePage();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    auto* block = new (std::nothrow) Block;
    if (!block) {
        largeblock::givePage(page);
        return nullptr;
    }
    block->page = static_cast<char*>(page);
    block->used = size;
    block->live = 1;
    ++m_taken;
    const std::lock_guard lock(r.mutex);
    r.blocks.emplace(block->page, block);
    m_open = block;
    return block->page;
}

void* allocate(std::size_t bytes)
{
    DirectoryPages* pages = t_current;
    if (!pages || bytes < kMinBytes || bytes > largeblock::kHugePage)
        return nullptr;
    return pages->cut(bytes);
}

namespace {

// The block `p` lies in, if any; the registry's lock is held.
Block* blockOfLocked(Registry& r, const void* p)
{
    const auto* at = static_cast<const char*>(p);
    const auto it = r.blocks.upper_bound(at);
    if (it == r.blocks.begin())
        return nullptr;
    Block* block = std::prev(it)->second;
    return at < block->page + largeblock::kHugePage ? block : nullptr;
}

} // namespace

bool release(void* p) noexcept
{
    if (!p)
        return false;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    Block* block = blockOfLocked(r, p);
    if (!block)
        return false;
    if (--block->live == 0) {
        if (block->retired)
            dropLocked(r, block);
        else
            block->used = 0;   // the open page starts again
    }
    return true;
}

std::size_t pagesHeld()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.blocks.size();
}

bool inPages(const void* p)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return blockOfLocked(r, p) != nullptr;
}

} // namespace dirpages
