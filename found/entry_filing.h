// How the store files the entries of one engine: the part of an engine's
// row that the store reads. The engine table (engines/registry) installs its
// lookups when its library is loaded; without them the store knows no
// engine, and files every entry as one without a row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace found {

struct EntryFiling {
    int scannerCode = 0;                // ScannerCode the engine reports with
    std::uint8_t entryCode = 0;         // EntryFsCode of the engine's entries and root
    std::uint32_t rootId = 0;           // id of the result root
    bool readsOpticalSource = false;    // the disc scanner, which names its root itself
    // The parent ids the store files under rootId; whether the first entry
    // of a scan whose parent is not listed yet gets a placeholder folder for
    // it; and the reserved folders that take a folder of the entry code whose
    // chain of parents closes on itself (the first whose folder exists, else
    // the last; none: the root).
    std::span<const std::uint32_t> rootParentIds;
    bool placeholderForFirstParent = false;
    std::span<const std::uint32_t> lostFolderIds;
    // The running preview of small photos shows what this engine finds.
    bool previewsWhileScanning = false;
    // The block of type-folder ids a deep scan numbers the entries in.
    int typeFolderBlock = 0;
};

// The lookups behind the functions below. The spans of an answer stay valid
// while the engine's row does.
struct EntryFilingRules {
    std::optional<EntryFiling> (*forScanner)(int scannerCode) = nullptr;
    std::optional<EntryFiling> (*forEntryCode)(std::uint8_t entryCode) = nullptr;
    std::optional<EntryFiling> (*forOpticalSource)() = nullptr;
    std::vector<EntryFiling> (*all)() = nullptr;
};

// Installs the lookups (null removes them); `rules` must outlive its use.
void installEntryFilingRules(const EntryFilingRules* rules);

// The filing of the first engine that reports with `scannerCode`, whose
// entries carry `entryCode`, that reads the CD/DVD source; every engine's
// in table order. Nothing (empty) without installed lookups.
std::optional<EntryFiling> filingForScanner(int scannerCode);
std::optional<EntryFiling> filingForEntryCode(std::uint8_t entryCode);
std::optional<EntryFiling> filingForOpticalSource();
std::vector<EntryFiling> allFilings();

} // namespace found
