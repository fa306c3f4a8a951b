// An HFS engine's state saved after real scans of the HFS engine's fixture
// volumes (an HFS+ volume made by xorriso -hfsplus, a classic volume whose
// large file continues in the extents-overflow tree), read back into a
// fresh engine: the same values and lists, and every saved file reads back
// with the original bytes. Deep scans too: an HFS+ volume whose catalog lost
// its header and root nodes (leaves and carved pictures) and classic volumes
// made over FAT and NTFS volumes (FAT folders, NTFS records, a carved
// picture).
#include "engines/hfs/mac_file_sys.h"
#include "engines/hfs/tests/deep_images.h"
#include "engines/hfs/tests/foreign_remains.h"
#include "engines/hfs/tests/hfs_test_support.h"
#include "core/signature_file.h"
#include "platform/block_device_providers.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include <QFile>
#include <map>

#include <gtest/gtest.h>

using namespace scaninfo;
using namespace statetest;

namespace {

// Flattens the sink into the single list SaveAndRead takes, folders first and then files, each as
// a record with its name.
std::vector<Found> FoundOf(const hfstest::RecordingSink& sink)
{
    std::vector<Found> out;
    for (const auto& [r, name] : sink.folders)
        out.push_back({r, name});
    for (const auto& [r, name] : sink.files)
        out.push_back({r, name});
    return out;
}

// Compares field by field with EXPECT, so one run reports each field that differs instead of
// stopping at the first. The FAT and NTFS geometry numbers are not covered here; DeepRoundTrip
// compares those itself.
void ExpectSameHfsState(MacFileSys& a, MacFileSys& b)
{
    EXPECT_EQ(a.VolumeCode, b.VolumeCode);
    EXPECT_EQ(a.DriveNumber, b.DriveNumber);
    EXPECT_EQ(a.ImageSource, b.ImageSource);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.VolumeStartSector, b.VolumeStartSector);
    EXPECT_EQ(a.VolumeSectorCount, b.VolumeSectorCount);
    EXPECT_EQ(a.BlockSize, b.BlockSize);
    EXPECT_EQ(a.SectorsPerBlock, b.SectorsPerBlock);
    EXPECT_EQ(a.ExtentsRootSector, b.ExtentsRootSector);
    EXPECT_EQ(a.ExtentsExtentCount, b.ExtentsExtentCount);
    EXPECT_EQ(a.ExtentsRootNode, b.ExtentsRootNode);
    EXPECT_EQ(a.ExtentsFirstLeaf, b.ExtentsFirstLeaf);
    EXPECT_EQ(a.ExtentsLastLeaf, b.ExtentsLastLeaf);
    EXPECT_EQ(a.ExtentsTotalNodes, b.ExtentsTotalNodes);
    EXPECT_EQ(a.ExtentsHeaderSector, b.ExtentsHeaderSector);
    EXPECT_EQ(a.CatalogRootNode, b.CatalogRootNode);
    EXPECT_EQ(a.CatalogTotalNodes, b.CatalogTotalNodes);
    EXPECT_EQ(a.CatalogHeaderSector, b.CatalogHeaderSector);
    EXPECT_EQ(a.ExtentsNodeSize, b.ExtentsNodeSize);
    EXPECT_EQ(a.CatalogNodeSize, b.CatalogNodeSize);
    EXPECT_EQ(a.VolumeHeader, b.VolumeHeader);
    EXPECT_EQ(a.MasterDirectoryBlock, b.MasterDirectoryBlock);
    EXPECT_EQ(a.ExtentsExtents, b.ExtentsExtents);
    EXPECT_EQ(a.CatalogExtents, b.CatalogExtents);
    EXPECT_EQ(a.ExtentsNodeSectors, b.ExtentsNodeSectors);
    // For these three lists only the lengths are compared, so a change in their contents passes
    // here.
    EXPECT_EQ(a.NodeRunList.size(), b.NodeRunList.size());
    EXPECT_EQ(a.CatalogSectorRuns.size(), b.CatalogSectorRuns.size());
    EXPECT_EQ(a.ExtentsNodeList.size(), b.ExtentsNodeList.size());
    // Compared inside EXPECT_TRUE, so a failure says only that the tables differ and prints
    // neither of them.
    EXPECT_TRUE(a.NtfsRecordTable == b.NtfsRecordTable);
}

// The tests change process-wide state: the view mode, the signature list, the signature search
// switch and the block device provider. TearDown sets the view mode to 0 and leaves the list and
// the provider to TearDownDeep.
class HfsEngineState : public ::testing::Test {
protected:
    void SetUp() override { GlobalAppInstance().ui.ResultViewMode = 1; }
    void TearDown() override
    {
        // Also runs after quick-scan tests, where nothing was saved to put back, and after tests
        // that already called it themselves.
        TearDownDeep();
        GlobalAppInstance().ui.ResultViewMode = 0;
    }

    // Quick-scans `image`, saves, reads back and restores into a fresh engine.
    std::optional<ScanInfoFile> RoundTrip(const QString& image, std::uint8_t family, MacFileSys& engine,
                                          MacFileSys& restored)
    {
        auto file = ScanSaveRestore(image, family, engine, restored, false);
        // The volume is dropped before the test reads any file, so ReadBack on the restored engine
        // runs without the scan's CurrentVolume.
        m_volume.reset();
        return file;
    }

    // Deep-scans `image` with the shipped signatures (the carving routines
    // read it as disk 0), saves, reads back and restores into `restored`;
    // the volume stays current until the test ends.
    std::optional<ScanInfoFile> DeepRoundTrip(const QString& image, std::uint8_t family, MacFileSys& engine,
                                              MacFileSys& restored)
    {
        GlobalApp& app = GlobalAppInstance();
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        // Installing hands back the provider that was active, and it is kept here for
        // TearDownDeep. A second deep round trip without TearDownDeep in between would overwrite
        // it with the first image's provider.
        m_previousProvider = platform::installBlockDeviceProvider(std::move(provider));
        m_previousSignatures = app.store.ActiveSignatureList.load();
        app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(
            LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
        // The switch is on only around the scan, save and restore, and goes back to 0 before this
        // method returns, so TearDownDeep need not handle it.
        app.scan.SignatureSearchEnabled = 1;
        auto file = ScanSaveRestore(image, family, engine, restored, true);
        app.scan.SignatureSearchEnabled = 0;
        // Compared only after deep scans, which is where the tests expect FAT folders and NTFS
        // records to be found.
        EXPECT_EQ(engine.NtfsRecordCount, restored.NtfsRecordCount);
        EXPECT_EQ(engine.NtfsSectorsPerCluster, restored.NtfsSectorsPerCluster);
        EXPECT_EQ(engine.FatSectorsPerCluster, restored.FatSectorsPerCluster);
        return file;
    }

    // The common path of both round trips: scan, save, read the file back, restore, compare. An
    // empty result means saving or reading failed; `restored` is then untouched, which is why each
    // test asserts on the file before using it.
    std::optional<ScanInfoFile> ScanSaveRestore(const QString& image, std::uint8_t family, MacFileSys& engine,
                                                MacFileSys& restored, bool deep)
    {
        // The flag is global, so it is cleared to keep an earlier stop request from carrying over
        // into this scan.
        GlobalAppInstance().scan.StopRequested = 0;
        // The scan kind is saved with the scan.
        hfstest::ScanKind kind(deep);
        // The assignment builds the new volume before it destroys an old one, so m_volume should
        // be empty by now. RoundTrip and TearDownDeep see to that by resetting it.
        m_volume = std::make_unique<hfstest::CurrentVolume>(engine, image, family);
        hfstest::RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        if (deep)
            engine.DeepScan();
        else
            engine.QuickScan();
        // The sink is a local of this method while the engine belongs to the caller, so the
        // pointer is taken back before it can dangle.
        engine.setSink(nullptr);
        // With no files found, the later comparisons of file data would have nothing to compare.
        EXPECT_FALSE(sink.files.empty());
        auto file = SaveAndRead(engine, FoundOf(sink));
        if (!file)
            return file;
        // Read from the saved header, not from the engine: 2 stands for a deep scan and 1 for a
        // quick one.
        EXPECT_EQ(HfsHeaderParams::load(file->header.Family).ScanKind, deep ? 2 : 1);
        QString hint;
        EXPECT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
        ExpectSameHfsState(engine, restored);
        return file;
    }
    void TearDownDeep()
    {
        // The volume goes first, while the provider it was opened under is still installed.
        m_volume.reset();
        if (m_previousSignatures)
            GlobalAppInstance().store.ActiveSignatureList = m_previousSignatures;
        m_previousSignatures = nullptr;
        if (m_previousProvider)
            platform::installBlockDeviceProvider(std::move(m_previousProvider));
    }

    // The saved entries of files found under "Raw Data", by first sector.
    static std::map<std::uint64_t, const SavedEntry*> Carved(const ScanInfoFile& file)
    {
        // The pointers lead into file.entries, so the map must not outlive the file. Of two
        // entries with the same start location only the later one stays, so size() counts distinct
        // locations.
        std::map<std::uint64_t, const SavedEntry*> out;
        for (const SavedEntry& e : file.entries)
            if (!e.record.isFolder() && (e.record.flags & kEntryCarved) && e.record.fsCode != kEntryFat)
                out[e.record.startLocation] = &e;
        return out;
    }

    std::unique_ptr<hfstest::CurrentVolume> m_volume;
    std::unique_ptr<platform::BlockDeviceProvider> m_previousProvider;
    SignatureSnapshot::Ptr m_previousSignatures;
};

} // namespace

TEST_F(HfsEngineState, HfsPlusQuickScanRoundTripsIntoAFreshEngine)
{
    HFS_FIXTURES_OR_SKIP(f);
    MacFileSys engine, restored;
    const auto file = RoundTrip(f->path("hfsplus.img"), kFamilyHfsPlus, engine, restored);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyHfsPlus);
    EXPECT_EQ(file->tables.hfsLists[0].size(), engine.ExtentsExtents.size());
    // The five are readme.txt and part1.bin to part4.bin, each checked by content below.
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 5);
    const SavedEntry* readme = Named(*file, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(ReadBack(restored, readme->record), QByteArrayLiteral("hybrid volume\n"));
    // Part i holds 3000 * i times the digit i, so part3.bin is 9000 bytes of '3'. Different
    // lengths and bytes make a mix-up between parts show.
    for (int i = 1; i <= 4; ++i) {
        const SavedEntry* part = Named(*file, QStringLiteral("part%1.bin").arg(i));
        ASSERT_NE(part, nullptr) << i;
        EXPECT_EQ(ReadBack(restored, part->record), QByteArray(3000 * i, static_cast<char>('0' + i))) << i;
    }
}

TEST_F(HfsEngineState, AClassicFileInTheOverflowTreeReadsBackAfterARestore)
{
    HFS_FIXTURES_OR_SKIP(f);
    MacFileSys engine, restored;
    const auto file = RoundTrip(f->path("fragmented.img"), kFamilyHfs, engine, restored);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyHfs);
    ExpectSameFileData(engine, restored, *file);
    const SavedEntry* large = Named(*file, QStringLiteral("large.bin"));
    ASSERT_NE(large, nullptr);
    // The expected length comes from a text file beside the image. Text that is no number would
    // give 0, and so an empty expected content.
    const std::uint64_t size = testutil::readFile(f->path("fragmented.size")).trimmed().toULongLong();
    // Starts as false, so the check below passes only if ReadBack reports the whole file as read.
    bool complete = false;
    EXPECT_EQ(ReadBack(restored, large->record, &complete), QByteArray(static_cast<qsizetype>(size), 'L'));
    EXPECT_TRUE(complete);
}

TEST_F(HfsEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("moved.img");
    // Works on a copy, because the test renames the image and hfsplus.img must stay in place under
    // its own name.
    ASSERT_TRUE(hfstest::copyFile(f->path("hfsplus.img"), image));
    MacFileSys engine, restored;
    const auto file = RoundTrip(image, kFamilyHfsPlus, engine, restored);
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::rename(image, image + QStringLiteral(".away")));
    // A third engine is needed: `restored` was already filled while the image was still at its
    // path.
    MacFileSys again;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(again, *file, &hint));
    EXPECT_EQ(hint, image);
}

TEST_F(HfsEngineState, ADeepScanOfAVolumeWithoutCatalogRootRoundTripsWithItsCarvedPictures)
{
    DEEP_FIXTURES_OR_SKIP(f);
    MacFileSys engine, restored;
    const auto file = DeepRoundTrip(f->path("wiped.img"), kFamilyHfsPlus, engine, restored);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->tables.hfsLists[3].empty());   // the node runs the leaves were read from
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 60);
    const SavedEntry* readme = Named(*file, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(ReadBack(restored, readme->record), QByteArrayLiteral("deep scan volume\n"));
    const auto carved = Carved(*file);
    // Each pair names a text file holding a sector number and the picture expected there. The
    // carved entry is looked up by that start sector, so the test does not depend on the name the
    // scan gave it.
    for (const auto& [sectorFile, picture] : {std::pair{"grown.free", "free.jpg"}, std::pair{"grown.last", "last.jpg"}}) {
        const auto it = carved.find(f->number(sectorFile));
        ASSERT_NE(it, carved.end()) << picture;
        bool complete = false;
        EXPECT_EQ(ReadBack(restored, it->second->record, &complete), testutil::readFile(f->path(picture))) << picture;
        EXPECT_TRUE(complete) << picture;
    }
    // The volume was built from `engine`, a local that is destroyed before the fixture's TearDown
    // runs, so it is released here while the engine still exists.
    TearDownDeep();
}

TEST_F(HfsEngineState, FatFoldersNtfsRecordsAndCarvedFilesOfADeepScanReadBackAfterARestore)
{
    FOREIGN_FIXTURES_OR_SKIP(f);
    struct Case {
        const char* image;
        std::vector<const char*> files;   // named after their sources
        bool carved;                      // wiped.jpg carved in the free blocks
    };
    const std::vector<Case> cases{
        {"fat-wiped.img", {"Quarterly Report.txt", "a long name.bin", "SMALL.TXT", "photo one.jpg"}, true},
        {"ntfs-hformat.img", {"ntfs-one.bin", "ntfs-two.txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        MacFileSys engine, restored;
        const auto file = DeepRoundTrip(f->path(c.image), kFamilyHfs, engine, restored);
        ASSERT_TRUE(file);
        ExpectSameFileData(engine, restored, *file);
        for (const char* name : c.files) {
            const SavedEntry* e = Named(*file, QString::fromUtf8(name));
            ASSERT_NE(e, nullptr) << name;
            bool complete = false;
            EXPECT_EQ(ReadBack(restored, e->record, &complete), f->source(QString::fromUtf8(name))) << name;
            EXPECT_TRUE(complete) << name;
        }
        const auto carved = Carved(*file);
        if (c.carved) {
            // Must stop the test on failure, since the next line dereferences begin().
            ASSERT_EQ(carved.size(), 1u);
            EXPECT_EQ(ReadBack(restored, carved.begin()->second->record), f->source(QStringLiteral("wiped.jpg")));
            // DeepRoundTrip only shows that both engines agree, which two zeros would also
            // satisfy. The fixed number shows that a real value was found and restored.
            EXPECT_EQ(restored.FatSectorsPerCluster, 4);
        } else {
            EXPECT_TRUE(carved.empty());
            EXPECT_EQ(restored.NtfsSectorsPerCluster, 8);
            EXPECT_GT(restored.NtfsRecordCount, 10u);
        }
        // Needed in each pass: the engines end with the loop body, and the next DeepRoundTrip must
        // find the original provider and signatures to save.
        TearDownDeep();
    }
}
