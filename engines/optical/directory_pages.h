// Directory buffers of a directory walk in whole huge pages (taken from and
// given back to the pages the store keeps, core/large_block.h): the walk
// reads every directory of a disc into a fresh buffer, and faulting in those
// buffers 4 KiB at a time cost about as much as walking them.
//
// While a DirectoryPages::Scope is alive on a thread, the buffers of
// kMinBytes up to a page that DirectoryBytes allocates on that thread are cut
// from the scope's pages, one after another. A buffer may be freed on any
// thread and at any time: a page goes back when its last buffer is freed and
// no more are cut from it (the DirectoryPages that cut it is gone or has
// moved on to another page).
#pragma once

#include <cstddef>

namespace dirpages {

inline constexpr std::size_t kMinBytes = std::size_t{64} << 10;

struct Block;

class DirectoryPages {
public:
    DirectoryPages() = default;
    ~DirectoryPages();
    DirectoryPages(const DirectoryPages&) = delete;
    DirectoryPages& operator=(const DirectoryPages&) = delete;

    // Makes `pages` the calling thread's for its life (the one before
    // comes back at its end).
    class Scope {
    public:
        explicit Scope(DirectoryPages& pages);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DirectoryPages* m_previous;
    };

    // Pages taken so far (for tests).
    std::size_t pagesTaken() const { return m_taken; }

private:
    friend void* allocate(std::size_t bytes);
    void* cut(std::size_t bytes);

    Block* m_open = nullptr;
    std::size_t m_taken = 0;
};

// `bytes` from the calling thread's pages; null when it has none, the size
// is out of their range, or no page could be had.
void* allocate(std::size_t bytes);
// Frees `p` when it was cut from pages (true); false for any other pointer.
bool release(void* p) noexcept;
// Pages held now, by every DirectoryPages and the buffers cut from them,
// and whether `p` lies in one of them (for tests).
std::size_t pagesHeld();
bool inPages(const void* p);

} // namespace dirpages
