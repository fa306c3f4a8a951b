// Directory buffers cut from whole pages while a walk's scope is set: which
// sizes take pages, several buffers sharing one page, buffers that outlive
// the walk and are freed on another thread, and pages going back once their
// last buffer is freed.
#include "engines/optical/cd_filesys.h"
#include "engines/optical/directory_pages.h"

#include "core/large_block.h"

#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

DirectoryBytes filled(std::size_t bytes, std::uint8_t value)
{
    DirectoryBytes data;
    data.resize(bytes);
    std::memset(data.data(), value, bytes);
    return data;
}

TEST(DirectoryPages, OnlyLargeBuffersOfAWalkTakePages)
{
    ASSERT_EQ(dirpages::pagesHeld(), 0u);
    {
        const DirectoryBytes outside = filled(200 << 10, 1);   // no walk on this thread
        EXPECT_FALSE(dirpages::inPages(outside.data()));
        EXPECT_EQ(dirpages::pagesHeld(), 0u);
    }
    dirpages::DirectoryPages pages;
    const dirpages::DirectoryPages::Scope scope(pages);
    struct Case {
        std::size_t bytes;
        bool fromPages;
    };
    for (const Case& c : {Case{2048, false}, Case{dirpages::kMinBytes - 1, false}, Case{dirpages::kMinBytes, true},
                          Case{largeblock::kHugePage, true}, Case{largeblock::kHugePage + 1, false}}) {
        const DirectoryBytes data = filled(c.bytes, 7);
        EXPECT_EQ(dirpages::inPages(data.data()), c.fromPages) << c.bytes;
        EXPECT_EQ(data.back(), 7) << c.bytes;
    }
}

TEST(DirectoryPages, BuffersShareAPageAndOutliveTheWalk)
{
    std::vector<DirectoryBytes> kept;
    {
        dirpages::DirectoryPages pages;
        const dirpages::DirectoryPages::Scope scope(pages);
        // Ten buffers of 150 KiB fill most of one 2 MiB page; the next four
        // start a second one.
        for (int i = 0; i < 14; ++i)
            kept.push_back(filled(150 << 10, static_cast<std::uint8_t>(i)));
        EXPECT_EQ(pages.pagesTaken(), 2u);
        EXPECT_EQ(dirpages::pagesHeld(), 2u);
    }
    // The walk is over; its buffers stay whole until they are freed.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].front(), i);
        EXPECT_EQ(kept[i].back(), i);
    }
    EXPECT_EQ(dirpages::pagesHeld(), 2u);
    // The first page goes back with its last buffer, freed on another thread.
    std::thread([&kept] {
        std::vector<DirectoryBytes> first(std::make_move_iterator(kept.begin()),
                                          std::make_move_iterator(kept.begin() + 13));
    }).join();
    kept.erase(kept.begin(), kept.begin() + 13);
    EXPECT_EQ(dirpages::pagesHeld(), 1u);
    EXPECT_EQ(kept.front().back(), 13);
    kept.clear();
    EXPECT_EQ(dirpages::pagesHeld(), 0u);
}

TEST(DirectoryPages, TheOpenPageIsCutAgainOnceItsBuffersAreFreed)
{
    dirpages::DirectoryPages pages;
    const dirpages::DirectoryPages::Scope scope(pages);
    // Four rounds of 1.2 MiB would not fit one page cut only once.
    for (int round = 0; round < 4; ++round) {
        const DirectoryBytes a = filled(600 << 10, 1);
        const DirectoryBytes b = filled(600 << 10, 2);
        EXPECT_EQ(a.back(), 1);
    }
    EXPECT_EQ(pages.pagesTaken(), 1u);
}

} // namespace
