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
#include "found/entry_filing.h"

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

// GlobalApp's engine slot of a family as a row's engine()/use() pair.
template <std::uint8_t Slot> ScanEngine* slotEngine()
{
    return qobject_cast<ScanEngine*>(GlobalAppInstance().pages.engines.object(Slot));
}

template <std::uint8_t Slot> void useSlotEngine(ScanEngine* engine)
{
    GlobalAppInstance().pages.engines.set(Slot, engine);
}

template <std::uint8_t Slot> void keepInSlot(EngineRow& row)
{
    row.engine = &slotEngine<Slot>;
    row.use = &useSlotEngine<Slot>;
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

// The file list's date records of the rows (shown as stored).
std::uint32_t lowHalf(std::uint64_t t) { return static_cast<std::uint32_t>(t); }
std::uint32_t highHalf(std::uint64_t t) { return static_cast<std::uint32_t>(t >> 32); }

bool listFiletime(std::uint64_t t, SystemTime& shown) { return NtfsTimeToSystemTime(shown, lowHalf(t), highHalf(t)); }

bool listDosWords(std::uint64_t t, SystemTime& shown)
{
    DosDateTimeToSystemTime(shown, lowHalf(t), highHalf(t));
    return true;
}

bool listPackedHigh(std::uint64_t t, SystemTime& shown) { return PackedDosDateTimeToSystemTime(shown, highHalf(t)); }

bool listExtSeconds(std::uint64_t t, SystemTime& shown)
{
    if (lowHalf(t) == 0)
        return false;
    ExtTimeToSystemTime(&shown, 0, lowHalf(t));
    return true;
}

bool listHfsSeconds(std::uint64_t t, SystemTime& shown)
{
    HfsTimeToSystemTime(shown, lowHalf(t));
    return true;
}

// NTFS records met by a deep scan keep a FILETIME, FAT entries met there
// their DOS words; `Own` reads the engine's own entries (origin 0).
template <bool (*Own)(std::uint64_t, SystemTime&)>
bool listWithForeign(std::uint64_t t, std::uint64_t origin, std::uint8_t, SystemTime& shown)
{
    if (isForeignNtfs(origin))
        return listFiletime(t, shown);
    if (origin != 0)
        return listDosWords(t, shown);
    return Own(t, shown);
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
            ntfs.kind = Kind::Ntfs;
            ntfs.scannerCode = kScannerNtfs;
            ntfs.family = kFamilyNtfs;
            ntfs.fsCodes = {kFsNtfs};
            ntfs.rootId = ReservedFolderId::kRootNtfs;
            ntfs.entryCode = kEntryNtfs;
            ntfs.rootHoldsVolume = true;
            ntfs.resetStep = 5;
            ntfs.rootParentIds = {0};
            ntfs.lostFolderIds = {ReservedFolderId::kNtfsLostFolders};
            ntfs.previewsWhileScanning = true;
            ntfs.typeFolderBlock = 3;
            // Every entry with an origin (FAT entries and NTFS records met
            // inside the volume) is listed by its DOS words.
            ntfs.listTime = [](std::uint64_t t, std::uint64_t origin, std::uint8_t, SystemTime& shown) {
                return origin != 0 ? listDosWords(t, shown) : listFiletime(t, shown);
            };
            ntfs.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "NTFS    ", 8) == 0; };
            ntfs.make = &makeEngine<NTFileSys>;
            keepInSlot<kFamilyNtfs>(ntfs);
            ntfs.quickOrder = QuickScanOrder::InitAttachStopScan;
            ntfs.skippedFileCounts = true;
            ntfs.captureState = &CaptureNtfsState;
            ntfs.restoreState = &RestoreNtfsState;
            ntfs.cameraClipsOnRemovable = true;
            ntfs.savesAllWhenAllMarked = true;
            ntfs.lostVolumeListedAlone = true;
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
            fat.kind = Kind::Fat;
            fat.scannerCode = kScannerFat;
            fat.family = kFamilyFat;
            fat.fsCodes = {kFsFat16, kFsFat12, kFsFat32};
            fat.rootId = ReservedFolderId::kRootFat;
            fat.entryCode = kEntryFat;
            fat.rootHoldsVolume = true;
            fat.resetStep = 1;
            fat.rootParentIds = {0};
            fat.placeholderForFirstParent = true;
            fat.lostFolderIds = {ReservedFolderId::kFatLostFolders};
            fat.previewsWhileScanning = true;
            fat.typeFolderBlock = 1;
            fat.listTime = [](std::uint64_t t, std::uint64_t origin, std::uint8_t kind, SystemTime& shown) {
                return t != 0 && listWithForeign<&listDosWords>(t, origin, kind, shown);
            };
            fat.scansUnrecognised = true;
            fat.probe = [](const std::uint8_t* s) {
                FatBootSummary summary;
                const bool valid = ClassifyFatBootSector(s, summary);
                if (s[510] != 0x55 || s[511] != 0xAA)
                    return false;
                // A FAT32 boot sector that names no root cluster: its backup
                // gives the root.
                return (valid && summary.sectorsPerFat > 0) ||
                       (summary.fatType == 2 && summary.sectorsPerFat > 266 && summary.rootCluster < 2 &&
                        std::memcmp(s + 0x52, "FAT32   ", 8) == 0);
            };
            fat.make = &makeEngine<CDosPartition>;
            keepInSlot<kFamilyFat>(fat);
            fat.quickOrder = QuickScanOrder::StopAttachScan;
            fat.readsForeignNtfsRecords = true;
            fat.captureState = &CaptureFatState;
            fat.restoreState = &RestoreFatState;
            fat.cameraClipsOnRemovable = true;
            fat.savesAllWhenAllMarked = true;
            fat.modifyTime = [](std::uint64_t t, std::uint64_t origin) {
                return isForeignNtfs(origin) ? FiletimeToDateTime(t) : DosWordsToDateTime(t);
            };
            r.push_back(std::move(fat));
        }
        {
            EngineRow exfat;
            exfat.name = "exFAT";
            exfat.kind = Kind::ExFat;
            exfat.scannerCode = kScannerExFat;
            exfat.family = kFamilyExFat;
            exfat.fsCodes = {kFsExFat};
            exfat.rootId = ReservedFolderId::kRootFat;
            exfat.entryCode = kEntryExFat;
            exfat.rootHoldsVolume = true;
            exfat.resetStep = 2;
            exfat.rootParentIds = {0};
            exfat.placeholderForFirstParent = true;
            exfat.lostFolderIds = {ReservedFolderId::kExFatLostFolders};
            exfat.previewsWhileScanning = true;
            exfat.typeFolderBlock = 2;
            // The packed timestamp of the entry set in the high half.
            exfat.listTime = &listWithForeign<&listPackedHigh>;
            exfat.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "EXFAT   ", 8) == 0; };
            exfat.make = &makeEngine<CexFAT>;
            keepInSlot<kFamilyExFat>(exfat);
            exfat.quickOrder = QuickScanOrder::AttachStopScan;
            exfat.readsForeignNtfsRecords = true;
            exfat.captureState = &CaptureExFatState;
            exfat.restoreState = &RestoreExFatState;
            exfat.savesVolumeSizeAsDisk = true;
            exfat.cameraClipsOnRemovable = true;
            exfat.savesAllWhenAllMarked = true;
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
            ext.kind = Kind::Ext;
            ext.scannerCode = kScannerExt;
            ext.family = kFamilyExt;
            ext.fsCodes = {0x83};   // the partition type the drive list gives ext volumes
            ext.rootId = ReservedFolderId::kRootFat;
            ext.entryCode = kEntryExt;
            ext.rootHoldsVolume = true;
            ext.resetStep = 3;
            ext.rootParentIds = {2};
            ext.previewsWhileScanning = true;
            ext.typeFolderBlock = 4;
            // The inode's seconds since 1970 in the low half.
            ext.listTime = &listWithForeign<&listExtSeconds>;
            ext.listsNoDate = true;
            ext.rootChildParent = 2;
            // The superblock at byte 1024: its magic and a block size the
            // format knows (1 KiB to 64 KiB).
            ext.probe = [](const std::uint8_t* s) {
                const std::uint8_t* sb = s + 1024;
                return ext::HasSuperblockMagic(sb) && bytes::le32(sb + 24) <= 6 && bytes::le32(sb + 0) != 0 &&
                       bytes::le32(sb + 40) != 0;
            };
            ext.make = &makeEngine<LinuxFileSys>;
            keepInSlot<kFamilyExt>(ext);
            ext.quickOrder = QuickScanOrder::StopAttachScan;
            ext.readsForeignNtfsRecords = true;
            ext.skippedFileCounts = true;
            ext.captureState = &CaptureExtState;
            ext.restoreState = &RestoreExtState;
            // Another stick of the same make is not taken for the saved one.
            ext.savedSourceMatch = SavedSourceMatch::RemovableAlsoBySize;
            ext.lostVolumeListedAlone = true;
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
            hfs.kind = family == kFamilyHfsPlus ? Kind::HfsPlus : Kind::Hfs;
            hfs.scannerCode = kScannerHfs;
            hfs.family = family;
            // The MBR partition type of HFS volumes; classic HFS volumes are
            // known by their family only.
            if (family == kFamilyHfsPlus)
                hfs.fsCodes = {0xAF};
            hfs.rootId = ReservedFolderId::kRootHfs;
            hfs.entryCode = kEntryHfs;
            // A classic HFS volume's root children are its own by their code.
            hfs.rootHoldsVolume = family == kFamilyHfsPlus;
            if (family == kFamilyHfsPlus)
                hfs.resetStep = 4;
            hfs.rootParentIds = {0, 1, 5};
            // The engine's own "Lost Folders" once it exists.
            hfs.lostFolderIds = {ReservedFolderId::kHfsPlusLostFolders, ReservedFolderId::kHfsFolders};
            hfs.previewsWhileScanning = true;
            // The catalog's seconds since 1904 in the low half, as stored.
            hfs.listTime = &listWithForeign<&listHfsSeconds>;
            hfs.probe = family == kFamilyHfsPlus ? &probeHfsPlus : &probeHfs;
            hfs.make = &makeEngine<MacFileSys>;
            // Both families keep the one engine in the HFS+ slot.
            keepInSlot<kFamilyHfsPlus>(hfs);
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
            optical.kind = Kind::Optical;
            optical.scannerCode = kScannerOptical;
            optical.family = kFamilyOptical;
            optical.rootId = ReservedFolderId::kRootFat;
            optical.entryCode = kEntryOptical;
            // HFS entries of a disc keep the HFS date (local time), the
            // others the decimal time and date of the modifyTime rule below.
            optical.listTime = [](std::uint64_t t, std::uint64_t, std::uint8_t entryKind, SystemTime& shown) {
                if (entryKind == kEntryHfs)
                    HfsTimeToLocalSystemTime(shown, lowHalf(t));
                else
                    DecimalDateTimeToSystemTime(shown, lowHalf(t), highHalf(t));
                return true;
            };
            optical.listsModifyTimeOnly = true;
            optical.make = &makeEngine<CDFilesys>;
            keepInSlot<kFamilyOptical>(optical);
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

const EngineRow* rowOf(Kind kind)
{
    if (kind == Kind::Unnamed)
        return nullptr;
    for (const EngineRow& r : builtInRows())
        if (r.kind == kind)
            return rowForFamily(r.family);
    return nullptr;
}

std::uint8_t familyOf(Kind kind)
{
    if (kind != Kind::Unnamed)
        for (const EngineRow& r : builtInRows())
            if (r.kind == kind)
                return r.family;
    return kFamilyUndecided;
}

bool familyDecided(std::uint8_t family)
{
    return family != kFamilyUndecided;
}

bool unrecognisedFs(std::uint8_t fsCode)
{
    return fsCode == kFsRaw;
}

const EngineRow* rowForUnrecognised()
{
    for (const EngineRow* r : engineRows())
        if (r->scansUnrecognised)
            return rowForFamily(r->family);
    return nullptr;
}

const EngineRow* rowForFsCode(std::uint8_t fsCode)
{
    for (const EngineRow* r : engineRows())
        if (std::find(r->fsCodes.begin(), r->fsCodes.end(), fsCode) != r->fsCodes.end())
            return rowForFamily(r->family);
    return nullptr;
}

const EngineRow* rowForVolume(std::uint8_t fsCode, std::uint8_t family)
{
    if (unrecognisedFs(fsCode))
        return rowForUnrecognised();
    // A disk volume never goes to the CD/DVD scanner, which reads the
    // optical source.
    if (family == kFamilyOptical)
        return nullptr;
    if (familyDecided(family))
        return rowForFamily(family);
    // A volume record that names only its file-system code.
    return rowForFsCode(fsCode);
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

namespace {

// The first row, built-in ones first, that `match` accepts.
template <typename Match> const EngineRow* firstRow(Match match)
{
    for (const EngineRow& r : builtInRows())
        if (match(r))
            return &r;
    for (const EngineRow* r : registeredRows())
        if (match(*r))
            return r;
    return nullptr;
}

} // namespace

const EngineRow* rowForScanner(int scannerCode)
{
    return firstRow([scannerCode](const EngineRow& r) { return r.scannerCode == scannerCode; });
}

const EngineRow* rowForEntryCode(std::uint8_t entryCode)
{
    return firstRow([entryCode](const EngineRow& r) { return r.entryCode == entryCode; });
}

namespace {

// What the found-entry store reads of a row to file its entries.
found::EntryFiling filingOf(const EngineRow& row)
{
    found::EntryFiling f;
    f.scannerCode = row.scannerCode;
    f.entryCode = row.entryCode;
    f.rootId = row.rootId;
    f.readsOpticalSource = row.readsOpticalSource;
    f.rootParentIds = row.rootParentIds;
    f.placeholderForFirstParent = row.placeholderForFirstParent;
    f.lostFolderIds = row.lostFolderIds;
    f.previewsWhileScanning = row.previewsWhileScanning;
    f.typeFolderBlock = row.typeFolderBlock;
    return f;
}

std::optional<found::EntryFiling> filingOf(const EngineRow* row)
{
    return row ? std::optional(filingOf(*row)) : std::nullopt;
}

constexpr found::EntryFilingRules kFilingRules{
    [](int scannerCode) { return filingOf(rowForScanner(scannerCode)); },
    [](std::uint8_t entryCode) { return filingOf(rowForEntryCode(entryCode)); },
    [] { return filingOf(rowForOpticalSource()); },
    [] {
        std::vector<found::EntryFiling> all;
        for (const EngineRow* row : engineRows())
            all.push_back(filingOf(*row));
        return all;
    },
};

} // namespace

// The store files entries by this table from the moment the library is
// loaded. Every program that links the table names this symbol in its link
// (engines/registry/CMakeLists.txt), so that a static link keeps this file
// even where the program calls nothing of the table itself.
extern "C" const bool qdr_engine_filing_installed;
extern "C" const bool qdr_engine_filing_installed = (found::installEntryFilingRules(&kFilingRules), true);

bool rootHoldsShownVolume(std::uint8_t family, std::uint32_t parentId)
{
    const EngineRow* row = rowForFamily(family);
    return row && row->rootHoldsVolume && row->rootId == parentId;
}

std::vector<std::uint8_t> resetStepFamilies()
{
    std::vector<const EngineRow*> stepped;
    for (const EngineRow* r : engineRows())
        if (r->resetStep > 0)
            stepped.push_back(r);
    std::stable_sort(stepped.begin(), stepped.end(),
                     [](const EngineRow* a, const EngineRow* b) { return a->resetStep < b->resetStep; });
    std::vector<std::uint8_t> families;
    for (const EngineRow* r : stepped)
        if (std::find(families.begin(), families.end(), r->family) == families.end())
            families.push_back(r->family);
    return families;
}

ScanEngine* engineFor(std::uint8_t family)
{
    const EngineRow* row = rowForFamily(family);
    return row && row->engine ? row->engine() : nullptr;
}

std::vector<ScanEngine*> processEngines()
{
    std::vector<ScanEngine*> found;
    for (const EngineRow* r : engineRows()) {
        ScanEngine* e = r->engine ? r->engine() : nullptr;
        if (e && std::find(found.begin(), found.end(), e) == found.end())
            found.push_back(e);
    }
    return found;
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
