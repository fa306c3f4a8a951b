// The table of disk engines: one row per file-system family.
//
// Everything above the engines that needs to know which engine serves a
// volume reads this table and nothing else: the results window's scan start
// and its worker choice, the saving thread's reader and restored-time rule,
// the home page that creates the process-wide engines, and scanprobe. A
// family without a row is not scanned (the results window says so).
//
// How to add an engine (the whole list):
//  1. Its folder engines/<name>/ with a ScanEngine subclass (see
//     engines/common/scan_engine.h for what an engine must do).
//  2. Its row in builtInRows() (engine_table.cpp).
//  3. A fixture script that makes small images with the file system's own
//     mkfs tools, and tests on them.
//  4. A fuzz target for each parser of disk data (engines/<name>/fuzz/).
//
// Rows are read on any thread; register and unregister test rows only while
// nothing else reads the table.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ScanEngine;

namespace engines {

// The order in which a scan worker drives the engine for a quick scan
// (every engine's deep scan is driven the same way).
enum class QuickScanOrder : std::uint8_t {
    InitAttachStopScan,   // Init, AttachSource, Stop enabled, QuickScan
    StopAttachScan,       // Stop enabled, AttachSource, QuickScan
    AttachStopScan,       // AttachSource, Stop enabled, QuickScan
};

struct EngineRow {
    const char* name = "";                 // scanprobe's --engine name
    int scannerCode = 0;                   // ScannerCode the engine reports with
    std::uint8_t family = 0;               // FileSystemKind
    std::vector<std::uint8_t> fsCodes;     // VolumeFsCode values of this family (first: the one a new volume gets)
    std::uint32_t rootId = 0;              // id of the result root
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
    // empties the slot.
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
};

// Every row, the built-in ones first, then registered ones in order.
std::vector<const EngineRow*> engineRows();
// The row of a family; null when none.
const EngineRow* rowForFamily(std::uint8_t family);
// The row that scans a volume: by family, else by file-system code; a
// volume without a recognised file system goes to the row that takes those.
const EngineRow* rowForVolume(std::uint8_t fsCode, std::uint8_t family);
// The row whose name matches (case-insensitive).
const EngineRow* rowByName(const QString& name);
// Bytes of a volume's start a probe sees (file systems whose superblock
// follows the boot sector, as ext's at byte 1024, are recognised by it).
// A volume shorter than this is given with zeros after its end.
constexpr std::size_t kProbeBytes = 4096;
// The rows whose probe accepts the start of a volume (kProbeBytes bytes);
// more than one means the volume is ambiguous and the caller reports all
// of them.
std::vector<const EngineRow*> probeVolumeStart(const std::uint8_t* volumeStart);

// Creates every row's process-wide engine that does not exist yet.
void createProcessEngines();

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
