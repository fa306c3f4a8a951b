// A deep scan's read window: the block of several MiB that step after step
// of a volume is read into and examined in.
//
// A window of 4 KiB pages costs a translation-buffer miss at every cluster
// the loop looks at (each cluster's first bytes lie on a page of their own),
// and the kernel's copy into it walks a page table entry per 4 KiB. The
// window is therefore aligned to a huge page and offered to the kernel for
// huge pages; where it gives none, the window is an ordinary block and only
// slower.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct ReadWindowFree {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
};
using ReadWindowBytes = std::unique_ptr<std::uint8_t[], ReadWindowFree>;

// `bytes` zero bytes, laid out as a read window (below). Throws
// std::bad_alloc.
ReadWindowBytes AllocateReadWindow(std::size_t bytes);

class ReadWindow {
public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    // `bytes` zero bytes. Throws std::bad_alloc.
    explicit ReadWindow(std::size_t bytes);

    std::uint8_t* data() noexcept { return m_bytes.get(); }
    const std::uint8_t* data() const noexcept { return m_bytes.get(); }
    std::size_t size() const noexcept { return m_size; }

private:
    ReadWindowBytes m_bytes;
    std::size_t m_size = 0;
};
