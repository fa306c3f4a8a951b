// Folders of an earlier FAT volume met in the free space of another volume
// (exFAT, ext): a sector that begins with the "." and ".." entries marks the
// first cluster of a FAT folder. The lister elects the earlier volume's
// cluster size from where the folders lie, lists each folder under its
// parent when that was met, else under "FAT Folders" in a placeholder named
// after the parent's cluster, and walks their entries (an explicit stack,
// each cluster once).
#pragma once

#include "found/found_entry.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace foreign_fat {

// True for a sector that begins with the "." and ".." entries of a FAT folder.
bool IsDotSector(const std::uint8_t* p);

// A folder's first cluster as met: its own and its parent's cluster (from
// "." and ".."), and the volume sector where it lies.
struct Folder {
    std::uint32_t parent = 0;
    std::uint64_t sector = 0;
    std::uint32_t own = 0;
    bool done = false;
};

struct Context {
    // Reads volume sectors; false (the buffer then zeros) when they cannot be read.
    std::function<bool(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer)> read;
    // Reports one entry (ids and parents set); the engine's own reporting.
    std::function<void(FoundEntryRecord& record, const QString& name)> report;
    std::function<bool()> stop;
    QString rootName;     // the translated "FAT Folders"
    QString folderWord;   // the translated "Folder"
    std::uint64_t volumeSectorCount = 0;
    // Creation times from the entries' own creation fields (else the
    // modification time is used for both).
    bool creationTimes = false;
};

class Lister {
public:
    Lister(const Context& context, std::uint32_t& nextId) : m_context(context), m_nextId(nextId) {}

    // Elects the cluster size and lists `folders` (the done flags are set).
    void List(std::vector<Folder>& folders);

    // One 32-byte entry at `offset` of `dir` (`size` bytes) with the long
    // name before it; 1 when it gives an entry, 0 otherwise.
    int DecodeEntry(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                    QString& name, std::uint32_t parentClusterHint, std::uint64_t origin);
    // Lists one folder's entries and its sub-folders'; 0 when a free entry
    // ended the top-level walk.
    int Walk(const std::uint8_t* dir, std::size_t size, const FoundEntryRecord& templ, std::uint32_t folderCluster,
             std::uint64_t origin);

    std::uint8_t sectorsPerCluster = 1;
    bool rootMade = false;
    // Folders listed: FAT cluster -> entry id.
    QHash<std::uint32_t, std::uint32_t> known;
    // Called for every folder the walks list (cluster, id).
    std::function<void(std::uint32_t cluster, std::uint32_t id)> folderListed;

private:
    bool stopped() const { return m_context.stop && m_context.stop(); }

    const Context& m_context;
    std::uint32_t& m_nextId;
    std::vector<Folder>* m_folders = nullptr;
    QMultiHash<std::uint32_t, std::size_t> m_byOwn;   // folders by own cluster
};

} // namespace foreign_fat
