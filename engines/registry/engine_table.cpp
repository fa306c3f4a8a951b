#include "engines/registry/engine_table.h"

#include "core/date_time.h"
#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/sector_access.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/exfat/exfat_saved_state.h"
#include "engines/ext/ext_saved_state.h"
#include "engines/fat/fat_saved_state.h"
#include "engines/hfs/hfs_saved_state.h"
#include "engines/ntfs/ntfs_saved_state.h"
#include "engines/ext/ext_format.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/fat/dos_partition.h"
#include "engines/hfs/mac_file_sys.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/optical/cd_filesys.h"

#include <QTimeZone>
#include <algorithm>
#include <cstring>

namespace engines {

namespace {

std::optional<QDateTime> fromSystemTime(const SystemTime& t, const QTimeZone& zone)
{
    const QDate date(t.wYear, t.wMonth, t.wDay);
    const QTime time(t.wHour, t.wMinute, t.wSecond);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, zone);
}

// A process-wide engine slot of GlobalApp as a row's engine()/use() pair.
template <typename T, ObjectRef<T> PagePointers::*Slot> ScanEngine* slotEngine()
{
    return (GlobalAppInstance().pages.*Slot).get();
}

template <typename T, ObjectRef<T> PagePointers::*Slot> void useSlotEngine(ScanEngine* engine)
{
    ObjectRef<T>& slot = GlobalAppInstance().pages.*Slot;
    if (!engine)
        slot.reset();
    else if (T* typed = qobject_cast<T*>(engine))
        slot.set(typed);
}

template <typename T> std::unique_ptr<ScanEngine> makeEngine()
{
    return std::make_unique<T>();
}

// The HFS volume header (HFS+ "H+", HFSX "HX") or master directory block
// ("BD") at byte 1024; a master directory block that wraps an HFS+ volume
// belongs to the HFS+ row.
bool wrapsHfsPlus(const std::uint8_t* mdb) { return bytes::be16(mdb + 124) == 0x482B; }

bool probeHfsPlus(const std::uint8_t* s)
{
    const std::uint8_t* h = s + 1024;
    if (h[0] == 'B' && h[1] == 'D')
        return wrapsHfsPlus(h);
    const std::uint16_t version = bytes::be16(h + 2);
    return h[0] == 'H' && (h[1] == '+' || h[1] == 'X') && (version == 4 || version == 5) && bytes::be32(h + 40) != 0;
}

bool probeHfs(const std::uint8_t* s)
{
    const std::uint8_t* h = s + 1024;
    return h[0] == 'B' && h[1] == 'D' && !wrapsHfsPlus(h) && bytes::be32(h + 20) != 0 && bytes::be32(h + 20) % 512 == 0;
}

// An HFS date (seconds since 1904-01-01) as a time in `zone`: HFS+ keeps
// UTC, classic HFS the local time of the machine that wrote it.
std::optional<QDateTime> hfsDate(std::uint64_t value, const QTimeZone& zone)
{
    const auto seconds = static_cast<std::uint32_t>(value);
    if (seconds == 0)
        return std::nullopt;
    SystemTime t;
    HfsTimeToSystemTime(t, seconds);
    return fromSystemTime(t, zone);
}

bool isForeignNtfs(std::uint64_t originRef)
{
    return originRef == kOriginNtfsRecordOnFat;
}

// Catalog entries keep the HFS date (origin 0); NTFS records met by the deep
// scan a FILETIME, FAT entries met there their DOS words.
std::optional<QDateTime> hfsEntryDate(std::uint64_t t, std::uint64_t origin, const QTimeZone& zone)
{
    if (isForeignNtfs(origin))
        return FiletimeToDateTime(t);
    if (origin != 0)
        return DosWordsToDateTime(t);
    return hfsDate(t, zone);
}

// A disc's date: hh*10,000+mm*100+ss in the low half,
// dd*1,000,000+MM*10,000+yyyy in the high half, local time.
std::optional<QDateTime> opticalDecimalDate(std::uint64_t t, std::uint64_t)
{
    const auto hms = static_cast<std::uint32_t>(t);
    const auto dmy = static_cast<std::uint32_t>(t >> 32);
    const QDate date(static_cast<int>(dmy % 10000), static_cast<int>(dmy / 10000 % 100),
                     static_cast<int>(dmy / 1000000));
    const QTime time(static_cast<int>(hms / 10000), static_cast<int>(hms / 100 % 100), static_cast<int>(hms % 100));
    if (dmy == 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

// What a restored file of a disc gets: a CD audio track has no date of its
// own; an HFS file of a disc keeps HFS seconds, a moment counted in UTC (the
// file list shows it in local time); the rest the disc's date.
std::optional<QDateTime> opticalRestoredDate(std::uint64_t t, std::uint8_t attributes, std::uint8_t kindBits)
{
    if (attributes & 0x40)
        return std::nullopt;
    if ((kindBits & 0x0F) == kEntryHfs) {
        const auto seconds = static_cast<std::uint32_t>(t);
        if (seconds == 0)
            return std::nullopt;
        return QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
    }
    return opticalDecimalDate(t, 0);
}

// HFS catalog entries of the volume itself (not a FAT entry or an NTFS
// record met inside it): camera clips rebuilt from their own start sector,
// carves kept as absolute sector runs, catalog files read fork by fork.
SaveRoute hfsSaveRoute(const FoundEntryRecord& e, bool cameraClip)
{
    if (e.fsCode == kEntryFat || e.originRef == kOriginNtfsRecordOnFat)
        return SaveRoute::Engine;
    if (cameraClip)
        return SaveRoute::CameraClipAtStart;
    if (e.flags & kEntryCarved)
        return SaveRoute::SectorRun;
    return e.originRef == 0 ? SaveRoute::Forks : SaveRoute::Engine;
}

// The built-in rows. The probe order is the order of this list; a volume
// two probes accept is reported as ambiguous, never guessed.
const std::vector<EngineRow>& builtInRows()
{
    static const std::vector<EngineRow> rows = [] {
        std::vector<EngineRow> r;
        {
            EngineRow ntfs;
            ntfs.name = "NTFS";
            ntfs.scannerCode = kScannerNtfs;
            ntfs.family = kFamilyNtfs;
            ntfs.fsCodes = {kFsNtfs};
            ntfs.rootId = ReservedFolderId::kRootNtfs;
            ntfs.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "NTFS    ", 8) == 0; };
            ntfs.make = &makeEngine<NTFileSys>;
            ntfs.engine = &slotEngine<NTFileSys, &PagePointers::NtfsScanner>;
            ntfs.use = &useSlotEngine<NTFileSys, &PagePointers::NtfsScanner>;
            ntfs.quickOrder = QuickScanOrder::InitAttachStopScan;
            ntfs.skippedFileCounts = true;
            ntfs.captureState = &CaptureNtfsState;
            ntfs.restoreState = &RestoreNtfsState;
            ntfs.cameraClipsOnRemovable = true;
            // NTFS entries hold a FILETIME; FAT entries found inside the
            // volume keep their DOS words.
            ntfs.modifyTime = [](std::uint64_t t, std::uint64_t origin) {
                return origin == 0 || isForeignNtfs(origin) ? FiletimeToDateTime(t) : DosWordsToDateTime(t);
            };
            r.push_back(std::move(ntfs));
        }
        {
            EngineRow fat;
            fat.name = "FAT";
            fat.scannerCode = kScannerFat;
            fat.family = kFamilyFat;
            fat.fsCodes = {kFsFat16, kFsFat12, kFsFat32};
            fat.rootId = ReservedFolderId::kRootFat;
            fat.scansUnrecognised = true;
            fat.probe = [](const std::uint8_t* s) {
                FatBootSummary summary;
                return ClassifyFatBootSector(s, summary) && summary.sectorsPerFat > 0 && s[510] == 0x55 &&
                       s[511] == 0xAA;
            };
            fat.make = &makeEngine<CDosPartition>;
            fat.engine = &slotEngine<CDosPartition, &PagePointers::FatScanner>;
            fat.use = &useSlotEngine<CDosPartition, &PagePointers::FatScanner>;
            fat.quickOrder = QuickScanOrder::StopAttachScan;
            fat.readsForeignNtfsRecords = true;
            fat.captureState = &CaptureFatState;
            fat.restoreState = &RestoreFatState;
            fat.cameraClipsOnRemovable = true;
            fat.modifyTime = [](std::uint64_t t, std::uint64_t origin) {
                return isForeignNtfs(origin) ? FiletimeToDateTime(t) : DosWordsToDateTime(t);
            };
            r.push_back(std::move(fat));
        }
        {
            EngineRow exfat;
            exfat.name = "exFAT";
            exfat.scannerCode = kScannerExFat;
            exfat.family = kFamilyExFat;
            exfat.fsCodes = {kFsExFat};
            exfat.rootId = ReservedFolderId::kRootFat;
            exfat.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "EXFAT   ", 8) == 0; };
            exfat.make = &makeEngine<CexFAT>;
            exfat.engine = &slotEngine<CexFAT, &PagePointers::ExFatScanner>;
            exfat.use = &useSlotEngine<CexFAT, &PagePointers::ExFatScanner>;
            exfat.quickOrder = QuickScanOrder::AttachStopScan;
            exfat.readsForeignNtfsRecords = true;
            exfat.captureState = &CaptureExFatState;
            exfat.restoreState = &RestoreExFatState;
            exfat.savesVolumeSizeAsDisk = true;
            exfat.cameraClipsOnRemovable = true;
            exfat.modifyTime = [](std::uint64_t t, std::uint64_t origin) {
                if (isForeignNtfs(origin))
                    return FiletimeToDateTime(t);
                if (origin != 0)
                    return DosWordsToDateTime(t);
                // The packed timestamp of the entry set; the engine keeps it
                // in the high half.
                const auto high = static_cast<std::uint32_t>(t >> 32);
                return PackedDosToDateTime(high ? high : static_cast<std::uint32_t>(t));
            };
            r.push_back(std::move(exfat));
        }
        {
            EngineRow ext;
            ext.name = "ext";
            ext.scannerCode = kScannerExt;
            ext.family = kFamilyExt;
            ext.fsCodes = {0x83};   // the partition type the drive list gives ext volumes
            ext.rootId = ReservedFolderId::kRootFat;
            ext.rootChildParent = 2;
            // The superblock at byte 1024: its magic and a block size the
            // format knows (1 KiB to 64 KiB).
            ext.probe = [](const std::uint8_t* s) {
                const std::uint8_t* sb = s + 1024;
                return ext::HasSuperblockMagic(sb) && bytes::le32(sb + 24) <= 6 && bytes::le32(sb + 0) != 0 &&
                       bytes::le32(sb + 40) != 0;
            };
            ext.make = &makeEngine<LinuxFileSys>;
            ext.engine = &slotEngine<LinuxFileSys, &PagePointers::ExtScanner>;
            ext.use = &useSlotEngine<LinuxFileSys, &PagePointers::ExtScanner>;
            ext.quickOrder = QuickScanOrder::StopAttachScan;
            ext.readsForeignNtfsRecords = true;
            ext.skippedFileCounts = true;
            ext.captureState = &CaptureExtState;
            ext.restoreState = &RestoreExtState;
            // Another stick of the same make is not taken for the saved one.
            ext.savedSourceMatch = SavedSourceMatch::RemovableAlsoBySize;
            // ext entries keep the inode's seconds since 1970 (UTC) in the
            // low half, whether or not the file system keeps a creation
            // time; NTFS records met on the volume a FILETIME, FAT entries
            // met there their DOS words.
            ext.modifyTime = [](std::uint64_t t, std::uint64_t origin) -> std::optional<QDateTime> {
                if (isForeignNtfs(origin))
                    return FiletimeToDateTime(t);
                if (origin != 0)
                    return DosWordsToDateTime(t);
                const auto seconds = static_cast<std::uint32_t>(t);
                if (seconds == 0)
                    return std::nullopt;
                return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
            };
            r.push_back(std::move(ext));
        }
        // HFS+ (and HFSX) and classic HFS: one engine for both families.
        for (const std::uint8_t family : {std::uint8_t{kFamilyHfsPlus}, std::uint8_t{kFamilyHfs}}) {
            EngineRow hfs;
            hfs.name = family == kFamilyHfsPlus ? "HFS+" : "HFS";
            hfs.scannerCode = kScannerHfs;
            hfs.family = family;
            // The MBR partition type of HFS volumes; classic HFS volumes are
            // known by their family only.
            if (family == kFamilyHfsPlus)
                hfs.fsCodes = {0xAF};
            hfs.rootId = ReservedFolderId::kRootHfs;
            hfs.probe = family == kFamilyHfsPlus ? &probeHfsPlus : &probeHfs;
            hfs.make = &makeEngine<MacFileSys>;
            hfs.engine = &slotEngine<MacFileSys, &PagePointers::HfsScanner>;
            hfs.use = &useSlotEngine<MacFileSys, &PagePointers::HfsScanner>;
            hfs.quickOrder = QuickScanOrder::InitAttachStopScan;
            hfs.readsForeignNtfsRecords = true;
            hfs.saveRoute = &hfsSaveRoute;
            hfs.captureState = &CaptureHfsState;
            hfs.restoreState = &RestoreHfsState;
            hfs.savedFoldersWaitForParent = true;
            if (family == kFamilyHfsPlus)
                hfs.modifyTime = [](std::uint64_t t, std::uint64_t origin) {
                    return hfsEntryDate(t, origin, QTimeZone::utc());
                };
            else
                hfs.modifyTime = [](std::uint64_t t, std::uint64_t origin) {
                    return hfsEntryDate(t, origin, QTimeZone::systemTimeZone());
                };
            r.push_back(std::move(hfs));
        }
        {
            // The CD/DVD scanner: chosen by the optical source, never by a
            // probe; a fresh one per scan (the results window makes it).
            EngineRow optical;
            optical.name = "optical";
            optical.scannerCode = kScannerOptical;
            optical.family = kFamilyOptical;
            optical.rootId = ReservedFolderId::kRootFat;
            optical.make = &makeEngine<CDFilesys>;
            optical.engine = &slotEngine<CDFilesys, &PagePointers::OpticalScanner>;
            optical.use = &useSlotEngine<CDFilesys, &PagePointers::OpticalScanner>;
            optical.quickOrder = QuickScanOrder::InitAttachStopScan;
            optical.readsOpticalSource = true;
            // A disc's ISO 9660, Joliet, UDF and HFS entries lie side by side.
            optical.savesChildrenOfAnyCode = true;
            optical.saveRoute = [](const FoundEntryRecord&, bool) { return SaveRoute::RecoveredFile; };
            optical.entryModifyTime = &opticalRestoredDate;
            optical.modifyTime = &opticalDecimalDate;
            r.push_back(std::move(optical));
        }
        return r;
    }();
    return rows;
}

std::vector<const EngineRow*>& registeredRows()
{
    static std::vector<const EngineRow*> rows;
    return rows;
}

} // namespace

std::vector<const EngineRow*> engineRows()
{
    std::vector<const EngineRow*> all;
    for (const EngineRow& r : builtInRows())
        all.push_back(&r);
    for (const EngineRow* r : registeredRows())
        all.push_back(r);
    return all;
}

const EngineRow* rowForFamily(std::uint8_t family)
{
    if (family == kFamilyUndecided)
        return nullptr;
    // A registered row shadows a built-in one of the same family.
    const std::vector<const EngineRow*>& registered = registeredRows();
    for (auto it = registered.rbegin(); it != registered.rend(); ++it)
        if ((*it)->family == family)
            return *it;
    for (const EngineRow& r : builtInRows())
        if (r.family == family)
            return &r;
    return nullptr;
}

const EngineRow* rowForVolume(std::uint8_t fsCode, std::uint8_t family)
{
    const std::vector<const EngineRow*> rows = engineRows();
    if (fsCode == kFsRaw) {
        for (const EngineRow* r : rows)
            if (r->scansUnrecognised)
                return rowForFamily(r->family);
        return nullptr;
    }
    // A disk volume never goes to the CD/DVD scanner, which reads the
    // optical source.
    if (family == kFamilyOptical)
        return nullptr;
    if (family != kFamilyUndecided)
        return rowForFamily(family);
    // A volume record that names only its file-system code.
    for (const EngineRow* r : rows)
        if (std::find(r->fsCodes.begin(), r->fsCodes.end(), fsCode) != r->fsCodes.end())
            return rowForFamily(r->family);
    return nullptr;
}

const EngineRow* rowByName(const QString& name)
{
    for (const EngineRow* r : engineRows())
        if (name.compare(QLatin1String(r->name), Qt::CaseInsensitive) == 0)
            return r;
    return nullptr;
}

const EngineRow* rowForOpticalSource()
{
    for (const EngineRow* r : engineRows())
        if (r->readsOpticalSource)
            return rowForFamily(r->family);
    return nullptr;
}

std::vector<const EngineRow*> probeVolumeStart(const std::uint8_t* bootSector)
{
    std::vector<const EngineRow*> matches;
    for (const EngineRow* r : engineRows())
        if (r->probe && r->probe(bootSector))
            matches.push_back(r);
    return matches;
}

void createProcessEngines()
{
    for (const EngineRow* r : engineRows())
        if (r->engine && r->use && r->make && !r->engine())
            r->use(r->make().release());
}

ScopedEngineRow::ScopedEngineRow(EngineRow row) : m_row(std::make_unique<EngineRow>(std::move(row)))
{
    registeredRows().push_back(m_row.get());
}

ScopedEngineRow::~ScopedEngineRow()
{
    std::vector<const EngineRow*>& rows = registeredRows();
    rows.erase(std::remove(rows.begin(), rows.end(), m_row.get()), rows.end());
}

std::optional<QDateTime> FiletimeToDateTime(std::uint64_t value)
{
    SystemTime t;
    if (value == 0 ||
        !NtfsTimeToSystemTime(t, static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)))
        return std::nullopt;
    return fromSystemTime(t, QTimeZone::utc());
}

std::optional<QDateTime> DosWordsToDateTime(std::uint64_t value)
{
    if (value == 0)
        return std::nullopt;
    SystemTime t;
    DosDateTimeToSystemTime(t, static_cast<std::uint32_t>(value) & 0xFFFF,
                            static_cast<std::uint32_t>(value >> 32) & 0xFFFF);
    return fromSystemTime(t, QTimeZone::systemTimeZone());
}

std::optional<QDateTime> PackedDosToDateTime(std::uint32_t packed)
{
    SystemTime t;
    if (packed == 0 || !PackedDosDateTimeToSystemTime(t, packed))
        return std::nullopt;
    return fromSystemTime(t, QTimeZone::systemTimeZone());
}

} // namespace engines
