// The record of one found file or folder, and the door through which the
// engines hand entries to the found-entry store.
//
// FoundEntryRecord is a plain in-memory struct; encode()/decode() give the
// 88-byte little-endian form that scan-information files store per entry.
// The five link fields of that form (next, prev, name, hfsForkBlock,
// previewRegion) are written as 0 and ignored when read: the name and the
// two blocks are stored after the record by the scan-information writer.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// EntryFsCode: the file system an entry belongs to.
enum EntryFsCode : std::uint8_t {
    kEntryOptical = 0,
    kEntryFat = 1,
    kEntryNtfs = 2,
    kEntryExFat = 3,
    kEntryExt = 4,
    kEntryHfs = 5,
};

// ScannerCode: which engine adds an entry (also the preview mode).
enum ScannerCode : int {
    kScannerFat = 1,
    kScannerNtfs = 2,
    kScannerExFat = 3,
    kScannerOptical = 4,
    kScannerExt = 5,
    kScannerHfs = 6,
};

// MarkState of an entry in one view.
enum MarkState : std::uint8_t {
    kMarkNone = 0,
    kMarked = 1,
    kPartlyMarked = 2,
    kNotMarked = 3,
};

// Folder ids with a fixed meaning; they share the 32-bit id space with the
// engines' own ids.
namespace ReservedFolderId {
constexpr std::uint32_t kRootFat = 1;          // FAT, exFAT, ext and optical results
constexpr std::uint32_t kRootHfs = 2;
constexpr std::uint32_t kRootNtfs = 5;
constexpr std::uint32_t kHfsFolders = 0xFFFFF1;
constexpr std::uint32_t kHfsPlusLostFolders = 0x7FFFFFFF;   // the HFS+ engine's "Lost Folders" (under root 2)
constexpr std::uint32_t kExFatLostFolders = 0xFFFFFA;
constexpr std::uint32_t kFatLostFolders = 0xFFFFFB;
constexpr std::uint32_t kFatFolders = 0xFFFFFC;
constexpr std::uint32_t kOtherFamilyFolders = 0xFFFFFE;   // "NTFS Folders" (or "FAT Folders" in NTFS results)
constexpr std::uint32_t kNtfsLostFolders = 0xFFFFFF;
} // namespace ReservedFolderId

// Attribute bits.
constexpr std::uint8_t kAttrFolder = 0x10;
constexpr std::uint8_t kAttrFile = 0x20;
// Flag bits.
constexpr std::uint8_t kEntryDeleted = 0x01;
constexpr std::uint8_t kEntryFragmented = 0x02;
constexpr std::uint8_t kEntryCarved = 0x04;
// The entry's own structures (a folder's entries, its index, its record)
// could not all be read: what it lists is what could be read. A carved file
// whose format puts its end behind the end of its volume carries it too: it
// is cut at the volume's end and holds only the part inside the volume.
constexpr std::uint8_t kEntryPartlyUnreadable = 0x10;
// originRef of an NTFS record found by a FAT or exFAT deep scan.
constexpr std::uint64_t kOriginNtfsRecordOnFat = 0xFFFFFE;
// extraKind when a preview region is attached.
constexpr std::uint8_t kExtraPreviewRegion = 8;

// The previewable part of a carved file (16 bytes in scan files).
struct PreviewRegion {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t offset2 = 0;
    std::uint32_t length2 = 0;
    bool operator==(const PreviewRegion&) const = default;
};

// HFS+ fork data of an entry (168 bytes in scan files).
struct HfsForkBlock {
    std::array<std::uint8_t, 168> bytes{};
    bool operator==(const HfsForkBlock&) const = default;
};

struct FoundEntryRecord {
    static constexpr std::size_t kSize = 88;

    std::uint64_t size = 0;
    std::uint64_t startLocation = 0;
    std::uint32_t parentId = 0;
    std::uint32_t id = 0;
    std::uint8_t attributes = 0;
    std::uint64_t modifyTime = 0;        // native form of the entry's file system
    std::uint64_t createTime = 0;
    std::uint64_t originRef = 0;
    std::uint8_t sectorsPerUnit = 0;
    std::uint8_t flags = 0;
    std::uint8_t treeMark = 0;
    std::uint32_t typeFolderId = 0;
    std::uint8_t typeMark = 0;
    std::uint8_t markedInView = 0;
    std::uint8_t viewKind = 0;
    std::uint8_t deletedListMark = 0;
    std::uint8_t inDeletedList = 0;
    std::uint16_t firstSectorOffset = 0;
    std::uint8_t cameraCode = 0;
    // CD/DVD entries: the number of the disc session the entry was found in
    // (1 for the first). Byte 76 of the 88-byte form is reserved and stays
    // 0: the number lives in memory only, as results of a disc are never
    // written to a scan-information file.
    std::uint8_t opticalSession = 0;
    std::uint8_t kindBits = 0;
    std::uint8_t fsCode = 0;
    std::uint8_t extraKind = 0;
    // Shared by the entry's copies; not part of the 88 bytes.
    std::shared_ptr<const HfsForkBlock> hfsForkBlock;
    std::shared_ptr<const PreviewRegion> previewRegion;

    bool isFolder() const { return attributes & kAttrFolder; }
    bool isDeleted() const { return flags & kEntryDeleted; }

    bool operator==(const FoundEntryRecord&) const = default;
    QByteArray encode() const;
    static std::optional<FoundEntryRecord> decode(const QByteArray& data);
};

// What the engines call to hand over what they find. The found-entry store
// implements it; tests may record calls. Calls come from the engine's worker
// thread, except AddOpticalEntriesAside (and the AddOpticalEntry calls of
// its default), which come from a thread the worker hands entries to, one
// call at a time, while the worker calls no other operation than
// RequestKeptPreviews; implementations must not touch widgets there.
class FoundEntrySink {
public:
    virtual ~FoundEntrySink() = default;
    // Makes the root record of a disk scan before the engine's first entry.
    virtual void CreateResultRoot(int scannerCode) = 0;
    // Hands over one found entry. `name` is at most 255 UTF-16 units; an
    // empty name stands for the decimal id.
    virtual void AddFoundEntry(FoundEntryRecord& record, const QString& name, int scannerCode) = 0;
    // Adds one folder of the HFS+ scanner or the scan-information loader
    // (complete record, ids as stored); false when nothing was added.
    virtual bool AddFolderEntry(FoundEntryRecord& record, const QString& name) { return false; }
    // Gives the listed folder that starts at `record.startLocation` the name
    // and times of its own directory entry (the FAT scanner meets it later).
    virtual void ReplaceFoundDirName(const FoundEntryRecord& record, const QString& name) {}
    // Adds `flags` (kEntryPartlyUnreadable) to the root record of the
    // current disk scan, made by CreateResultRoot.
    virtual void FlagResultRoot(std::uint8_t flags) {}
    // Hands what is queued for the result tree over now; called at the end
    // of a scan or phase.
    virtual void FlushPending() {}
    // The optical result tree (the CD/DVD scanner): the drive's root record;
    // a session (kind 1), data track (101) or volume (201) item, whose id and
    // parent id the sink sets; a file or folder with its own ids, returning
    // 0 when it was not kept.
    virtual void AddOpticalRoot() {}
    virtual void AddOpticalSessions(FoundEntryRecord& record, std::uint8_t kind, std::uint8_t number,
                                    const QString& name) {}
    virtual std::uint32_t AddOpticalEntry(FoundEntryRecord& record, const QString& name) { return 0; }
    // Files and folders as AddOpticalEntry takes them, in order (`names`
    // as long as `records`): a directory walk hands them over in runs.
    virtual void AddOpticalEntries(std::span<FoundEntryRecord> records, std::span<const QString> names)
    {
        for (std::size_t i = 0; i < records.size() && i < names.size(); ++i)
            AddOpticalEntry(records[i], names[i]);
    }
    // AddOpticalEntries from the thread a directory walk hands its runs to,
    // which leaves the records as they are: what the run asks of the
    // worker's thread (a running preview reads the disc) is kept back until
    // the worker calls RequestKeptPreviews.
    virtual void AddOpticalEntriesAside(std::span<const FoundEntryRecord> records, std::span<const QString> names)
    {
        for (std::size_t i = 0; i < records.size() && i < names.size(); ++i) {
            FoundEntryRecord record = records[i];
            AddOpticalEntry(record, names[i]);
        }
    }
    virtual void RequestKeptPreviews() {}
    // Files entries of a damaged optical volume whose parent was not listed
    // under their lost folder (`reparentLost`) and gives lost folders their items.
    virtual void BuildTreeFromEntryList(bool reparentLost) {}
};
