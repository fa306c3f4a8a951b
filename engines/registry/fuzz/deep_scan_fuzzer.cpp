// libFuzzer target: a whole deep scan of an NTFS, FAT, exFAT or ext volume,
// driven as the scan worker drives it (Reset, Init, AttachSource, carving
// enabled, DeepScan) with the engine the engine table gives, into the
// found-entry store the results window reads; then the first files found
// are read back through the engine, a bounded amount each, as preview and
// saving read them. Every phase runs: the searches for the volume's own
// structures, the cluster, record and block searches with carving, and the
// passes that list what they found.
//
// The input's first byte chooses:
//   bits 0-1  the family: 0 NTFS, 1 FAT, 2 exFAT, 3 ext;
//   bits 2-3  the volume's file-system code among those of the family's row
//             (and the raw code where the row takes unrecognised volumes);
//   bit 4     the home page's categories: photos and documents instead of
//             all types;
//   bit 5     where the volume is read: through its own device (volume slot
//             0, which the FAT engine takes for a floppy drive's) instead
//             of as a partition at the start of disk 0 (drive 0x80).
// The rest is a sparse volume (see SparseSource) of at most kMaxSectors
// sectors: room for a FAT32 volume of 65525 clusters of one sector (the
// fewest mtools and Windows take for FAT32), and still few enough that a
// deep scan, which reads every sector, ends within a few seconds in the
// sanitized debug build.
//
// Carving uses a few types of the shipped catalogue (QDR_SIGNATURE_FILE,
// the build's FileSignatures.cfg) and one signature of the user's own,
// which the engines size by their growth path.
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "core/signature_file.h"
#include "engines/common/fuzz/memory_volume.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device.h"
#include "found/file_type_groups.h"
#include "found/found_entry_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kMaxSectors = 40u * 2048;   // 40 MiB
// Files read back after the scan, and the bytes read of each.
constexpr std::size_t kFilesReadBack = 16;
constexpr std::uint64_t kBytesReadBack = 1u << 18;

// TypeIds of the catalogue kept for carving: JPEG, BMP, GIF, PNG, WAV, MP3,
// Office, ZIP and HTML. PDF is left to the carving target: its routine
// searches up to a MiB byte by byte for every header it meets, which in
// this build costs a second or more each.
constexpr std::array<std::uint8_t, 14> kCarvedTypes = {14, 17, 18, 19, 29, 43, 44, 45, 46, 71, 72, 92, 103, 104};

// A signature as the settings dialog adds one: not built in, its TypeId
// after the catalogue's.
SignatureRecord userSignature()
{
    SignatureRecord r;
    static constexpr std::uint8_t header[] = {'Q', 'D', 'R', 'U', 'S', 'E', 'R'};
    r.typeName = "Seed document";
    r.typeNameLength = static_cast<std::uint32_t>(r.typeName.size());
    r.extension = "QDRU";
    r.extensionLength = static_cast<std::uint32_t>(r.extension.size());
    r.headerLength = sizeof header;
    std::copy(std::begin(header), std::end(header), r.headerBytes.begin());
    r.selected = 1;
    r.typeId = 236;
    r.maxSizeKb = 64;
    r.builtIn = 0;
    r.group = 2;
    r.isMainEntry = 1;
    return r;
}

// Serves the input's volume as physical disk 0 and as volume slot 0.
class VolumeProvider final : public platform::BlockDeviceProvider {
public:
    explicit VolumeProvider(platform::BlockSourcePtr source) : m_source(std::move(source)) {}
    platform::BlockSourcePtr openPhysicalDisk(int number, platform::ReadError*) override
    {
        return number == 0 ? m_source : nullptr;
    }
    platform::BlockSourcePtr openVolumeSlot(int slot, platform::ReadError*) override
    {
        return slot == 0 ? m_source : nullptr;
    }
    platform::BlockSourcePtr openPath(const QString&, platform::ReadError*) override { return nullptr; }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return {}; }
    std::vector<platform::VolumeInfo> volumes() override { return {}; }
    void bindVolumeSlot(int, const QString&) override {}
    QString volumeSlotPath(int) const override { return {}; }
    void invalidate() override {}

private:
    platform::BlockSourcePtr m_source;
};

fuzzvolume::SparseSource& volumeSource()
{
    static const std::shared_ptr<fuzzvolume::SparseSource> source = [] {
        auto made = std::make_shared<fuzzvolume::SparseSource>();
        platform::installBlockDeviceProvider(std::make_unique<VolumeProvider>(made));
        return made;
    }();
    return *source;
}

// Makes the volume the current drive, as the drive list records a volume.
void presentVolume(std::uint64_t sectors, std::uint8_t fsCode, std::uint8_t family, bool ownDevice)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.diskId = ownDevice ? 0 : 0x80;
    volume.startSector = 0;
    volume.sectorCount = sectors;
    volume.endSector = sectors - 1;
    volume.fsCode = fsCode;
    volume.fsFamily = family;
    volume.driveTypeText = QStringLiteral("FIXED");
    node.volume = volume;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
}

bool setUpOnce()
{
    volumeSource();
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    std::vector<SignatureRecord> kept;
    for (const SignatureRecord& r : lists.active)
        if (std::find(kCarvedTypes.begin(), kCarvedTypes.end(), r.typeId) != kCarvedTypes.end() && r.isMatchable())
            kept.push_back(r);
    if (kept.empty()) {
        std::fprintf(stderr, "deep scan fuzzer: no carving signatures in %s\n", QDR_SIGNATURE_FILE);
        std::abort();
    }
    kept.push_back(userSignature());
    GlobalApp& app = GlobalAppInstance();
    app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(std::move(kept));
    FoundEntryStore::of(app);
    return true;
}

const engines::EngineRow* rowOf(std::uint8_t choice)
{
    static constexpr std::array<std::uint8_t, 4> families = {kFamilyNtfs, kFamilyFat, kFamilyExFat, kFamilyExt};
    return engines::rowForFamily(families[choice & 3]);
}

std::uint8_t fsCodeOf(const engines::EngineRow& row, std::uint8_t choice)
{
    std::vector<std::uint8_t> codes = row.fsCodes;
    if (row.scansUnrecognised || codes.empty())
        codes.push_back(kFsRaw);
    return codes[((choice >> 2) & 3) % codes.size()];
}

void chooseCategories(ScanState& scan, bool photosAndDocuments)
{
    scan.RecoverAllTypes = photosAndDocuments ? 0 : 1;
    scan.RecoverPhotos = photosAndDocuments ? 1 : 0;
    scan.RecoverDocuments = photosAndDocuments ? 1 : 0;
    scan.RecoverFolders = 0;
    scan.RecoverEmails = 0;
    scan.RecoverVideos = 0;
    scan.RecoverAudio = 0;
}

// Hands every entry on to the store, traps on a name longer than any
// engine makes (as the volume targets' sink does) and keeps the first files
// to be read back.
class ForwardingSink final : public FoundEntrySink {
public:
    explicit ForwardingSink(FoundEntryStore& store) : m_store(store) {}
    std::vector<FoundEntryRecord> files;

    void CreateResultRoot(int code) override { m_store.CreateResultRoot(code); }
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int code) override
    {
        check(name);
        if (!record.isFolder() && files.size() < kFilesReadBack)
            files.push_back(record);
        m_store.AddFoundEntry(record, name, code);
    }
    bool AddFolderEntry(FoundEntryRecord& record, const QString& name) override
    {
        check(name);
        return m_store.AddFolderEntry(record, name);
    }
    void ReplaceFoundDirName(const FoundEntryRecord& record, const QString& name) override
    {
        check(name);
        m_store.ReplaceFoundDirName(record, name);
    }
    void FlushPending() override { m_store.FlushPending(); }

private:
    static void check(const QString& name)
    {
        if (name.size() > 512)
            __builtin_trap();
    }
    FoundEntryStore& m_store;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = setUpOnce();
    (void)ready;
    if (size < 1 + 4)
        return 0;
    const std::uint8_t choice = data[0];
    const engines::EngineRow* row = rowOf(choice);
    if (!row || !row->make)
        return 0;
    fuzzvolume::SparseSource& volume = volumeSource();
    volume.view(data + 1, size - 1, kMaxSectors);
    if (volume.sectorCount() < 16)
        return 0;
    presentVolume(volume.sectorCount(), fsCodeOf(*row, choice), row->family, (choice & 0x20) != 0);

    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    chooseCategories(scan, (choice & 0x10) != 0);
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(scan), recoveryCategoryLists());
    scan.StopRequested = 0;
    scan.QuickScanFlag = 0;
    scan.DeepScanFlag = 1;
    scan.ScanInProgress = 1;

    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    store->resetScanState();
    ForwardingSink sink(*store);
    {
        std::unique_ptr<ScanEngine> engine = row->make();
        engine->setSink(&sink);
        engine->setSwitchNoticeDelay(0);
        engine->Reset();
        engine->Init();
        engine->AttachSource(false);
        scan.SignatureSearchEnabled = 1;
        engine->DeepScan();
        store->flushPending();

        for (FoundEntryRecord& file : sink.files) {
            std::uint64_t seen = 0;
            engine->StreamFoundFile(file, [&](const std::uint8_t*, std::size_t n) {
                seen += n;
                return seen < kBytesReadBack;
            });
        }
        engine->Reset();
    }
    scan.ScanInProgress = 0;
    scan.StopRequested = 0;
    scan.SignatureSearchEnabled = 0;
    scan.DeepScanFlag = 0;
    store->release();
    (void)store->takeTreeBatches();
    app.drives.setCurrentDrive(nullptr, nullptr);
    return 0;
}
