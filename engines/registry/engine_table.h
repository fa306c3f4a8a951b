// The table of disk engines: one row per file-system family.
//
// Everything above the engines that needs to know which engine serves a
// volume reads this table and nothing else: the results window's scan start
// and its worker choice, the saving thread's reader, save routes and
// restored-time rule, the saved-scan worker's capture and restore (a
// family's saved state lies in its engine folder, e.g.
// engines/fat/fat_saved_state.cpp), the home page that creates the
// process-wide engines, and scanprobe. A family without a row is not
// scanned (the results window says so); one whose row has no captureState
// is not saved as a scan-information file.
//
// How to add an engine (the whole list):
//  1. Its folder engines/<name>/ with a ScanEngine subclass (see
//     engines/common/scan_engine.h for what an engine must do).
//  2. Its row in builtInRows() (engine_table.cpp); a Kind of its own only
//     when code above the engines has to name it.
//  3. A fixture script that makes small images with the file system's own
//     mkfs tools, and tests on them.
//  4. A fuzz target for each parser of disk data (engines/<name>/fuzz/).
//
// Rows are read on any thread; register and unregister test rows only while
// nothing else reads the table.
#pragma once

#include "engines/common/saved_source.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ScanEngine;
struct FoundEntryRecord;
struct SystemTime;

namespace scaninfo {
struct ScanInfoFile;
}

namespace engines {

// The order in which a scan worker drives the engine for a quick scan
// (every engine's deep scan is driven the same way).
enum class QuickScanOrder : std::uint8_t {
    InitAttachStopScan,   // Init, AttachSource, Stop enabled, QuickScan
    StopAttachScan,       // Stop enabled, AttachSource, QuickScan
    AttachStopScan,       // AttachSource, Stop enabled, QuickScan
};

// How saving reads a found file of a row's results.
enum class SaveRoute : std::uint8_t {
    Engine,             // through the engine (GetFileUnits and its readers, see readsForeignNtfsRecords)
    SectorRun,          // one run of source sectors from the entry's start (a carve kept as absolute sectors)
    CameraClipAtStart,  // a camera clip rebuilt from the header at the entry's start sector
    Forks,              // StreamRecoveredFile with both forks in the per-file bar; the Finder's folder settings are left out
    RecoveredFile,      // StreamRecoveredFile under the engine's recovered name, the per-file bar in the source's sectors
};

// The file-system kinds that code above the engines names, the one name a
// family has outside its engine folder. What a kind stands for on disk and
// in files (its family byte in the drive list and in saved scans, the code
// its engine reports with, its entries' code, its volume codes and its block
// of type-folder ids) is a field of its row, and code above the engines
// names a kind only to find its row (rowOf). A row that nothing names, as
// one added by ScopedEngineRow, is Unnamed.
enum class Kind : std::uint8_t { Unnamed, Ntfs, Fat, ExFat, Ext, HfsPlus, Hfs, Optical };

struct EngineRow {
    const char* name = "";                 // scanprobe's --engine name
    Kind kind = Kind::Unnamed;
    int scannerCode = 0;                   // ScannerCode the engine reports with
    std::uint8_t family = 0;               // FileSystemKind
    std::vector<std::uint8_t> fsCodes;     // VolumeFsCode values of this family (first: the one a new volume gets)
    std::uint32_t rootId = 0;              // id of the result root
    std::uint8_t entryCode = 0;            // EntryFsCode of the engine's entries and root
    // While a volume of this family is shown, every child of its root belongs
    // to it (else only the entries whose code is the root's).
    bool rootHoldsVolume = false;
    bool scansUnrecognised = false;        // also scans volumes without a recognised file system
    // The parent id the engine gives the root's children when it is not 0
    // (the store files them under rootId).
    std::uint32_t rootChildParent = 0;
    // True when the start of a volume (kProbeBytes bytes: the boot sector
    // and what follows it) looks like this file system.
    bool (*probe)(const std::uint8_t* volumeStart) = nullptr;
    // A fresh engine object.
    std::unique_ptr<ScanEngine> (*make)() = nullptr;
    // The process-wide engine (null when the process has none yet) and its
    // replacement; `use` does not delete the engine it replaces, and null
    // empties the slot. Built-in rows keep their engine in GlobalApp's engine
    // slot of their family (rows that share an engine share the slot); a row
    // may keep its own.
    ScanEngine* (*engine)() = nullptr;
    void (*use)(ScanEngine* engine) = nullptr;
    QuickScanOrder quickOrder = QuickScanOrder::InitAttachStopScan;
    // Saving reads every file through the engine (ScanEngine::GetFileUnits
    // and its readers). Entries whose origin is kOriginNtfsRecordOnFat are
    // NTFS records the engine met inside its volume, read through its NTFS
    // reader, when this is set.
    bool readsForeignNtfsRecords = false;
    // A file the user skips at a name conflict counts as dealt with (its mark
    // goes); otherwise it stays marked.
    bool skippedFileCounts = false;
    // The modification time a restored file gets from its entry's time field
    // and origin (carved entries are handled by the caller); nothing when the
    // entry holds no usable time.
    std::optional<QDateTime> (*modifyTime)(std::uint64_t modifyTime, std::uint64_t originRef) = nullptr;
    // A removable volume of this file system may be a camera's card: the
    // preview rebuilds a carved camera clip on it from its header.
    bool cameraClipsOnRemovable = false;
    // Where an entry's attributes and kind bits decide how its time field
    // reads, the rule that sees them (it takes the place of modifyTime).
    std::optional<QDateTime> (*entryModifyTime)(std::uint64_t modifyTime, std::uint8_t attributes,
                                                std::uint8_t kindBits) = nullptr;
    // The saver of an entry (`cameraClip`: saving takes it for a carved
    // camera clip); null: SaveRoute::Engine for every entry.
    SaveRoute (*saveRoute)(const FoundEntryRecord& entry, bool cameraClip) = nullptr;
    // Saving takes a folder's children of every entry code; otherwise, below
    // the root, only those of the folder's own code.
    bool savesChildrenOfAnyCode = false;
    // The engine that reads the CD/DVD source (never chosen by a probe).
    bool readsOpticalSource = false;
    // The date record the file list shows for one time field of an entry
    // that is not carved, as stored (the list applies no zone); false when
    // the field shows no date. `entryKind` is the low nibble of the entry's
    // kind bits. Without it the list shows no dates for the family.
    bool (*listTime)(std::uint64_t time, std::uint64_t originRef, std::uint8_t entryKind, SystemTime& shown) = nullptr;
    // A time the list cannot show reads "no date" (else it stays empty).
    bool listsNoDate = false;
    // Both date columns come from the entry's modification time: in the
    // standard layout both show it; in the other one the creation column
    // shows a time that names its date (high half set), else the
    // modification column shows it.
    bool listsModifyTimeOnly = false;
    // The place of the engine in the reset between scans (1 first); 0 for
    // an engine reset after the numbered ones, without a step of its own.
    int resetStep = 0;
    // How the found-entry store files the engine's entries: the parent ids
    // it files under rootId; whether the first entry of a scan whose parent
    // is not listed yet gets a placeholder folder for it; and the reserved
    // folders that take a folder of the row's entry code whose chain of
    // parents closes on itself (the first whose folder exists, else the
    // last; none: the root).
    std::vector<std::uint32_t> rootParentIds;
    bool placeholderForFirstParent = false;
    std::vector<std::uint32_t> lostFolderIds;
    // The running preview of small photos during a scan shows what this
    // engine finds.
    bool previewsWhileScanning = false;
    // The block of type-folder ids a deep scan numbers the row's entries in
    // (a stored numbering: 0 the common block, 1 FAT, 2 exFAT, 3 NTFS,
    // 4 ext).
    int typeFolderBlock = 0;

    // Saved scans (scan-information files). `captureState` fills a file
    // being saved from an engine of the row after its scan: the header's
    // family and volume fields, the family's parameter bytes and its body
    // tables; nothing when the engine is not of this row, else false (with
    // `error` set) when its state cannot be saved. `restoreState` gives a
    // loaded file's state back to an engine of the row, so that it reads
    // files as after the original scan; false (with `hint` set to what to
    // show) when the source is missing or the engine or state is not the
    // row's. Both null: the family's scans are not saved.
    std::optional<bool> (*captureState)(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error) = nullptr;
    bool (*restoreState)(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint) = nullptr;
    // How the disk a saved scan was made on is recognised again.
    SavedSourceMatch savedSourceMatch = SavedSourceMatch::ModelAndSerial;
    // A saved scan of a volume reached through its letter, on no disk of
    // the list, keeps the volume's sector count (low 32 bits) as the disk's.
    bool savesVolumeSizeAsDisk = false;
    // A saved folder may come before its parent in the entry stream:
    // loading holds it back until its parent is placed.
    bool savedFoldersWaitForParent = false;
    // With every found file marked, saving walks the whole result without
    // looking at the marks.
    bool savesAllWhenAllMarked = false;
    // A volume of one of the row's volume codes that the lost-volume search
    // loaded is listed without a list of its folders' clusters (the others
    // are listed only with one).
    bool lostVolumeListedAlone = false;
};

// Every row, the built-in ones first, then registered ones in order.
std::vector<const EngineRow*> engineRows();
// The row of a family; null when none.
const EngineRow* rowForFamily(std::uint8_t family);
// The row of a built-in kind (a registered row of its family shadows it,
// as in rowForFamily); null for Unnamed.
const EngineRow* rowOf(Kind kind);
// The family byte of a built-in kind (the drive list's and saved scans'
// code of it); 0, the undecided family, for Unnamed.
std::uint8_t familyOf(Kind kind);
// False for a volume record's family byte that names no family yet.
bool familyDecided(std::uint8_t family);
// True for a volume record's file-system code that says no file system was
// recognised on the volume.
bool unrecognisedFs(std::uint8_t fsCode);
// The row that scans volumes without a recognised file system; null when
// none.
const EngineRow* rowForUnrecognised();
// The row whose volume codes (fsCodes) hold `fsCode`; null when none.
const EngineRow* rowForFsCode(std::uint8_t fsCode);
// The row that scans a volume: by family, else by file-system code; a
// volume without a recognised file system goes to the row that takes those.
const EngineRow* rowForVolume(std::uint8_t fsCode, std::uint8_t family);
// The first row, built-in ones first, whose engine reports with
// `scannerCode`, and whose entries carry `entryCode`; null when none.
const EngineRow* rowForScanner(int scannerCode);
const EngineRow* rowForEntryCode(std::uint8_t entryCode);
// The row whose name matches (case-insensitive).
const EngineRow* rowByName(const QString& name);
// The row that reads the CD/DVD source; null when none.
const EngineRow* rowForOpticalSource();
// Bytes of a volume's start a probe sees (file systems whose superblock
// follows the boot sector, as ext's at byte 1024, are recognised by it).
// A volume shorter than this is given with zeros after its end.
constexpr std::size_t kProbeBytes = 4096;
// The rows whose probe accepts the start of a volume (kProbeBytes bytes);
// more than one means the volume is ambiguous and the caller reports all
// of them.
std::vector<const EngineRow*> probeVolumeStart(const std::uint8_t* volumeStart);

// True when, while a volume of `family` is shown, every entry whose parent
// is `parentId` belongs to it: the parent is the root of the family's row
// and that root holds the whole volume.
bool rootHoldsShownVolume(std::uint8_t family, std::uint32_t parentId);
// The families of the numbered reset steps in their order, once each.
std::vector<std::uint8_t> resetStepFamilies();

// Creates every row's process-wide engine that does not exist yet.
void createProcessEngines();
// The process-wide engine of a family's row; null when the family has no row
// or its engine does not exist yet.
ScanEngine* engineFor(std::uint8_t family);
// Every process-wide engine that exists, once each, in row order.
std::vector<ScanEngine*> processEngines();

// Adds a row for the lifetime of the object (tests; a family that already
// has a row is shadowed until the object goes).
class ScopedEngineRow {
public:
    explicit ScopedEngineRow(EngineRow row);
    ~ScopedEngineRow();
    ScopedEngineRow(const ScopedEngineRow&) = delete;
    ScopedEngineRow& operator=(const ScopedEngineRow&) = delete;
    const EngineRow& row() const { return *m_row; }

private:
    std::unique_ptr<EngineRow> m_row;
};

// Time conversions the rows share: a FILETIME (UTC), the DOS time word in
// the low and date word in the high 32 bits (local time), and a packed
// 32-bit DOS timestamp (local time). Nothing for 0 or an invalid value.
std::optional<QDateTime> FiletimeToDateTime(std::uint64_t filetime);
std::optional<QDateTime> DosWordsToDateTime(std::uint64_t words);
std::optional<QDateTime> PackedDosToDateTime(std::uint32_t packed);

} // namespace engines
