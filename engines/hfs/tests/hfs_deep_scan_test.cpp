// The HFS+ deep scan on the xorriso volumes of fixtures/make_deep_images.sh:
// the catalog rebuilt from the leaves the sector search finds, pictures
// carved from free blocks (the volume's last ones included, none from a block
// in use), the leaves inside a journal, the records of an earlier NTFS
// volume, scanprobe's extraction, and the edge cases of the search.
#include "engines/hfs/tests/deep_images.h"
#include "engines/hfs/tests/hfs_test_support.h"

#include "carving/step_reader.h"
#include "core/byte_order.h"
#include "core/signature_file.h"
#include "core/unreadable_ranges.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"

#include <QDirIterator>
#include <QThread>
#include <atomic>
#include <QSet>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using hfstest::CurrentVolume;

namespace {

using hfstest::DeepFixtures;
using hfstest::deepFixtures;

void be16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// A catalog leaf of `nodeSize` bytes with one folder record (an empty name
// under parent `parent`).
QByteArray folderLeaf(std::uint32_t nodeSize, std::uint32_t parent)
{
    QByteArray node(static_cast<qsizetype>(nodeSize), '\0');
    auto* n = reinterpret_cast<std::uint8_t*>(node.data());
    n[8] = 0xFF;   // leaf
    n[9] = 1;      // height
    be16(n + 10, 1);
    std::uint8_t* r = n + 14;
    be16(r, 6);   // key: parent id and an empty name
    r[2] = static_cast<std::uint8_t>(parent >> 24);
    r[3] = static_cast<std::uint8_t>(parent >> 16);
    r[4] = static_cast<std::uint8_t>(parent >> 8);
    r[5] = static_cast<std::uint8_t>(parent);
    be16(r + 8, 1);   // folder record, 88 bytes
    be16(n + nodeSize - 2, 14);
    be16(n + nodeSize - 4, 14 + 8 + 88);
    return node;
}

// A JPEG of exactly `total` bytes: `inner` (a whole JPEG) wrapped in a
// comment segment so that it starts `innerAt` bytes into the file, before
// the rest of `inner` itself.
QByteArray wrappedJpeg(const QByteArray& inner, int innerAt, int total)
{
    const int payload = total - 6 - (static_cast<int>(inner.size()) - 2);
    QByteArray out("\xFF\xD8\xFF\xFE", 4);
    out.append(static_cast<char>((payload + 2) >> 8));
    out.append(static_cast<char>((payload + 2) & 0xFF));
    QByteArray body(payload, '\0');
    body.replace(innerAt - 6, inner.size(), inner);
    out.append(body);
    out.append(inner.mid(2));
    return out;
}

class HfsDeepScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = deepFixtures();
        if (!f) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "the deep-scan fixtures could not be made";
            GTEST_SKIP() << "the deep-scan fixtures need xorriso, ImageMagick and python3";
        }
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        saved = app.store.ActiveSignatureList.load();
        app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(
            LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
        app.scan.SignatureSearchEnabled = 1;
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        if (saved)
            app.store.ActiveSignatureList = saved;
        app.scan.SignatureSearchEnabled = 0;
    }

    // A copy of a fixture to change.
    QString copy(const char* name, const char* as)
    {
        const QString to = work.filePath(QString::fromLatin1(as));
        EXPECT_TRUE(hfstest::copyFile(f->path(name), to));
        return to;
    }

    // Scans `image` (deep or quick) into `sink`; the image also serves the
    // carving routines, which read through the volume's disk.
    void scan(MacFileSys& engine, hfstest::RecordingSink& sink, const QString& image, bool deep,
              std::uint64_t sectorCount = 0)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        previous = platform::installBlockDeviceProvider(std::move(provider));
        {
            CurrentVolume volume(engine, image, kFamilyHfsPlus, kImageVolume, 0, sectorCount);
            hfstest::ScanKind kind(deep);
            engine.setSink(&sink);
            if (deep)
                engine.DeepScan();
            else
                engine.QuickScan();
            engine.setSink(nullptr);
        }
        current = image;
    }
    void restoreProvider() { platform::installBlockDeviceProvider(std::move(previous)); }

    // Presents `image` as disk 0 through a source whose reads can be made to
    // fail or be slow; returns the provider to put back.
    static std::unique_ptr<platform::BlockDeviceProvider> installFailingImage(const QString& image)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        auto before = platform::installBlockDeviceProvider(std::move(provider));
        test_support::installFailingSource();
        return before;
    }

    QByteArray readBack(MacFileSys& engine, FoundEntryRecord entry)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, current);
        auto before = platform::installBlockDeviceProvider(std::move(provider));
        CurrentVolume volume(engine, current, kFamilyHfsPlus);
        engine.OpenVolume();
        QByteArray data;
        const FileDataStatus status = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
            data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            return true;
        });
        EXPECT_TRUE(status.found);
        platform::installBlockDeviceProvider(std::move(before));
        return data;
    }

    // Catalog files by path, with their sizes.
    static std::map<QString, std::uint64_t> catalogFiles(const hfstest::RecordingSink& sink)
    {
        std::map<std::uint64_t, std::pair<std::uint64_t, QString>> folders;
        for (const auto& [r, n] : sink.folders)
            folders[r.id] = {r.parentId, n};
        std::map<QString, std::uint64_t> out;
        for (const auto& [r, n] : sink.files) {
            if (r.flags & kEntryCarved)
                continue;
            QString path = n;
            std::uint64_t parent = r.parentId;
            for (int depth = 0; depth < 64 && folders.count(parent); ++depth) {
                path = folders[parent].second + u'/' + path;
                parent = folders[parent].first;
            }
            out[path] = r.size;
        }
        return out;
    }

    // Carved files by first sector.
    static std::map<std::uint64_t, FoundEntryRecord> carved(const hfstest::RecordingSink& sink)
    {
        std::map<std::uint64_t, FoundEntryRecord> out;
        for (const auto& [r, n] : sink.files)
            if (r.flags & kEntryCarved)
                out[r.startLocation] = r;
        return out;
    }

    const DeepFixtures* f = nullptr;
    QTemporaryDir work;
    QString current;
    SignatureSnapshot::Ptr saved;
    std::unique_ptr<platform::BlockDeviceProvider> previous;
};

} // namespace

TEST_F(HfsDeepScan, LeavesFoundWithoutHeaderAndRootNodeListWhatTheQuickScanLists)
{
    MacFileSys quick;
    hfstest::RecordingSink intact;
    scan(quick, intact, f->path("grown.img"), false);
    restoreProvider();
    const std::map<QString, std::uint64_t> expected = catalogFiles(intact);
    ASSERT_EQ(expected.size(), 63u);

    MacFileSys deep;
    hfstest::RecordingSink found;
    scan(deep, found, f->path("wiped.img"), true);
    restoreProvider();
    EXPECT_EQ(catalogFiles(found), expected);
    ASSERT_FALSE(deep.NodeRunList.empty());
    for (const MacFileSys::NodeRun& run : deep.NodeRunList)
        EXPECT_EQ(run.nodeSize, 4096u);

    // Their data, read back, is the intact volume's.
    std::map<QString, QByteArray> want;
    current = f->path("grown.img");
    for (const auto& [r, n] : intact.files)
        want[n] = readBack(quick, r);
    current = f->path("wiped.img");
    int compared = 0;
    for (const auto& [r, n] : found.files) {
        if (r.flags & kEntryCarved)
            continue;
        EXPECT_EQ(readBack(deep, r), want[n]) << n.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, 63);
}

TEST_F(HfsDeepScan, PicturesInFreeBlocksAreCarvedWholeAndNoneFromBlocksInUse)
{
    for (const char* name : {"grown.img", "blank.img"}) {
        SCOPED_TRACE(name);
        MacFileSys engine;
        hfstest::RecordingSink sink;
        const QString image = f->path(name);
        scan(engine, sink, image, true);
        restoreProvider();
        ASSERT_FALSE(engine.FreeExtents.empty());
        const std::map<std::uint64_t, FoundEntryRecord> files = carved(sink);
        const std::uint64_t freeAt = f->number("grown.free");
        const std::uint64_t lastAt = f->number("grown.last");
        ASSERT_TRUE(files.count(freeAt));
        ASSERT_TRUE(files.count(lastAt)) << "the picture in the volume's last block";
        EXPECT_EQ(readBack(engine, files.at(freeAt)), testutil::readFile(f->path("free.jpg")));
        EXPECT_EQ(readBack(engine, files.at(lastAt)), testutil::readFile(f->path("last.jpg")));
        const QByteArray photo = testutil::readFile(f->path("photo.jpg"));

        // Every carved file starts in a block the bitmap marks free; the
        // picture of the catalog (in use) is not among them.
        const QByteArray data = testutil::readFile(image);
        const auto* h = reinterpret_cast<const std::uint8_t*>(data.constData()) + 1024;
        const std::uint32_t blockSize = bytes::be32(h + 40);
        const std::uint64_t bitmap = static_cast<std::uint64_t>(bytes::be32(h + 128)) * blockSize;
        for (const auto& [sector, r] : files) {
            const std::uint64_t block = sector * 512 / blockSize;
            EXPECT_FALSE((static_cast<std::uint8_t>(data[static_cast<qsizetype>(bitmap + block / 8)]) >> (7 - block % 8)) & 1)
                << "carved in block " << block << ", which is in use";
            EXPECT_NE(readBack(engine, r), photo);
        }
        // Raw Data / JPEG / <sector>.JPEG under the root.
        std::map<std::uint64_t, std::pair<std::uint64_t, QString>> folders;
        for (const auto& [r, n] : sink.folders)
            folders[r.id] = {r.parentId, n};
        const FoundEntryRecord& picture = files.at(freeAt);
        ASSERT_TRUE(folders.count(picture.parentId));
        EXPECT_EQ(folders[picture.parentId].second, QStringLiteral("JPEG"));
        const std::uint64_t raw = folders[picture.parentId].first;
        EXPECT_EQ(folders[raw], (std::pair<std::uint64_t, QString>{ReservedFolderId::kRootHfs, QStringLiteral("Raw Data")}));
        QString pictureName;
        for (const auto& [r, n] : sink.files)
            if (r.startLocation == freeAt)
                pictureName = n;
        // The JPEG routine's name hint (its size and sector), then the type.
        EXPECT_TRUE(pictureName.endsWith(QString::number(freeAt) + QStringLiteral(".JPEG"))) << pictureName.toStdString();
        if (QLatin1String(name) == QLatin1String("blank.img")) {
            // No leaf at all: the carved files are listed all the same.
            EXPECT_TRUE(engine.NodeRunList.empty());
            EXPECT_TRUE(catalogFiles(sink).empty());
        }
    }
}

TEST_F(HfsDeepScan, LeavesInsideTheJournalAreFoundAndJoinAfterTheOthers)
{
    // The intact catalog's leaves, copied behind a journal header in free
    // space of a volume whose catalog is gone.
    const QMap<QString, QString> values = hfstest::headerValues(f->path("grown.img"));
    const std::uint32_t nodeSize = values.value(QStringLiteral("catalogNodeSize")).toUInt();
    const std::uint64_t catalogAt = values.value(QStringLiteral("catalogHeaderSector")).toULongLong() * 512;
    const std::uint32_t firstLeaf = values.value(QStringLiteral("catalogFirstLeaf")).toUInt();
    const std::uint32_t lastLeaf = values.value(QStringLiteral("catalogLastLeaf")).toUInt();
    const QByteArray grown = testutil::readFile(f->path("grown.img"));
    const QString image = copy("blank.img", "journal.img");
    const std::uint64_t journal = f->number("grown.free") + 512;
    QByteArray header(512, '\0');
    std::memcpy(header.data(), "\x78\x4C\x4E\x4A\x78\x56\x34\x12", 8);
    const std::uint64_t journalBytes = 512 * 1024;
    for (int i = 0; i < 8; ++i)
        header[24 + i] = static_cast<char>(journalBytes >> (8 * i));
    hfstest::patchFile(image, static_cast<qint64>(journal * 512), header);
    QByteArray leaves;
    for (std::uint32_t n = firstLeaf; n <= lastLeaf; ++n)
        leaves.append(grown.mid(static_cast<qsizetype>(catalogAt + std::uint64_t{n} * nodeSize), nodeSize));
    hfstest::patchFile(image, static_cast<qint64>((journal + 8) * 512), leaves);
    // A leaf after the journal area: the journal's leaves join after it.
    const std::uint64_t after = journal + 2048;
    hfstest::patchFile(image, static_cast<qint64>(after * 512), folderLeaf(8192, 100));

    MacFileSys quick;
    hfstest::RecordingSink intact;
    scan(quick, intact, f->path("grown.img"), false);
    restoreProvider();

    MacFileSys engine;
    hfstest::RecordingSink sink;
    scan(engine, sink, image, true);
    restoreProvider();
    EXPECT_EQ(engine.JournalStartSector, journal);
    EXPECT_EQ(engine.JournalEndSector, journal + journalBytes / 512 - 7);
    ASSERT_EQ(engine.NodeRunList.size(), 2u);
    EXPECT_EQ(engine.NodeRunList[0].firstSector, after);
    EXPECT_EQ(engine.NodeRunList[1].firstSector, journal + 8);
    EXPECT_EQ(engine.NodeRunList[1].sectorCount, (lastLeaf - firstLeaf + 1) * (nodeSize / 512));
    EXPECT_EQ(catalogFiles(sink), catalogFiles(intact));
}

TEST_F(HfsDeepScan, EdgeCasesOfTheSectorSearch)
{
    const std::uint64_t freeAt = f->number("grown.free");
    const QByteArray small = testutil::readFile(f->path("small.jpg"));
    ASSERT_GT(small.size(), 100);

    // Leaves in free space of a volume without catalog: two adjacent leaves
    // of 8,192 bytes make one run, a gap starts a new run, and so does a
    // change of node size.
    {
        SCOPED_TRACE("node runs");
        const QString image = copy("blank.img", "runs.img");
        const std::uint64_t at = freeAt + 1024;
        hfstest::patchFile(image, static_cast<qint64>(at * 512), folderLeaf(8192, 100) + folderLeaf(8192, 101));
        hfstest::patchFile(image, static_cast<qint64>((at + 48) * 512), folderLeaf(8192, 102));
        hfstest::patchFile(image, static_cast<qint64>((at + 64) * 512), folderLeaf(4096, 103));
        MacFileSys engine;
        hfstest::RecordingSink sink;
        scan(engine, sink, image, true);
        restoreProvider();
        ASSERT_EQ(engine.NodeRunList.size(), 3u);
        const struct {
            std::uint64_t first, count;
            std::uint32_t size;
        } want[] = {{at, 32, 8192}, {at + 48, 16, 8192}, {at + 64, 8, 4096}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(engine.NodeRunList[i].firstSector, want[i].first) << i;
            EXPECT_EQ(engine.NodeRunList[i].sectorCount, want[i].count) << i;
            EXPECT_EQ(engine.NodeRunList[i].nodeSize, want[i].size) << i;
        }
    }
    // A carved file of 5,000 bytes moves the scan past its 10 sectors: the
    // picture inside it (at its third sector) is not carved, the one right
    // after it is.
    {
        SCOPED_TRACE("carved file moves the scan on");
        const QString image = copy("blank.img", "skip.img");
        const std::uint64_t at = freeAt + 2048;
        const QByteArray outer = wrappedJpeg(small, 1024, 5000);
        ASSERT_EQ(outer.size(), 5000);
        hfstest::patchFile(image, static_cast<qint64>(at * 512), outer);
        hfstest::patchFile(image, static_cast<qint64>((at + 10) * 512), small);
        MacFileSys engine;
        hfstest::RecordingSink sink;
        scan(engine, sink, image, true);
        restoreProvider();
        const std::map<std::uint64_t, FoundEntryRecord> files = carved(sink);
        ASSERT_TRUE(files.count(at));
        EXPECT_EQ(files.at(at).size, 5000u);
        EXPECT_FALSE(files.count(at + 2)) << "a sector inside the carved file was searched";
        ASSERT_TRUE(files.count(at + 10));
        EXPECT_EQ(readBack(engine, files.at(at + 10)), small);
    }
    // A volume without unused blocks carves nothing (its picture is a file).
    {
        SCOPED_TRACE("no unused extents");
        MacFileSys engine;
        hfstest::RecordingSink sink;
        scan(engine, sink, f->path("tight.img"), true);
        restoreProvider();
        EXPECT_TRUE(engine.FreeExtents.empty());
        EXPECT_TRUE(carved(sink).empty());
        EXPECT_EQ(catalogFiles(sink).size(), 63u);
    }
    // The volume's last sector is searched, the sector after it is never
    // read: a FAT directory start in each, on a volume 4 sectors shorter
    // than its image.
    {
        SCOPED_TRACE("last sector");
        const QString image = copy("tight.img", "end.img");
        const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512 - 4;
        QByteArray dir(512, ' ');
        dir[0] = '.';
        dir[32] = '.';
        dir[33] = '.';
        for (const int at : {20, 21, 26, 27, 52, 53, 58, 59})
            dir[at] = '\0';
        dir[26] = 7;
        dir[58] = 5;
        hfstest::patchFile(image, static_cast<qint64>((sectors - 1) * 512), dir);
        hfstest::patchFile(image, static_cast<qint64>(sectors * 512), dir);
        MacFileSys engine;
        hfstest::RecordingSink sink;
        scan(engine, sink, image, true, sectors);
        restoreProvider();
        ASSERT_EQ(engine.DirectoryRecords.size(), 1u);
        EXPECT_EQ(engine.DirectoryRecords[0].sector, sectors - 1);
        EXPECT_TRUE(engine.DirectoryRecords[0].fat);
        EXPECT_EQ(engine.DirectoryRecords[0].ownReference, 7u);
        EXPECT_EQ(engine.DirectoryRecords[0].parentReference, 5u);
    }
}

TEST_F(HfsDeepScan, NodeRunsOfNoNodeSizeAreNotRead)
{
    const QMap<QString, QString> values = hfstest::headerValues(f->path("grown.img"));
    const std::uint64_t catalog = values.value(QStringLiteral("catalogHeaderSector")).toULongLong();
    const std::uint32_t nodeSize = values.value(QStringLiteral("catalogNodeSize")).toUInt();
    const std::uint32_t firstLeaf = values.value(QStringLiteral("catalogFirstLeaf")).toUInt();
    const std::uint32_t lastLeaf = values.value(QStringLiteral("catalogLastLeaf")).toUInt();
    const std::uint64_t leaves = catalog + std::uint64_t{firstLeaf} * nodeSize / 512;
    const std::uint64_t sectors = std::uint64_t{lastLeaf - firstLeaf + 1} * nodeSize / 512;
    const struct {
        const char* name;
        std::vector<MacFileSys::NodeRun> runs;
        std::size_t files;
    } cases[] = {
        {"size 0 only", {{leaves, sectors, 0, 7}}, 0},
        {"size 0 beside a good run", {{leaves, sectors, 0, 7}, {leaves, sectors, nodeSize, 7}}, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, f->path("grown.img"));
        auto before = platform::installBlockDeviceProvider(std::move(provider));
        MacFileSys engine;
        hfstest::RecordingSink sink;
        CurrentVolume volume(engine, f->path("grown.img"), kFamilyHfsPlus);
        hfstest::ScanKind kind(true);
        ASSERT_TRUE(engine.OpenVolume());
        engine.NodeRunList = c.runs;
        engine.UseFoundNodeRuns();
        engine.setSink(&sink);
        engine.RunCatalogPasses();
        engine.setSink(nullptr);
        EXPECT_EQ(catalogFiles(sink).size(), c.files);
        platform::installBlockDeviceProvider(std::move(before));
    }
}

TEST_F(HfsDeepScan, ScanprobeExtractsWhatTheDeepScanFound)
{
    QTemporaryDir out;
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                             QStringLiteral("--extract"), out.path(), f->path("wiped.img")},
                            &log),
              0)
        << log.constData();
    // The catalog files as sleuthkit's icat reads them from the volume as
    // xorriso made it.
    EXPECT_EQ(hfstest::compareWithSleuthkit(f->path("tight.img"), out.path()), 63);
    // The pictures carved from the free blocks.
    QSet<QByteArray> carvedData;
    QDirIterator it(out.path() + QStringLiteral("/Raw Data"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        carvedData.insert(testutil::readFile(it.next()));
    EXPECT_TRUE(carvedData.contains(testutil::readFile(f->path("free.jpg"))));
    EXPECT_TRUE(carvedData.contains(testutil::readFile(f->path("last.jpg"))));
}

// The records of an earlier NTFS volume (mkntfs, a file copied in by ntfscp)
// left in the free blocks: the file record goes to the record table with its
// parent, the directory records to the directory list.
TEST_F(HfsDeepScan, RecordsOfAnEarlierNtfsVolumeAreKept)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    const QString ntfs = work.filePath(QStringLiteral("ntfs.img"));
    {
        QFile f(ntfs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(3 * 1024 * 1024));
    }
    const QString text = work.filePath(QStringLiteral("hello.txt"));
    ASSERT_TRUE(testutil::writeFile(text, "hello from an earlier volume\n"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), ntfs}, &out), 0)
        << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {ntfs, text, QStringLiteral("hello.txt")}, &out), 0)
        << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("ifind"), {QStringLiteral("-n"), QStringLiteral("/hello.txt"), ntfs}, &out), 0);
    const std::uint32_t number = out.trimmed().toUInt();
    ASSERT_GE(number, 16u);
    // The record's first sector inside the NTFS volume.
    const QByteArray volume = testutil::readFile(ntfs);
    const auto* v = reinterpret_cast<const std::uint8_t*>(volume.constData());
    std::uint64_t recordSector = 0;
    for (qsizetype s = 0; s < volume.size() / 512 && recordSector == 0; ++s)
        if (std::memcmp(v + s * 512, "FILE", 4) == 0 && bytes::le32(v + s * 512 + 44) == number)
            recordSector = static_cast<std::uint64_t>(s);
    ASSERT_NE(recordSector, 0u);

    const QString image = copy("blank.img", "ntfs-remains.img");
    const std::uint64_t at = f->number("grown.free") + 64;
    hfstest::patchFile(image, static_cast<qint64>(at * 512), volume);
    MacFileSys engine;
    hfstest::RecordingSink sink;
    scan(engine, sink, image, true);
    restoreProvider();
    EXPECT_EQ(engine.NtfsRecordCount, engine.NtfsRecordTable.size());
    bool file = false;
    for (const NtfsRecordLocation& r : engine.NtfsRecordTable)
        file = file || (r.ownRecord == number && r.parentRecord == 5 && r.isFile == 1 && r.sector == at + recordSector);
    EXPECT_TRUE(file) << "record " << number << " at sector " << at + recordSector;
    bool extend = false;   // $Extend, a directory below the root
    for (const MacFileSys::DirectoryRecord& d : engine.DirectoryRecords)
        extend = extend || (d.ownReference == 11 && d.parentReference == 5 && !d.fat);
    EXPECT_TRUE(extend);
}

// A stop asked for when the search reaches its second window ends it there;
// what the first window gave is listed all the same, and the scan ends as
// stopped.
TEST_F(HfsDeepScan, AStopEndsTheSearchAndKeepsWhatItFound)
{
    const QString image = copy("grown.img", "long.img");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(12 * 1024 * 1024));
    }
    // A FAT directory start in the second window.
    QByteArray dir(512, '\0');
    std::memcpy(dir.data(), ".       ", 8);
    std::memcpy(dir.data() + 32, "..      ", 8);
    hfstest::patchFile(image, static_cast<qint64>(20000) * 512, dir);

    MacFileSys engine;
    hfstest::RecordingSink sink;
    GlobalApp& app = GlobalAppInstance();
    QObject::connect(&engine, &ScanEngine::ProcessInfo, &engine, [&app](const QString& text) {
        if (text.startsWith(QStringLiteral("Reading Sector 16384")))
            app.scan.StopRequested = 1;
    });
    scan(engine, sink, image, true);
    restoreProvider();
    const bool stopped = app.scan.StopRequested.load() != 0;
    app.scan.StopRequested = 0;
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(engine.DirectoryRecords.empty()) << "the second window was searched";
    EXPECT_TRUE(carved(sink).count(f->number("grown.free")));
    EXPECT_EQ(catalogFiles(sink).size(), 63u);
}

// A stop in each phase of the deep scan that reads on through the volume
// (phases 1 and 2) on a slow source (every read takes 20 ms, as on a failing
// disk), asked for once the phase is under way, ends the scan reading little
// more (ExpectStopped's bounds), and the scan ends as stopped; the same scan
// let go on from that point (the control of each row) reads more than the
// bounds allow, so a stop ignored fails the row. (From phase 3 on the scan
// reads once or not at all: a stop ignored there could not be told by what
// is read, and those phases have no row.)
TEST_F(HfsDeepScan, EachPhaseStoppedOnASlowSourceReadsWithinTheBoundThatGoingOnPasses)
{
    const QString image = copy("grown.img", "slow.img");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024));
    }
    GlobalApp& app = GlobalAppInstance();
    for (const int phase : {1, 2})
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE(std::to_string(phase) + (at == testutil::AtStopPoint::GoOn ? ", going on" : ", stopped"));
            MacFileSys engine;
            hfstest::RecordingSink sink;
            auto before = installFailingImage(image);
            test_support::failingReads().onRead = [](std::uint64_t) { QThread::msleep(20); };
            std::atomic<bool> inPhase{false};
            const QString wanted = QStringLiteral("Phase %1 of 4").arg(phase);
            QObject::connect(&engine, &ScanEngine::ResetProgress, [&] { inPhase = app.scan.PhaseText == wanted; });
            testutil::StopTiming t;
            {
                CurrentVolume volume(engine, image, kFamilyHfsPlus, kImageVolume);
                hfstest::ScanKind kind(true);
                engine.setSink(&sink);
                // At once: phase 1 reads only a few times.
                t = testutil::StopDuringPhase([&] { engine.DeepScan(); }, [&] { return inPhase.load(); }, 0, 60000,
                                              at);
                engine.setSink(nullptr);
            }
            test_support::failingReads() = {};
            platform::installBlockDeviceProvider(std::move(before));
            ASSERT_TRUE(t.returned);
            testutil::ExpectStopRow(t, at);
        }
}

// A catalog leaf the deep scan finds with one sector of it unreadable, one
// in its middle or its last (which holds its offsets table): the sector
// search still finds the leaf and every other leaf it found whole (only
// that sector is lost), the gathering reads it again sector by sector and
// takes the records that lie in sectors read (placed by their keys when the
// table is lost), and every listed folder that lost an entry is flagged. No
// file is flagged, and the scan's record holds that one sector; scanprobe
// --fail-sectors prints the same.
TEST_F(HfsDeepScan, ALeafWithAnUnreadableSectorFlagsTheFoldersWhoseEntriesItHeld)
{
    const QString image = f->path("wiped.img");
    // "D path" / "F path" of the catalog's folders and files -> flagged.
    const auto listing = [](const hfstest::RecordingSink& sink) {
        std::map<std::uint64_t, std::pair<std::uint64_t, QString>> folders;
        for (const auto& [r, n] : sink.folders)
            folders[r.id] = {r.parentId, n};
        const auto path = [&](std::uint64_t parent, QString p) {
            for (int depth = 0; depth < 64 && folders.count(parent); ++depth) {
                p = folders[parent].second + u'/' + p;
                parent = folders[parent].first;
            }
            return p;
        };
        std::map<QString, bool> out;
        for (const auto& [r, n] : sink.folders)
            out[QStringLiteral("D ") + path(r.parentId, n)] = (r.flags & kEntryPartlyUnreadable) != 0;
        for (const auto& [r, n] : sink.files)
            if (!(r.flags & kEntryCarved))
                out[QStringLiteral("F ") + path(r.parentId, n)] = (r.flags & kEntryPartlyUnreadable) != 0;
        return out;
    };
    MacFileSys whole;
    hfstest::RecordingSink intact;
    scan(whole, intact, image, true);
    restoreProvider();
    const std::map<QString, bool> before = listing(intact);
    for (const auto& [key, flag] : before)
        EXPECT_FALSE(flag) << qPrintable(key);
    // The second sector of the second leaf of the longest run found.
    const MacFileSys::NodeRun* longest = nullptr;
    for (const MacFileSys::NodeRun& run : whole.NodeRunList)
        if (!longest || run.sectorCount > longest->sectorCount)
            longest = &run;
    ASSERT_NE(longest, nullptr);
    const std::uint32_t nodeSectors = longest->nodeSize / 512;
    ASSERT_GE(longest->sectorCount, 3u * nodeSectors) << "no run of three leaves";
    const auto runs = [](const MacFileSys& e) {
        std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>> out;
        for (const MacFileSys::NodeRun& run : e.NodeRunList)
            out.emplace_back(run.firstSector, run.sectorCount, run.nodeSize);
        return out;
    };
    for (const std::uint64_t bad : {longest->firstSector + nodeSectors + 1, longest->firstSector + 2 * nodeSectors - 1}) {
        SCOPED_TRACE(bad == longest->firstSector + nodeSectors + 1 ? "its second sector" : "its last sector");

        // Without carving: what is checked is the catalog.
        GlobalAppInstance().scan.SignatureSearchEnabled = 0;
        MacFileSys engine;
        hfstest::RecordingSink sink;
        auto previousProvider = installFailingImage(image);
        test_support::failingReads() = {};
        test_support::failingReads().failSectors(bad);
        GlobalAppInstance().scan.PartlyUnreadableCount = 0;
        UnreadableRanges record;
        {
            const UnreadableRangeScope scope(&record);
            CurrentVolume volume(engine, image, kFamilyHfsPlus, kImageVolume);
            hfstest::ScanKind kind(true);
            engine.setSink(&sink);
            engine.DeepScan();
            engine.setSink(nullptr);
        }
        test_support::failingReads() = {};
        platform::installBlockDeviceProvider(std::move(previousProvider));

        // The leaf was found: its run is the intact scan's.
        bool found = false;
        for (const MacFileSys::NodeRun& run : engine.NodeRunList)
            found = found || (run.firstSector <= bad && bad < run.firstSector + run.sectorCount);
        EXPECT_TRUE(found);
        const std::map<QString, bool> after = listing(sink);
        std::set<QString> missing;
        for (const auto& [key, flag] : before)
            if (!after.count(key))
                missing.insert(key);
        ASSERT_FALSE(missing.empty()) << "the leaf held nothing";
        EXPECT_LT(missing.size(), before.size() / 2);
        int flaggedFolders = 0;
        for (const auto& [key, flag] : after) {
            if (key.startsWith(u'F')) {
                EXPECT_FALSE(flag) << qPrintable(key);
            }
            flaggedFolders += flag;
        }
        EXPECT_GT(flaggedFolders, 0);
        EXPECT_GE(GlobalAppInstance().scan.PartlyUnreadableCount.load(), static_cast<std::uint32_t>(flaggedFolders));
        for (const QString& key : missing) {
            const qsizetype slash = key.lastIndexOf(u'/');
            if (slash < 0)
                continue;   // a root entry
            const QString parent = QStringLiteral("D ") + key.mid(2, slash - 2);
            if (after.count(parent)) {
                EXPECT_TRUE(after.at(parent)) << qPrintable(parent) << " lost " << qPrintable(key);
            }
        }
        EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{bad, 1, platform::ReadError::Io}}));

        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--fail-sectors"), QStringLiteral("%1+1").arg(bad),
                                 image},
                                &out),
                  0)
            << out.constData();
        EXPECT_TRUE(out.contains(QStringLiteral("unreadable\t%1\t1\tio\n").arg(bad).toUtf8())) << out.constData();
        int probeFlagged = 0;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> field = line.split('\t');
            if (field.size() >= 5 && field[0] == "D")
                probeFlagged += field[4] == "1";
        }
        EXPECT_EQ(probeFlagged, flaggedFolders) << out.constData();
        EXPECT_EQ(runs(engine), runs(whole)) << "the leaves found are not the intact scan's";
    }
}

namespace {

// Sets the bits of blocks [first, first + count) of the HFS+ volume `image`
// (in use or free) and its free-block count to match. Blocks past the
// volume's end grow it as make_deep_images.sh grows tight.img: the blocks
// between are zeros and free, the block count is raised.
void setBlocks(const QString& image, std::uint32_t first, std::uint32_t count, bool inUse)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(1024));
    QByteArray header = f.read(512);
    auto* h = reinterpret_cast<std::uint8_t*>(header.data());
    const std::uint32_t blockSize = bytes::be32(h + 40);
    const std::uint32_t total = bytes::be32(h + 44);
    std::uint32_t free = bytes::be32(h + 48);
    const qint64 bitmap = static_cast<qint64>(bytes::be32(h + 128)) * blockSize;
    const std::uint32_t end = std::max(total, first + count);
    ASSERT_LE(end, std::uint64_t{bytes::be32(h + 132)} * blockSize * 8) << "the allocation file is too small";
    ASSERT_TRUE(f.seek(bitmap));
    QByteArray bits = f.read((end + 7) / 8);
    const auto set = [&](std::uint32_t b, bool used) {
        const auto byte = static_cast<std::uint8_t>(bits[b / 8]);
        const std::uint8_t bit = 0x80u >> (b % 8);
        const bool was = (byte & bit) != 0;
        free += was && !used;
        free -= !was && used;
        bits[b / 8] = static_cast<char>(used ? byte | bit : byte & ~bit);
    };
    // A block the volume grows by counts as free once its bit is cleared.
    for (std::uint32_t b = total; b < end; ++b) {
        bits[b / 8] = static_cast<char>(static_cast<std::uint8_t>(bits[b / 8]) | (0x80u >> (b % 8)));
        set(b, false);
    }
    for (std::uint32_t b = first; b < first + count; ++b)
        set(b, inUse);
    ASSERT_TRUE(f.seek(bitmap));
    ASSERT_EQ(f.write(bits), bits.size());
    bytes::putBe32(h + 44, end);
    bytes::putBe32(h + 48, free);
    ASSERT_TRUE(f.seek(1024));
    ASSERT_EQ(f.write(header), header.size());
    if (end > total) {
        ASSERT_TRUE(f.resize(static_cast<qint64>(end) * blockSize));
    }
}

} // namespace

// The search reads the volume in windows (of 2,048 sectors) ahead of itself:
// what lies across the edge of two windows is found as what lies inside one.
// A volume of 65,536 sectors holds at each of the window edges 16,384, 32,768
// and 49,152 one picture in free blocks or catalog leaf placed about the
// edge; each is found, by readers on several threads, and the search finds
// the same with one unreadable sector in each quarter of the volume, which are
// all the scan's record holds.
TEST_F(HfsDeepScan, WhatLiesAcrossTheEdgeOfTwoWindowsIsFound)
{
    constexpr std::uint64_t kEdge = 16384;
    const QString base = copy("blank.img", "edges-base.img");
    setBlocks(base, 4 * kEdge / 4 - 1, 1, false);   // 2,048-byte blocks
    if (HasFatalFailure())
        return;
    const QByteArray freeJpg = testutil::readFile(f->path("free.jpg"));
    const QByteArray small = testutil::readFile(f->path("small.jpg"));
    // What is placed at edge k (sector k x 16,384), relative to the edge.
    struct Item {
        std::int64_t at;         // first sector, from the edge
        QByteArray bytes;
        std::uint32_t nodeSize;   // 0: a picture
    };
    // In blocks in use about the edges, the zeros next to a leaf are no
    // sectors the matcher is offered.
    const struct {
        const char* name;
        Item items[3];   // at edges 1, 2 and 3
        bool inUse;      // the blocks about the edges
    } cases[] = {
        {"pictures across, on the last and on the first sector",
         {{-3, freeJpg, 0}, {-1, small, 0}, {0, freeJpg, 0}},
         false},
        {"leaves across, ending on the last and on the first sector",
         {{-9, folderLeaf(8192, 300), 8192}, {-16, folderLeaf(8192, 301), 8192}, {-15, folderLeaf(8192, 302), 8192}},
         true},
        {"small leaves across and ending on the last sector, a picture on its last but one",
         {{-3, folderLeaf(4096, 303), 4096}, {-8, folderLeaf(4096, 304), 4096}, {-2, small, 0}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = work.filePath(QStringLiteral("edges.img"));
        ASSERT_TRUE(hfstest::copyFile(base, image));
        for (int k = 0; k < 3; ++k) {
            hfstest::patchFile(image, static_cast<qint64>((k + 1) * kEdge + c.items[k].at) * 512, c.items[k].bytes);
            if (c.inUse)
                setBlocks(image, static_cast<std::uint32_t>((k + 1) * kEdge / 4 - 16), 32, true);
        }
        if (HasFatalFailure())
            return;

        // The search with every window read whole, and with one sector of
        // each quarter unreadable.
        struct Found {
            std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>> runs;
            std::map<std::uint64_t, std::uint64_t> carved;
            std::vector<UnreadableRange> unreadable;
        };
        const auto search = [&](bool unreadable) {
            MacFileSys engine;
            hfstest::RecordingSink sink;
            auto before = installFailingImage(image);
            test_support::failingReads() = {};
            if (unreadable)
                for (std::uint64_t k = 0; k < 4; ++k)
                    test_support::failingReads().failSectors(k * kEdge + 5000);
            UnreadableRanges record;
            {
                const UnreadableRangeScope scope(&record);
                CurrentVolume volume(engine, image, kFamilyHfsPlus, kImageVolume);
                hfstest::ScanKind kind(true);
                EXPECT_EQ(engine.SectorSearchReaders(), StepReader::kMaxReaders);
                engine.setSink(&sink);
                engine.DeepScan();
                engine.setSink(nullptr);
            }
            test_support::failingReads() = {};
            platform::installBlockDeviceProvider(std::move(before));
            Found found;
            for (const MacFileSys::NodeRun& run : engine.NodeRunList)
                found.runs.emplace_back(run.firstSector, run.sectorCount, run.nodeSize);
            for (const auto& [sector, r] : carved(sink))
                found.carved[sector] = r.size;
            found.unreadable = record.ranges();
            current = image;
            for (int k = 0; k < 3; ++k) {
                const Item& item = c.items[k];
                const std::uint64_t first = static_cast<std::uint64_t>((k + 1) * kEdge + item.at);
                if (item.nodeSize != 0) {
                    EXPECT_NE(std::find(found.runs.begin(), found.runs.end(),
                                        std::make_tuple(first, std::uint64_t{item.nodeSize / 512}, item.nodeSize)),
                              found.runs.end())
                        << "no leaf at sector " << first;
                } else {
                    const std::map<std::uint64_t, FoundEntryRecord> files = carved(sink);
                    EXPECT_TRUE(files.count(first) && readBack(engine, files.at(first)) == item.bytes)
                        << "no picture at sector " << first;
                }
            }
            return found;
        };
        const Found whole = search(false);
        EXPECT_TRUE(whole.unreadable.empty());
        const Found unreadable = search(true);
        EXPECT_EQ(unreadable.runs, whole.runs);
        EXPECT_EQ(unreadable.carved, whole.carved);
        std::vector<UnreadableRange> want;
        for (std::uint64_t k = 0; k < 4; ++k)
            want.push_back({k * kEdge + 5000, 1, platform::ReadError::Io});
        EXPECT_EQ(unreadable.unreadable, want);
    }
}
