// The NTFS record listing scan: every file and folder record of the MFT
// becomes one entry, with its record number as id and its parent's record
// number as parent.
#include "engines/ntfs/ntfs_engine.h"

#include "core/byte_order.h"
#include "core/global_app.h"

namespace {

// Records 0..15 are the file system's own ($MFT .. reserved); 11 is
// $Extend, whose children are the file system's too.
constexpr std::uint32_t kFirstUserRecord = 16;
constexpr std::uint32_t kExtendRecord = 11;

} // namespace

void NTFileSys::QuickScan()
{
    if (!ReadBootSector() || !LoadMftRunList()) {
        if (!StopRequested())
            SwitchToDeepScan();
        return;
    }
    BeginPhase(1, 1, 1);
    const ulong estimate = MftRecordCount();
    const std::uint32_t foundBefore = GlobalAppInstance().scan.FoundEntryCount;
    ForEachMftRecord([&](std::uint32_t number, std::uint8_t* rec) {
        if (number < kFirstUserRecord || !ntfs::ApplyFixup(rec))
            return !StopRequested();
        // Extension records carry attributes of a base record, not a file.
        if (bytes::le64(rec + 32) != 0)
            return !StopRequested();
        const auto name = ntfs::GetRecordLongFileName(rec);
        const std::uint32_t parent = ntfs::GetParentRecordNumber(rec);
        if (!name || parent == kExtendRecord)
            return !StopRequested();
        const std::uint8_t recordFlags = rec[22];
        FoundEntryRecord entry;
        entry.id = number;
        entry.parentId = parent;
        entry.startLocation = number;
        entry.attributes = (recordFlags & ntfs::kRecordDirectory) ? kAttrFolder : kAttrFile;
        if (!(recordFlags & ntfs::kRecordInUse))
            entry.flags |= kEntryDeleted;
        if (!entry.isFolder()) {
            entry.size = ntfs::GetDataLength(rec, VolumeSectorCount);
            ntfs::MftDataLocation loc;
            bool list = false;
            if (ntfs::LocateDataAttribute(rec, loc, list))
                entry.flags |= loc.dataFlags == 1 ? kEntryFragmented : loc.dataFlags == 2 ? 0x08 : 0;
        }
        const ntfs::StandardTimes times = ntfs::GetStandardTimes(rec);
        entry.createTime = times.creation;
        entry.modifyTime = times.modification;
        entry.fsCode = kEntryNtfs;
        ReportEntry(entry, *name, estimate);
        return !StopRequested();
    });
    if (GlobalAppInstance().scan.FoundEntryCount == foundBefore && !StopRequested())
        SwitchToDeepScan();
}

void NTFileSys::DeepScan()
{
    // The whole-volume search is not part of this engine yet: a deep scan
    // reports the result root only, so that the result is well formed.
    BeginPhase(1, 1, 1);
    ReportRootIfFirst(100000);
}
