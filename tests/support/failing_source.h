// A block-device provider for tests that fails reads of chosen byte ranges
// (bad sectors) of every source it opens, can run a hook on each read (a
// user pressing Stop in the middle of a pass), and can hold every read and
// file-system probe of one path until the test releases them (a device that
// does not answer while the kernel retries).
//
// installFailingSource() wraps the provider in use (unless it is wrapped
// already); the ranges and the hook are then set and cleared by each test.
// Set them before a scan's worker starts and clear them after it ended.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace test_support {

struct FailingReads {
    // Byte ranges [from, to) whose reads fail: a read that touches one
    // fails whole, with its buffer zero-filled.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    // When set, the ranges fail only on the source of this path (one member
    // of an array, one of several disks); otherwise on every source.
    QString path;
    std::function<void(std::uint64_t offset)> onRead;
    // When set, told the byte range of every read (before it fails or not).
    std::function<void(std::uint64_t offset, std::uint64_t bytes)> onReadRange;

    void failSectors(std::uint64_t firstSector, std::uint64_t count = 1)
    {
        ranges.emplace_back(firstSector * 512, (firstSector + count) * 512);
    }
    bool fails(std::uint64_t offset, std::uint64_t bytes) const;
    bool fails(const QString& sourcePath, std::uint64_t offset, std::uint64_t bytes) const
    {
        return (path.isEmpty() || path == sourcePath) && fails(offset, bytes);
    }
};

FailingReads& failingReads();

// From now on, reads of the sources of `path` and probes of it wait until
// releaseHeldReads(). Held reads and probes run on threads of their own
// (device calls): the test ends them by releasing before it ends.
void holdReads(const QString& path);
// Lets every held read go on; later ones run at once.
void releaseHeldReads();
// Reads and probes waiting now.
int heldReadsWaiting();

// Wraps the installed block-device provider; does nothing when it is a
// failing one already.
void installFailingSource();

} // namespace test_support
