// The optical-drive inventory and disc discovery over emulated drives whose
// discs are made at test time by genisoimage, xorriso, mkudffs and mkfs.fat.
#include "core/optical_drives.h"
#include "core/optical_sectors.h"
#include "platform/block_device_providers.h"
#include "platform/emulated_mmc_device.h"
#include "platform/mmc_commands.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

// Each test gets its own scratch directory with a small file tree, from which the tools build
// images. inventory() swaps the process-wide optical drive source for one emulated drive and keeps
// the resulting CCDInfo in info; TearDown puts the Linux source back. A node or session reference
// taken from inventory() stays valid only until the next inventory() call, which replaces info.
class OpticalDiscs : public ::testing::Test {
protected:
    // The ASSERTs stop the test body from running when the tree cannot be made, since googletest
    // skips the body after a fatal failure in SetUp.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        content = dir.filePath(QStringLiteral("content"));
        ASSERT_TRUE(QDir().mkpath(content + QStringLiteral("/docs")));
        ASSERT_TRUE(testutil::writeFile(content + QStringLiteral("/readme.txt"), "hello optical\n"));
        // 5,000 bytes need three 2,048-byte sectors, so the tree holds a file that spans sectors
        // as well as one that fits in a single sector.
        ASSERT_TRUE(testutil::writeFile(content + QStringLiteral("/docs/long file name.txt"), QByteArray(5000, 'x')));
    }

    // Builds an ISO of the content tree with Rock Ridge (-R) and Joliet (-J) names. The Joliet
    // tree is why discs made here are expected to read "ISO 9660+Joliet". Failures use EXPECT
    // because a googletest ASSERT cannot be used in a function that returns a value; the tool's
    // output is added to the message.
    QString genisoimage(const QString& name, const QString& label)
    {
        const QString out = dir.filePath(name);
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("genisoimage"),
                                {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-J"),
                                 QStringLiteral("-V"), label, QStringLiteral("-o"), out, content},
                                &log),
                  0)
            << log.constData();
        return out;
    }

    // Builds an image of the same tree through xorriso's mkisofs emulation, which "-as mkisofs"
    // must select before any of the other options. No Joliet option is added, so a plain image
    // from here is expected to read "ISO 9660" alone.
    QString xorriso(const QString& name, const QStringList& extra)
    {
        const QString out = dir.filePath(name);
        QByteArray log;
        QStringList args{QStringLiteral("-as"), QStringLiteral("mkisofs")};
        args << extra << QStringLiteral("-o") << out << content;
        EXPECT_EQ(testutil::run(QStringLiteral("xorriso"), args, &log), 0) << log.constData();
        return out;
    }

    // Rounds up, so a partly filled last sector still counts: 5,000 bytes give (5000 + 2047) /
    // 2048 = 3 sectors, and 4,096 bytes give exactly 2.
    static std::uint32_t sectorsOf(const QString& path)
    {
        return std::uint32_t((QFileInfo(path).size() + 2047) / 2048);
    }

    // Runs the inventory over one emulated drive and returns its node.
    const OpticalDriveNode& inventory(const EmulatedDisc& disc)
    {
        opticalDriveSource().list = [] {
            OpticalDriveSource::Drive d;
            d.devicePath = QStringLiteral("/dev/sr0");
            return std::vector<OpticalDriveSource::Drive>{d};
        };
        // The disc is captured by value because the source outlives this call: OpenCurrentDrive()
        // may open the drive again after the caller's reference has gone. Every open makes a new
        // device, so no state carries over from the enumeration to a later reader.
        opticalDriveSource().open = [disc](const QString& path) -> std::unique_ptr<MmcDevice> {
            return std::make_unique<EmulatedMmcDevice>(disc, path);
        };
        info = std::make_unique<CCDInfo>();
        info->EnumerateOpticalDrives();
        EXPECT_EQ(info->drives.size(), 1u);
        return *info->drives.front();
    }

    // Runs after failed assertions too, so an emulated drive does not leak into the next test in
    // the process.
    void TearDown() override { opticalDriveSource() = linuxOpticalDriveSource(); }

    QTemporaryDir dir;
    QString content;
    // Owns the nodes that inventory() hands out. Tests also use it directly for the drive-wide
    // results, such as MediumCount, DataOffset and SizeRepaired.
    std::unique_ptr<CCDInfo> info;
};

// One row of expected results. sectorMode, fileSystem and volume are compared with the first
// session only; the other fields belong to the drive node. In these tests readMethod is 1 for CD
// media and 2 for DVD media.
struct Expected {
    const char* media;
    std::uint8_t readMethod;
    std::uint8_t sessions;
    std::uint8_t tracks;
    std::uint8_t sectorMode;
    const char* fileSystem;
    const char* volume;
    std::uint32_t elTorito;
    const char* trackMode;
};

// Compares one node with its row. The trace puts the row's name on every failure. The ASSERT
// guards the front() call below it, and since it returns from this function only, the caller's
// loop goes on to the next disc.
void expectNode(const OpticalDriveNode& n, const Expected& e, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(n.MediaText, QLatin1String(e.media));
    EXPECT_EQ(n.ReadMethod, e.readMethod);
    EXPECT_EQ(n.SessionCount, e.sessions);
    EXPECT_EQ(n.TrackCount, e.tracks);
    ASSERT_FALSE(n.SessionList.empty());
    const OpticalSessionRecord& s = n.SessionList.front();
    EXPECT_EQ(s.SectorMode, e.sectorMode);
    EXPECT_EQ(s.FileSystemText, QLatin1String(e.fileSystem));
    EXPECT_EQ(s.VolumeName, QLatin1String(e.volume));
    EXPECT_EQ(n.ElToritoBoot, e.elTorito);
    EXPECT_EQ(n.TrackModeText, QLatin1String(e.trackMode));
    EXPECT_EQ(n.MediumPresent, 1u);
    EXPECT_EQ(n.TocUnreadable, 0u);
}

} // namespace

TEST_F(OpticalDiscs, InventoryTable)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("mkudffs");
    QDR_REQUIRE_TOOL("mkfs.fat");

    const QString iso = genisoimage(QStringLiteral("plain.iso"), QStringLiteral("PLAINVOL"));
    const std::uint32_t isoSectors = sectorsOf(iso);

    // A DVD-ROM holding the ISO.
    EmulatedDisc dvd;
    dvd.imagePath = iso;
    dvd.profile = 0x10;
    // The track runs from sector 0 for the whole image in one session. The later discs start as
    // copies of this one and change only what sets them apart.
    dvd.tracks = {emulatedTrack(1, 0, isoSectors, EmulatedFrame::Cooked, 1)};

    // A CD-R whose sectors are Mode 2 Form 1.
    EmulatedDisc cdr = dvd;
    cdr.profile = 0x09;
    cdr.tracks = {emulatedTrack(1, 0, isoSectors, EmulatedFrame::Mode2Form1, 2)};

    // An appendable DVD-R: one session still open, its track reserved far
    // beyond what was written, and the invisible track behind it.
    EmulatedDisc dvdr = dvd;
    dvdr.profile = 0x11;
    dvdr.discStatus = 1;
    dvdr.lastSessionState = 1;
    // The reserved length of 100,000 is deliberately far above the real data, with the last
    // recorded address set to isoSectors. The inventory must take the track's size from that
    // address, which the check on TrackList[0].SectorCount below confirms.
    EmulatedTrack written = emulatedTrack(1, 0, 100000, EmulatedFrame::Cooked, 1);
    written.lraValid = true;
    written.lastRecorded = isoSectors;
    EmulatedTrack invisible = emulatedTrack(1, 100000, 50000, EmulatedFrame::Cooked, 1);
    invisible.open = true;
    invisible.nwaValid = true;
    // The next writable address equals the track's own start, so nothing has been written into it
    // yet. It still counts as a track, hence 2 tracks in 1 session in the table.
    invisible.nextWritable = 100000;
    dvdr.tracks = {written, invisible};
    dvdr.mediumBytes = std::uint64_t(isoSectors) * 2048;

    // A disc whose geometry says 2,048 bytes and whose TOC cannot be read.
    EmulatedDisc tiny = dvd;
    tiny.profile = 0x11;
    tiny.discStatus = 1;
    tiny.lastSessionState = 3;
    tiny.mediumBytes = 2048;
    tiny.tocFails = true;
    tiny.tracks.front().nwaValid = true;
    // The copied track length and the next writable address both give isoSectors. That is the size
    // expected below in DiscBytes, in place of the 2,048 bytes from the geometry, with
    // SizeRepaired set to 1.
    tiny.tracks.front().nextWritable = isoSectors;

    // A DVD+RW formatted with UDF.
    const QString udf = dir.filePath(QStringLiteral("udf.img"));
    {
        QFile f(udf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // mkudffs formats an existing file, so its size is fixed first: 4 MiB is 2,048 sectors of
        // 2,048 bytes. The inner scope closes the file before the tool opens it.
        ASSERT_TRUE(f.resize(4 * 1024 * 1024));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkudffs"),
                            {QStringLiteral("--blocksize=2048"), QStringLiteral("--media-type=dvdrw"),
                             QStringLiteral("--label=UDFVOL"), udf},
                            &log),
              0)
        << log.constData();
    EmulatedDisc dvdrw;
    dvdrw.imagePath = udf;
    dvdrw.profile = 0x1A;
    dvdrw.erasable = true;
    dvdrw.tracks = {emulatedTrack(1, 0, sectorsOf(udf), EmulatedFrame::Cooked, 1)};

    // El Torito over a FAT floppy image.
    const QString boot = content + QStringLiteral("/boot.img");
    // The boot image has to lie inside the content tree, because -b names it relative to the
    // tree's root. mkfs.fat counts in KiB, so 1440 makes a 1.44 MB floppy, one of the sizes that
    // El Torito floppy emulation accepts.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-C"), boot, QStringLiteral("1440")}, &log), 0)
        << log.constData();
    const QString torito = xorriso(QStringLiteral("torito.iso"),
                                   {QStringLiteral("-V"), QStringLiteral("BOOTVOL"), QStringLiteral("-b"),
                                    QStringLiteral("boot.img")});
    EmulatedDisc eltorito = dvd;
    eltorito.imagePath = torito;
    eltorito.tracks = {emulatedTrack(1, 0, sectorsOf(torito), EmulatedFrame::Cooked, 1)};
    // The content tree is shared by all images, so the boot file is removed before the hybrid
    // below is built from it.
    QFile::remove(boot);

    // An ISO/HFS+ hybrid whose Apple_HFS is the third map entry.
    const QString hybrid = xorriso(QStringLiteral("hybrid.iso"),
                                   {QStringLiteral("-hfsplus"), QStringLiteral("-V"), QStringLiteral("HYBVOL")});
    EmulatedDisc hfs = dvd;
    hfs.imagePath = hybrid;
    hfs.tracks = {emulatedTrack(1, 0, sectorsOf(hybrid), EmulatedFrame::Cooked, 1)};

    // Rows point at the disc objects above rather than copying them, so those must stay alive
    // while the loop runs. The hybrid's row expects "HFS Disc" and not its ISO label HYBVOL: the
    // name found through the partition map wins over the ISO one.
    struct Case {
        const char* what;
        const EmulatedDisc* disc;
        Expected expected;
    } cases[] = {
        {"DVD-ROM", &dvd, {"DVD-ROM", 2, 1, 1, 1, "ISO 9660+Joliet", "PLAINVOL", 0, "DVD Mode"}},
        {"CD-R Mode 2 Form 1", &cdr, {"CD-R", 1, 1, 1, 2, "ISO 9660+Joliet", "PLAINVOL", 0, "Mode 2 Form1"}},
        {"appendable DVD-R", &dvdr, {"DVD-R", 2, 1, 2, 1, "ISO 9660+Joliet", "PLAINVOL", 0, "DVD Mode"}},
        {"2,048-byte geometry", &tiny, {"DVD-R", 2, 1, 1, 1, "ISO 9660+Joliet", "PLAINVOL", 0, "DVD Mode"}},
        {"DVD+RW with UDF", &dvdrw, {"DVD+RW", 2, 1, 1, 1, "UDF", "UDFVOL", 0, "DVD Mode"}},
        {"El Torito", &eltorito, {"DVD-ROM", 2, 1, 1, 1, "ISO 9660", "BOOTVOL", 1, "DVD Mode"}},
        {"HFS+ hybrid", &hfs, {"DVD-ROM", 2, 1, 1, 1, "HFS/ISO 9660", "HFS Disc", 0, "DVD Mode"}},
    };
    // The node reference is used up within one pass, because the next inventory() call frees the
    // CCDInfo behind it.
    for (const auto& c : cases) {
        const OpticalDriveNode& n = inventory(*c.disc);
        expectNode(n, c.expected, c.what);
    }

    // Details behind the table.
    {
        const OpticalDriveNode& n = inventory(cdr);
        // The chosen drive reopens for the readers.
        EXPECT_FALSE(info->OpenCurrentDrive());
        // OpenCurrentDrive() works on CurrentNode, which enumeration leaves unset; that is why the
        // call above gives nothing and this one succeeds.
        info->CurrentNode = info->drives.front().get();
        auto device = info->OpenCurrentDrive();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->path(), QLatin1String("/dev/sr0"));
        optical::OpticalSectorReader reader(device.get(), n.ReadMethod);
        std::vector<std::uint8_t> pvd(optical::kForm2Sector);
        ASSERT_TRUE(reader.ReadOpticalSectors(16, 1, pvd.data(), n.SessionList.front().SectorMode, n.ReadMethod));
        // An ISO 9660 descriptor starts with a type byte, and the "CD001" identifier follows at
        // byte 1. Finding it there shows that the reader delivered user data without the raw
        // sector's leading bytes.
        EXPECT_EQ(std::memcmp(pvd.data() + 1, "CD001", 5), 0);
        EXPECT_EQ(n.DiscKindText, QLatin1String("CD-ROM XA"));
        // In a raw Mode 2 Form 1 sector the user data follows 12 sync bytes, 4 header bytes and 8
        // subheader bytes: 12 + 4 + 8 = 24.
        EXPECT_EQ(info->DataOffset, 24);
        EXPECT_EQ(n.ProductName, QLatin1String("QDREMU EMULATED DRIVE"));
        EXPECT_EQ(n.VendorText, QLatin1String("QDREMU  "));
        EXPECT_EQ(n.RevisionText, QLatin1String("1.00"));
        EXPECT_EQ(n.DeviceTypeText, QLatin1String("CD-ROM"));
        EXPECT_EQ(n.DiscType, 2);
        EXPECT_EQ(n.SessionList.front().PvdSectors[0], 16u);
        EXPECT_EQ(info->MediumCount, 1);
    }
    {
        const OpticalDriveNode& n = inventory(dvdr);
        ASSERT_EQ(n.TrackList.size(), 2u);
        EXPECT_EQ(n.TrackList[0].SectorCount, isoSectors);   // from the last recorded address
        EXPECT_EQ(n.TrackList[0].State, 1);
        EXPECT_EQ(n.DiscStatus, 1);
    }
    {
        const OpticalDriveNode& n = inventory(tiny);
        EXPECT_EQ(n.DiscBytes, std::uint64_t(isoSectors) * 2048);
        EXPECT_EQ(info->SizeRepaired, 1u);
    }
    {
        const OpticalDriveNode& n = inventory(hfs);
        const OpticalSessionRecord& s = n.SessionList.front();
        EXPECT_EQ(s.HasHfs, 1u);
        EXPECT_EQ(s.HasIso, 1u);
        // The exact values depend on xorriso's layout, so only non-zero ones are required; fixed
        // positions are checked in ApplePartitionMapCases.
        EXPECT_GT(s.HfsPartitionStart, 0u);
        EXPECT_GT(s.HfsPartitionBlocks, 0u);
    }
    {
        const OpticalDriveNode& n = inventory(dvdrw);
        EXPECT_EQ(n.SessionList.front().HasUdf, 1u);
        EXPECT_EQ(n.SessionList.front().BeaSector, 16u);
        EXPECT_EQ(n.Erasable, 1u);
    }
    {
        // Descriptor sectors that cannot be read are kept for the scan: the
        // supplementary descriptor at 17 is not counted, and neither is the
        // primary one when 16 fails too.
        for (const std::set<std::uint32_t>& failing : {std::set<std::uint32_t>{17}, std::set<std::uint32_t>{16, 17}}) {
            // The image has its primary descriptor at sector 16, the Joliet one at 17 and the
            // terminator after them. With only 17 failing the primary is still counted (PvdCount
            // 1); with 16 and 17 failing both counts are 0.
            EmulatedDisc damaged = dvd;
            damaged.failedSectors = failing;
            const OpticalSessionRecord& s = inventory(damaged).SessionList.front();
            // A std::set iterates in ascending order, so this also requires the scan to record the
            // failed sectors in ascending order, each once.
            EXPECT_EQ(s.UnreadableDescriptorSectors, std::vector<std::uint32_t>(failing.begin(), failing.end()));
            EXPECT_EQ(s.SvdCount, 0u);
            EXPECT_EQ(s.PvdCount, failing.count(16) ? 0u : 1u);
            EXPECT_EQ(s.HasIso, 1u);   // the terminator was read
        }
        EXPECT_TRUE(inventory(dvd).SessionList.front().UnreadableDescriptorSectors.empty());
    }
}

// With no profile to go by, the media kind must come from reading the disc. The two discs here
// share one image and differ only in their track's frame: Mode 1 frames lead to CD-R and read
// method 1, cooked sectors to DVD-R and read method 2.
TEST_F(OpticalDiscs, ConfigurationFailureProbesTheDisc)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString iso = genisoimage(QStringLiteral("probe.iso"), QStringLiteral("PROBE"));
    EmulatedDisc cd;
    cd.imagePath = iso;
    cd.profile = 0;   // GET CONFIGURATION refused
    cd.tracks = {emulatedTrack(1, 0, sectorsOf(iso), EmulatedFrame::Mode1, 1)};
    {
        const OpticalDriveNode& n = inventory(cd);
        EXPECT_EQ(n.MediaText, QLatin1String("CD-R"));
        EXPECT_EQ(n.ReadMethod, 1);
        EXPECT_EQ(n.DeviceTypeText, QLatin1String("Unknown"));
        EXPECT_EQ(n.TrackModeText, QLatin1String("Mode 1"));
        EXPECT_EQ(n.SessionList.front().FileSystemText, QLatin1String("ISO 9660+Joliet"));
    }
    EmulatedDisc dvd = cd;
    dvd.tracks = {emulatedTrack(1, 0, sectorsOf(iso), EmulatedFrame::Cooked, 1)};
    {
        const OpticalDriveNode& n = inventory(dvd);
        EXPECT_EQ(n.MediaText, QLatin1String("DVD-R"));
        EXPECT_EQ(n.ReadMethod, 2);
    }
}

// Both drives must still be listed. One opens but has no disc, so its identity is known and its
// medium fields stay empty; the other cannot be opened, so only its path is known.
TEST_F(OpticalDiscs, NoMediumAndUnopenableDrives)
{
    EmulatedDisc empty;
    empty.noMedium = true;
    const OpticalDriveNode& n = inventory(empty);
    EXPECT_EQ(n.MediumPresent, 0u);
    EXPECT_EQ(n.TocUnreadable, 1u);
    EXPECT_EQ(info->MediumCount, 0);
    EXPECT_EQ(n.ProductName, QLatin1String("QDREMU EMULATED DRIVE"));

    // Only open is replaced; the list function set by inventory() still reports /dev/sr0. A
    // separate CCDInfo is used, so info and the reference n into it are left alone.
    opticalDriveSource().open = [](const QString&) { return std::unique_ptr<MmcDevice>(); };
    CCDInfo blank;
    blank.EnumerateOpticalDrives();
    ASSERT_EQ(blank.drives.size(), 1u);
    EXPECT_EQ(blank.drives.front()->DevicePath, QLatin1String("/dev/sr0"));
    EXPECT_TRUE(blank.drives.front()->ProductName.isEmpty());
    EXPECT_EQ(blank.DriveCount, 1);
}

TEST(OpticalRecognition, SelfNamingDescriptorsStopAfterTwoLevels)
{
    // Sector 256 is an anchor naming itself as the main descriptor sequence,
    // and sector 15 names itself as the session table.
    QTemporaryDir dir;
    // 300 sectors are enough to contain sector 256, where a UDF anchor is looked for. All bytes
    // not set below stay zero, so no other descriptor is present.
    QByteArray image(300 * 2048, '\0');
    // Writes little-endian, as UDF requires: 256 becomes the bytes 00 01 00 00.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = char(v >> (8 * i));
    };
    // Tag identifier 2 marks a UDF anchor volume descriptor. Offset 12 holds the sector the tag
    // claims to lie in, and offset 20 the start of the main descriptor sequence; both say 256, so
    // following the pointer leads back to the same sector.
    image[256 * 2048] = 2;
    put32(256 * 2048 + 12, 256);
    put32(256 * 2048 + 20, 256);
    image[15 * 2048 + 3] = 'M';
    image[15 * 2048 + 4] = 'S';
    put32(15 * 2048 + 32, 15);
    const QString path = dir.filePath(QStringLiteral("loop.img"));
    ASSERT_TRUE(testutil::writeFile(path, image));
    EmulatedDisc disc;
    disc.imagePath = path;
    disc.profile = 0x1A;
    disc.tracks = {emulatedTrack(1, 0, 300, EmulatedFrame::Cooked, 1)};
    EmulatedMmcDevice drive(disc);

    CCDInfo info;
    OpticalDriveNode* node = info.AddDrive({});
    node->ReadMethod = 2;
    // ReadAndClassifySector() is called directly here, so the node and session that
    // EnumerateOpticalDrives() would otherwise provide are set up by hand before the first call.
    info.DriveCursor = node;
    OpticalSessionRecord session;
    info.CurrentSession = &session;
    drive.clearLog();
    EXPECT_TRUE(info.ReadAndClassifySector(drive, 256));
    // The first read plus two followed levels make 3 reads. Without a depth limit the sector would
    // lead to itself forever. The log is cleared before each call so that the counts do not add
    // up.
    EXPECT_EQ(drive.countOf(mmc::kRead10), 3u);
    drive.clearLog();
    EXPECT_TRUE(info.ReadAndClassifySector(drive, 15));
    EXPECT_EQ(drive.countOf(mmc::kRead10), 3u);
    EXPECT_EQ(node->SessionTableSector, 15u);
}

TEST(OpticalRecognition, ApplePartitionMapCases)
{
    // Writes one 512-byte Apple partition map entry at byte offset at. The numbers are big-endian:
    // entry count at +4, first block at +8, block count at +12. The type name goes at +48 and is
    // ended by the buffer's zeros.
    auto entry = [](QByteArray& b, int at, const char* type, std::uint32_t start, std::uint32_t count,
                    std::uint32_t mapCount) {
        b[at] = 'P';
        b[at + 1] = 'M';
        mmc::putBe32(reinterpret_cast<std::uint8_t*>(b.data() + at + 4), mapCount);
        mmc::putBe32(reinterpret_cast<std::uint8_t*>(b.data() + at + 8), start);
        mmc::putBe32(reinterpret_cast<std::uint8_t*>(b.data() + at + 12), count);
        std::memcpy(b.data() + at + 48, type, std::strlen(type));
    };
    // result is what CheckApplePartitionMap() must return: 1 when an HFS or HFS+ volume is
    // recognised, otherwise 0. start is the expected HfsPartitionStart, which stays 0 when the
    // volume was not found through a map.
    struct Case {
        const char* what;
        QByteArray data;
        int result;
        const char* volume;
        std::uint32_t start;
    };
    std::vector<Case> cases;
    {
        QByteArray b(2048, '\0');
        entry(b, 512, "Apple_partition_map", 1, 3, 3);
        // Entries lie 512 bytes apart from offset 512, so the second is at 1024. Its start block
        // of 64 must reach HfsPartitionStart unchanged.
        entry(b, 1024, "Apple_HFS", 64, 100, 3);
        cases.push_back({"Apple_HFS as entry 2", b, 1, "HFS Disc", 64});
    }
    {
        QByteArray b(2048, '\0');
        entry(b, 512, "Apple_partition_map", 1, 3, 3);
        entry(b, 1024, "ISO9660_data", 64, 100, 3);
        // Offset 1536 is the last entry that fits in the 2,048 bytes. The ISO entry before it must
        // be passed over, so the result is 128 and not 64.
        entry(b, 1536, "Apple_HFS", 128, 40, 3);
        cases.push_back({"Apple_HFS as entry 3", b, 1, "HFS Disc", 128});
    }
    {
        QByteArray b(2048, '\0');
        // The function receives a bare pointer without a length, so it must not trust this count:
        // only the entries at 512, 1024 and 1536 lie inside the buffer. None of them is Apple_HFS,
        // so the result is 0.
        entry(b, 512, "Apple_partition_map", 1, 3, 0x7FFFFFFF);
        entry(b, 1024, "ISO9660_data", 64, 100, 3);
        cases.push_back({"map count beyond the data", b, 0, "", 0});
    }
    {
        QByteArray b(2048, '\0');
        b[510] = char(0x55);
        b[511] = char(0xAA);
        // An HFS+ volume header lies 1,024 bytes into its volume. Here the volume begins with the
        // data itself, so no partition start is recorded, and the fixed name "HFS Disc" is used.
        b[1024] = 'H';
        b[1025] = '+';
        cases.push_back({"HFS+ header at the track start", b, 1, "HFS Disc", 0});
    }
    {
        QByteArray b(2048, '\0');
        b[510] = char(0x55);
        b[511] = char(0xAA);
        b[1024] = 'B';
        b[1025] = 'D';
        // The volume name in an HFS master directory block is a length byte at offset 36 followed
        // by the characters. Length 5 with "Plain" must give exactly that name, not the fixed "HFS
        // Disc".
        b[1024 + 36] = 5;
        std::memcpy(b.data() + 1024 + 37, "Plain", 5);
        cases.push_back({"HFS master directory block", b, 1, "Plain", 0});
    }
    {
        QByteArray b(2048, '\0');
        b[510] = char(0x55);
        b[511] = char(0xAA);
        cases.push_back({"boot signature only", b, 0, "", 0});
    }
    for (const auto& c : cases) {
        // A new CCDInfo and session for each case keep a name or start block found in one case
        // from showing up in the next.
        CCDInfo info;
        OpticalSessionRecord s;
        info.CurrentSession = &s;
        EXPECT_EQ(info.CheckApplePartitionMap(reinterpret_cast<const std::uint8_t*>(c.data.constData())), c.result)
            << c.what;
        EXPECT_EQ(s.VolumeName, QLatin1String(c.volume)) << c.what;
        EXPECT_EQ(s.HfsPartitionStart, c.start) << c.what;
    }
}

TEST_F(OpticalDiscs, SessionsAudioAndMixedDiscs)
{
    QDR_REQUIRE_TOOL("genisoimage");
    // Two sessions: a second ISO written at sector 2,000 behind the first.
    const QString first = genisoimage(QStringLiteral("first.iso"), QStringLiteral("FIRST"));
    const QString second = genisoimage(QStringLiteral("second.iso"), QStringLiteral("SECOND"));
    QByteArray both = testutil::readFile(first);
    // Makes sure the resize below only pads. A first image of 2,000 sectors or more would be cut
    // off, or leave no gap before the second.
    ASSERT_LT(both.size(), 2000 * 2048);
    both.resize(2000 * 2048, '\0');
    both += testutil::readFile(second);
    const QString multi = dir.filePath(QStringLiteral("multi.img"));
    ASSERT_TRUE(testutil::writeFile(multi, both));
    EmulatedDisc two;
    two.imagePath = multi;
    two.profile = 0x09;
    // The first argument is the session number, so these are two sessions of one track each. The
    // second ISO's primary descriptor is at its own sector 16, so on the disc it is expected at
    // 2000 + 16 = 2016.
    two.tracks = {emulatedTrack(1, 0, 2000, EmulatedFrame::Mode1, 1),
                  emulatedTrack(2, 2000, sectorsOf(second), EmulatedFrame::Mode1, 1)};
    {
        const OpticalDriveNode& n = inventory(two);
        EXPECT_EQ(n.SessionCount, 2);
        EXPECT_EQ(n.TrackCount, 2);
        ASSERT_EQ(n.SessionList.size(), 2u);
        EXPECT_EQ(n.SessionList[0].VolumeName, QLatin1String("FIRST"));
        EXPECT_EQ(n.SessionList[1].VolumeName, QLatin1String("SECOND"));
        EXPECT_EQ(n.SessionList[1].StartSector, 2000u);
        EXPECT_EQ(n.SessionList[1].FirstTrackStart, 2000u);
        EXPECT_EQ(n.SessionList[1].SectorCount, sectorsOf(second) + 1);
        EXPECT_EQ(n.SessionList[1].PvdSectors[0], 2016u);
        EXPECT_EQ(n.TrackModeText, QLatin1String("Mode 1"));
        EXPECT_EQ(n.DiscKindText, QLatin1String("CD-DA/CD-ROM"));
    }

    // An erasable disc whose profile says CD-R is a CD-RW.
    EmulatedDisc rw = two;
    rw.erasable = true;
    EXPECT_EQ(inventory(rw).MediaText, QLatin1String("CD-RW"));

    // An audio CD of three tracks.
    const QString pcm = dir.filePath(QStringLiteral("audio.raw"));
    // Audio frames are 2,352 bytes, so 30 of them hold the three tracks of 10 sectors laid out
    // below.
    ASSERT_TRUE(testutil::writeFile(pcm, QByteArray(30 * 2352, '\0')));
    EmulatedDisc audio;
    audio.imagePath = pcm;
    audio.profile = 0x08;
    audio.tracks = {emulatedTrack(1, 0, 10, EmulatedFrame::Audio, 0), emulatedTrack(1, 10, 10, EmulatedFrame::Audio, 0),
                    emulatedTrack(1, 20, 10, EmulatedFrame::Audio, 0)};
    {
        const OpticalDriveNode& n = inventory(audio);
        EXPECT_EQ(n.DiscType, 1);
        ASSERT_EQ(n.SessionList.size(), 1u);
        const OpticalSessionRecord& s = n.SessionList.front();
        EXPECT_EQ(s.SectorMode, 15);
        EXPECT_EQ(s.TrackEntries.size(), 3u);
        // The end is the address just after the last track, 3 * 10 = 30, and the sector count
        // includes that address: 30 - 0 + 1 = 31. The second session above is counted in the same
        // way.
        EXPECT_EQ(s.EndSector, 30u);
        EXPECT_EQ(s.SectorCount, 31u);
        EXPECT_EQ(s.FileSystemText, QLatin1String("CDDA"));
        EXPECT_EQ(s.VolumeName, QLatin1String("Audio CD"));
        EXPECT_EQ(n.TrackModeText, QLatin1String("Audio Mode"));
        EXPECT_EQ(n.DiscKindText, QLatin1String("CD-DA/CD-ROM"));
    }

    // A mixed disc: a data track, then audio tracks in the same session.
    const QByteArray data = testutil::readFile(first);
    QByteArray mixedImage = data;
    // Pads the data to whole sectors, so that the audio bytes start exactly where the data track's
    // length says it ends.
    mixedImage.resize(qsizetype(sectorsOf(first)) * 2048, '\0');
    const qint64 audioOffset = mixedImage.size();
    mixedImage += QByteArray(20 * 2352, '\0');
    const QString mixedPath = dir.filePath(QStringLiteral("mixed.img"));
    ASSERT_TRUE(testutil::writeFile(mixedPath, mixedImage));
    EmulatedDisc mixed;
    mixed.imagePath = mixedPath;
    mixed.profile = 0x08;
    EmulatedTrack a2 = emulatedTrack(1, sectorsOf(first), 10, EmulatedFrame::Audio, 15);
    // The file mixes 2,048-byte data sectors with 2,352-byte audio frames, so a disc address no
    // longer converts to a file position with one sector size. Each audio track therefore gets its
    // own offset; the second lies 10 * 2352 = 23,520 bytes after the first.
    a2.fileOffset = std::uint64_t(audioOffset);
    EmulatedTrack a3 = emulatedTrack(1, sectorsOf(first) + 10, 10, EmulatedFrame::Audio, 15);
    a3.fileOffset = std::uint64_t(audioOffset) + 10 * 2352;
    mixed.tracks = {emulatedTrack(1, 0, sectorsOf(first), EmulatedFrame::Mode1, 1), a2, a3};
    {
        const OpticalDriveNode& n = inventory(mixed);
        EXPECT_EQ(n.DiscType, 3);
        ASSERT_EQ(n.SessionList.size(), 1u);
        const OpticalSessionRecord& s = n.SessionList.front();
        EXPECT_EQ(s.SectorMode, 1);
        // Track numbers count from 1 and the data track is number 1, so the audio runs from 2 to
        // 3.
        EXPECT_EQ(s.FirstAudioTrack, 2);
        EXPECT_EQ(s.LastAudioTrack, 3);
        EXPECT_EQ(s.FileSystemText, QLatin1String("ISO 9660+Joliet"));
        EXPECT_EQ(s.VolumeName, QLatin1String("FIRST"));
    }
}

// A disc image attached as a disk (a loop device; here an image file the
// image-backed block devices present as a disk) is offered as a disc in a
// drive of its own, read through the emulated drive; other disks are not.
TEST_F(OpticalDiscs, DiscImagesAttachedAsDisksAreDrives)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("mkudffs");
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString iso = genisoimage(QStringLiteral("attached.iso"), QStringLiteral("ATTACHED"));
    const QString udf = dir.filePath(QStringLiteral("attached.udf"));
    ASSERT_TRUE(testutil::writeFile(udf, QByteArray()));
    // mkudffs formats a file of given size: 8 MiB gives 4,096 sectors of 2,048 bytes.
    ASSERT_TRUE(QFile::resize(udf, 8ll << 20));
    ASSERT_EQ(testutil::run(QStringLiteral("mkudffs"),
                            {QStringLiteral("--media-type=dvd"), QStringLiteral("--label=UDFDISC"), udf}),
              0);
    const QString fat = dir.filePath(QStringLiteral("stick.img"));
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-C"), fat, QStringLiteral("4096")}), 0);

    // The FAT image is disk 0, ahead of the two discs, so a filter that let it through would also
    // shift the expected order. One disc is attached with the default media type and one as
    // removable, and both must be accepted.
    auto images = std::make_unique<ImageBlockDeviceProvider>();
    images->setPhysicalDisk(0, fat);
    images->setPhysicalDisk(1, iso);
    images->setPhysicalDisk(2, udf, MediaType::Removable);
    // The previous provider is kept and put back at the end, since the fixture's TearDown restores
    // only the optical drive source.
    auto previous = installBlockDeviceProvider(std::move(images));
    const OpticalDriveSource saved = opticalDriveSource();
    opticalDriveSource().list = [] { return attachedDiscImages(); };
    opticalDriveSource().open = linuxOpticalDriveSource().open;

    CCDInfo info;
    info.EnumerateOpticalDrives();
    // Three disks are attached but only two drives are expected, as the FAT disk holds no disc
    // file system.
    ASSERT_EQ(info.drives.size(), 2u);
    struct Want {
        QString path;
        const char* label;
        std::uint64_t bytes;
    };
    const Want want[] = {{iso, "ATTACHED", std::uint64_t(QFileInfo(iso).size())},
                         {udf, "UDFDISC", std::uint64_t(QFileInfo(udf).size())}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const OpticalDriveNode& d = *info.drives[i];
        EXPECT_EQ(d.DevicePath, want[i].path);
        EXPECT_EQ(d.VolumeLabel, QLatin1String(want[i].label));
        EXPECT_NE(d.MediumPresent, 0u);
        EXPECT_EQ(d.DiscBytes, want[i].bytes);
        EXPECT_FALSE(d.SessionList.empty());
    }
    // The disc is read through the emulated drive: its sectors are the image's.
    info.CurrentNode = info.drives[0].get();
    std::unique_ptr<MmcDevice> drive = info.OpenCurrentDrive();
    ASSERT_NE(drive, nullptr);
    std::vector<std::uint8_t> pvd(2048);
    ASSERT_TRUE(drive->execute(mmc::read10(16, 1), MmcDirection::FromDevice, pvd.data(), pvd.size(), 1000).ok);
    QFile f(iso);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Sector 16 starts at byte 16 * 2048 = 32,768 of the image, the same sector that the READ(10)
    // above asked the drive for.
    f.seek(16 * 2048);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pvd.data()), 2048), f.read(2048));

    info.CurrentNode = nullptr;
    opticalDriveSource() = saved;
    installBlockDeviceProvider(std::move(previous));
}

// As root: a disc image attached with losetup is listed as a drive, whose
// size and sectors come from the loop device.
TEST_F(OpticalDiscs, LoopDeviceOfADiscImageReadsThroughTheEmulatedDrive)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("losetup");
    const QString iso = genisoimage(QStringLiteral("loop.iso"), QStringLiteral("LOOPDISC"));
    QByteArray out;
    // -f picks a free loop device, --show prints its path, which is read from the output below,
    // and -r attaches it read-only.
    if (testutil::run(QStringLiteral("losetup"),
                      {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), iso}, &out) != 0)
        GTEST_SKIP() << "no loop device can be attached here: " << out.trimmed().constData();
    const QString loop = QString::fromUtf8(out.trimmed());
    bool listed = false;
    // The machine may have other loop devices attached, so the test looks for its own path and
    // label instead of checking the length of the list.
    for (const OpticalDriveSource::Drive& d : attachedDiscImages())
        listed = listed || (d.devicePath == loop && d.volumeLabel == QLatin1String("LOOPDISC"));
    EXPECT_TRUE(listed) << qPrintable(loop);
    std::unique_ptr<MmcDevice> drive = linuxOpticalDriveSource().open(loop);
    // From here on the checks are EXPECTs, so a failure still reaches the losetup -d below and the
    // loop device does not stay attached after the test.
    EXPECT_NE(drive, nullptr);
    if (drive) {
        std::vector<std::uint8_t> last(2048);
        // Sectors count from 0, so the last one is sectorsOf(iso) - 1. Reading it shows that the
        // drive covers the whole loop device.
        EXPECT_TRUE(drive->execute(mmc::read10(sectorsOf(iso) - 1, 1), MmcDirection::FromDevice, last.data(),
                                   last.size(), 1000)
                        .ok);
        // Closes the drive before the detach, because a loop device that is still open is not
        // released at once.
        drive.reset();
    }
    testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
}
