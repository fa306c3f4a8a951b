// Reporting carved files: one "Raw Data" folder per scan with one sub-folder
// per extension ("JPEG", "PNG" ...). A sub-folder takes a limited number of
// files; the next files of its extension go to "JPEG1", "JPEG2" and so on.
//
// The NTFS and FAT engines queue CarvedFileNodes during their deep scan and
// report them in one pass at its end (reportQueued); the exFAT and ext
// engines report each node as soon as it is made (reportOne). Entries reach the
// store through the engine's FoundEntrySink. The reporter's signals carry
// the same values as the engine's own progress signals, which the engine
// forwards.
#pragma once

#include "carving/carve_result.h"
#include "found/found_entry.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

enum class CarvingEngine { Ntfs, Fat, ExFat, Ext };

// One carved file between the scan loop and its reporting.
struct CarvedFileNode {
    QString extension;               // as the engine keeps it (NTFS 8 units, FAT and exFAT 14)
    std::optional<QString> name;     // from the name hint; none: named by its start cluster
    std::uint64_t startCluster = 0;
    std::uint64_t size = 0;          // full 64-bit length
    std::uint64_t date = 0;
    PreviewRegion region;
    bool cameraCodeSet = false;
    std::uint8_t cameraCode = 0;
    bool partlyRecovered = false;    // cut at the end of its volume
    // Absolute first sector of the file on its drive; kUnknownStart when
    // not known (the file's bytes are then counted whole).
    std::uint64_t startSector = CarveResult::kUnknownStart;
};

// Builds the node of a file the matcher just accepted: the hint (with "\",
// "/" and ":" turned into "-") followed by "." and the extension names the
// file; names longer than a file name allows are shortened in the hint part.
CarvedFileNode MakeCarvedFileNode(CarvingEngine engine, const QString& extension, const CarveResult& result,
                                  const QString& nameHint, std::uint64_t startCluster);

// The units (clusters, blocks) of a volume that its file system gives to
// files and folders: the engine's allocation map. Carving starts only in free
// units, but a carved file whose end the format does not record (or records
// wrongly) runs on into the units of the files behind it; those bytes are the
// listed files' own, counted when the walk listed them.
struct AllocatedUnits {
    std::uint64_t firstUnit = 0;   // the unit that starts at `firstByte`
    std::uint64_t firstByte = 0;   // absolute byte of the drive
    std::uint64_t endUnit = 0;     // units from `firstUnit` up to here are asked
    std::uint64_t unitBytes = 0;
    std::function<bool(std::uint64_t unit)> allocated;

    // The bytes of [first, end) (absolute bytes of the drive) that lie in
    // allocated units; units outside the map are free.
    std::uint64_t allocatedBytes(std::uint64_t first, std::uint64_t end) const;
};

class RawDataReporter : public QObject {
    Q_OBJECT
public:
    // `translationContext` is the engine's class name, under which "Raw Data"
    // and "Entries Found" are translated. For exFAT and ext, `nextEntryId` is the
    // engine's running id counter (it must outlive the reporter).
    RawDataReporter(CarvingEngine engine, FoundEntrySink& sink, const char* translationContext,
                    std::uint32_t* nextEntryId = nullptr, QObject* parent = nullptr);

    // NTFS, FAT: keeps a node for the reporting pass.
    void queue(CarvedFileNode node) { m_queue.push_back(std::move(node)); }
    std::size_t queuedCount() const { return m_queue.size(); }
    // NTFS, FAT: reports every queued node and empties the queue. A stop
    // request drops the rest unreported.
    void reportQueued();
    // exFAT, ext: reports one node at once.
    void reportOne(const CarvedFileNode& node);
    // Forgets the queue, the folders, the exFAT root and the counted bytes
    // (a new scan).
    void reset();

    // The bytes of a carved file of `size` bytes at `startSector` that no
    // file reported before covers and that lie in no allocated unit, and
    // marks them covered. A file carved inside another (a picture inside a
    // carved archive, a preview inside a raw photo) adds nothing to the
    // scan's found bytes, nor does the part of a carve that runs on into
    // the units of listed files; the file is still listed at its full size.
    // A file of an unknown start counts whole.
    std::uint64_t claimUncountedBytes(std::uint64_t startSector, std::uint64_t size);

    // The engine's allocation map, asked while files are reported (the map
    // must stay valid until then). Without one no unit is allocated.
    void setAllocatedUnits(AllocatedUnits units) { m_allocated = std::move(units); }
    // Marks the `size` bytes from absolute byte `firstByte` counted: a file
    // the walk listed in free units (a deleted file) holds them, so that a
    // carve that finds that file again, or runs on into it, does not count
    // them a second time. Returns how many of them outside allocated units
    // were counted before (by carved files, or by files held before): an
    // engine that lists such a file after carving takes them back from the
    // found bytes, where the file counts whole.
    std::uint64_t holdListedBytes(std::uint64_t firstByte, std::uint64_t size);

    // Files one folder takes before the next one of its extension is opened.
    std::uint32_t folderCapacity() const { return m_engine == CarvingEngine::Ntfs ? 10000 : 2500; }

Q_SIGNALS:
    void SetMaxProgressValue(ulong value);
    void SetProgressValue(ulong value);
    void SetStatusMsg(bool value);
    void ProcessInfo(const QString& text);

private:
    struct Folder {
        QString name;
        std::uint32_t id = 0;
        std::uint32_t fileCount = 0;
    };

    int scannerCode() const;
    std::uint8_t fsCode() const;
    QString progressText() const;
    // Whether entries are reported one by one as they are carved.
    bool immediate() const { return m_engine == CarvingEngine::ExFat || m_engine == CarvingEngine::Ext; }
    void makeResultRootIfNeeded();
    // `countedBytes`: what a file adds to the found bytes.
    void reportEntry(FoundEntryRecord& record, const QString& name, bool advanceProgress,
                     std::uint64_t countedBytes = 0);
    // The folder of a file of this extension; makes it when needed. `newId`
    // gives the id of a folder that has to be made, `beforeCreate` runs first.
    template <typename NewId, typename BeforeCreate>
    std::uint32_t chooseFolder(const QString& extension, std::uint32_t rootId, NewId newId,
                               BeforeCreate beforeCreate, bool advanceProgress);
    void reportFile(const CarvedFileNode& node, std::uint32_t folderId, std::uint32_t id, bool advanceProgress);
    // Merges [first, end) into the counted ranges; returns how many of its
    // bytes were not counted before (less those in allocated units when
    // `leaveOutAllocated`).
    std::uint64_t cover(std::uint64_t first, std::uint64_t end, bool leaveOutAllocated);

    CarvingEngine m_engine;
    FoundEntrySink& m_sink;
    const char* m_context;
    std::uint32_t* m_nextEntryId;
    std::deque<CarvedFileNode> m_queue;
    std::vector<Folder> m_folders;
    bool m_exFatRootMade = false;
    std::uint32_t m_exFatRootId = 0;
    // The byte ranges [first, end) of the drive that reported carved files
    // and the listed files handed over cover, disjoint, by first byte.
    std::map<std::uint64_t, std::uint64_t> m_counted;
    AllocatedUnits m_allocated;
};
