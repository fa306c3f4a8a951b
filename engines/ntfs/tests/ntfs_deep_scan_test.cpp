// The NTFS deep scan on volumes made by mkntfs and ntfs-3g: deleted records
// found with their names and folders, pictures carved from free clusters
// (also from the volume's last window), a volume whose boot sectors and MFT
// mirror are gone, FAT folders left inside a volume formatted over FAT, and
// walks over folders that name each other as parents.
#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "core/unreadable_ranges.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/tests/scan_recording.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <map>
#include <set>
#include <atomic>

namespace {

using ntfs_test::Found;
using ntfs_test::RecordingSink;

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QByteArray out;
    const bool ok = testutil::run(program, args, &out) == 0;
    if (output)
        *output = QString::fromUtf8(out);
    return ok;
}

// Overwrites `bytes` at `offset` of the image.
void patch(const QString& image, qint64 offset, const QByteArray& bytes)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readAt(const QString& image, qint64 offset, qint64 length)
{
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(length);
}

// The boot-sector facts a test needs, read without the engine.
struct BootFacts {
    std::uint32_t clusterBytes = 0;
    std::uint64_t mftCluster = 0;
    std::uint64_t mirrorCluster = 0;
};

BootFacts bootFacts(const QString& image)
{
    const QByteArray b = readAt(image, 0, 512);
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData());
    return {static_cast<std::uint32_t>(bytes::le16(p + 11)) * p[13], bytes::le64(p + 48), bytes::le64(p + 56)};
}

// MFT record `n` (the small volumes here keep $MFT in one run).
qint64 recordOffset(const BootFacts& f, std::uint32_t n)
{
    return static_cast<qint64>(f.mftCluster * f.clusterBytes + static_cast<std::uint64_t>(n) * 1024);
}

// The record number sleuthkit gives for a path.
std::uint32_t recordOf(const QString& image, const QString& path)
{
    QString out;
    if (!run(QStringLiteral("ifind"), {QStringLiteral("-n"), path, image}, &out))
        return 0;
    return out.trimmed().section(QLatin1Char('-'), 0, 0).toUInt();
}

// The free clusters, as sleuthkit sees them (empty when blkls fails).
std::set<std::uint64_t> freeClusters(const QString& image)
{
    QString listing;
    std::set<std::uint64_t> free;
    if (!run(QStringLiteral("blkls"), {QStringLiteral("-l"), image}, &listing))
        return free;
    for (const QString& line : listing.split(QLatin1Char('\n')))
        if (line.endsWith(QLatin1String("|f")))
            free.insert(line.section(QLatin1Char('|'), 0, 0).toULongLong());
    return free;
}

class NtfsDeepScan : public ::testing::Test {
protected:
    QTemporaryDir dir;
    NTFileSys engine;
    RecordingSink sink;
    std::unique_ptr<platform::BlockDeviceProvider> previous;

    void TearDown() override
    {
        if (previous)
            platform::installBlockDeviceProvider(std::move(previous));
        GlobalAppInstance().scan.SignatureSearchEnabled = 0;
    }

    QString treeImage()
    {
        const QString image = dir.filePath(QStringLiteral("tree.img"));
        testutil::writeFile(image,
                            qUncompress(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.img.qz"))));
        return image;
    }

    // The image is disk 0 (drive 0x80) and the current volume on it, so
    // that the carve routines read the bytes the engine reads.
    void attach(const QString& image, std::uint16_t sectorsPerCluster = 0, std::uint64_t mftSector = 0)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        previous = platform::installBlockDeviceProvider(std::move(provider));
        const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
        VolumeRecord volume;
        volume.diskId = 0x80;
        volume.startSector = 0;
        volume.sectorCount = sectors;
        volume.endSector = sectors - 1;
        volume.fsCode = kFsNtfs;
        volume.ntfsSectorsPerCluster = sectorsPerCluster;
        volume.mftSector = mftSector;
        node.volume = volume;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
    }

    void deepScan(bool carve)
    {
        GlobalApp& app = GlobalAppInstance();
        if (carve) {
            const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
            app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);
        }
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Reset();
        engine.Init();
        engine.AttachSource(false);
        app.scan.SignatureSearchEnabled = carve ? 1 : 0;
        engine.DeepScan();
        EXPECT_EQ(sink.roots, 1);
    }

    // A volume of `bytes` bytes made by mkntfs (quick format) in `image`.
    void makeVolume(const QString& image, qint64 bytes)
    {
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(bytes));
        }
        ASSERT_TRUE(run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}));
    }

    // A FAT16 volume with "Letters/Old ones/Letter to Ann.txt" (holding
    // `letter`) and `notes` copies of it after it (NOTE<i>.TXT), formatted
    // over with mkntfs -Q, in `image`.
    void fatUnderNtfsImage(const QByteArray& letter, QString& image, int notes = 0)
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mkntfs");
        image = dir.filePath(QStringLiteral("fat.img"));
        ASSERT_TRUE(run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                      QStringLiteral("8"), QStringLiteral("-C"), image,
                                                      QStringLiteral("65536")}));
        ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("letter.txt")), letter));
        // mtools refuses images whose geometry it does not know without this.
        qputenv("MTOOLS_SKIP_CHECK", "1");
        const QStringList target{QStringLiteral("-i"), image};
        // A filler first, so that the folders lie beyond what mkntfs writes
        // at the start of the volume.
        ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("filler.bin")), QByteArray(12 << 20, 'f')));
        ASSERT_TRUE(run(QStringLiteral("mcopy"), target + QStringList{dir.filePath(QStringLiteral("filler.bin")),
                                                                       QStringLiteral("::/filler.bin")}));
        ASSERT_TRUE(run(QStringLiteral("mmd"), target + QStringList{QStringLiteral("::/Letters")}));
        ASSERT_TRUE(run(QStringLiteral("mmd"), target + QStringList{QStringLiteral("::/Letters/Old ones")}));
        ASSERT_TRUE(run(QStringLiteral("mcopy"), target + QStringList{dir.filePath(QStringLiteral("letter.txt")),
                                                                       QStringLiteral("::/Letters/Old ones/Letter to Ann.txt")}));
        // Notes after the letter: "Old ones" holds more than a sector of entries.
        for (int i = 0; i < notes; ++i)
            ASSERT_TRUE(run(QStringLiteral("mcopy"), target + QStringList{dir.filePath(QStringLiteral("letter.txt")),
                                                                           QStringLiteral("::/Letters/Old ones/NOTE%1.TXT").arg(i)}));
        ASSERT_TRUE(run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}));
    }

    // Paths from the result root (id 5); unknown parents show as "?<id>".
    std::map<QString, const Found*> paths() const
    {
        QHash<std::uint32_t, const Found*> folders;
        for (const Found& f : sink.entries)
            if (f.record.isFolder())
                folders.insert(f.record.id, &f);
        std::map<QString, const Found*> out;
        for (const Found& f : sink.entries) {
            QString path = f.name;
            std::uint32_t p = f.record.parentId;
            for (int depth = 0; p != 5 && p != 0 && depth < 64; ++depth) {
                const Found* parent = folders.value(p);
                if (!parent) {
                    path.prepend(QStringLiteral("?%1/").arg(p));
                    break;
                }
                path.prepend(parent->name + QLatin1Char('/'));
                p = parent->record.parentId;
            }
            out[path] = &f;
        }
        return out;
    }

    QByteArray dataOf(const Found& f)
    {
        FoundEntryRecord entry = f.record;
        QByteArray out;
        const FileDataStatus st = engine.StreamFoundFile(entry, [&out](const std::uint8_t* d, std::size_t n) {
            out.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            return true;
        });
        EXPECT_TRUE(st.complete()) << f.name.toStdString();
        return out;
    }

    // Every file of the manifest is listed at its path and reads back
    // byte-identical; `under` is put in front of paths that start with
    // `movedTop`.
    void expectManifest(const QString& movedTop = {}, const QString& under = {})
    {
        const std::map<QString, const Found*> listed = paths();
        const QStringList lines = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.manifest")))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 300);
        for (const QString& line : lines) {
            QStringList parts = line.split(QLatin1Char(' '));
            const QString hash = parts.takeLast();
            const qint64 size = parts.takeLast().toLongLong();
            QString path = parts.join(QLatin1Char(' '));
            if (!movedTop.isEmpty() && path.startsWith(movedTop + QLatin1Char('/')))
                path = under + path.mid(movedTop.size());
            const auto it = listed.find(path);
            ASSERT_NE(it, listed.end()) << path.toStdString();
            EXPECT_FALSE(it->second->record.isDeleted()) << path.toStdString();
            EXPECT_EQ(static_cast<qint64>(it->second->record.size), size) << path.toStdString();
            EXPECT_EQ(sha256(dataOf(*it->second)), hash.toLatin1()) << path.toStdString();
        }
    }
};

} // namespace

// Files deleted through the ntfs-3g driver, one whole folder among them,
// come back deleted, with their names, in their folders; the files still
// there read back byte-identical through the record table.
TEST_F(NtfsDeepScan, DeletedRecordsKeepTheirNamesAndFolders)
{
    const QString image = treeImage();
    attach(image);
    deepScan(false);
    const std::map<QString, const Found*> listed = paths();
    const QStringList deleted = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.deleted")))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(deleted.isEmpty());
    for (const QString& path : deleted) {
        const auto it = listed.find(path);
        ASSERT_NE(it, listed.end()) << path.toStdString();
        EXPECT_TRUE(it->second->record.isDeleted()) << path.toStdString();
        EXPECT_EQ(it->second->record.fsCode, kEntryNtfs);
    }
    EXPECT_TRUE(listed.at(QStringLiteral("misc/sub3/deep1"))->record.isFolder());
    expectManifest();
    // Record ids count from 10; nothing takes the root's id.
    std::set<std::uint32_t> ids;
    for (const Found& f : sink.entries) {
        EXPECT_NE(f.record.id, 5u);
        EXPECT_TRUE(ids.insert(f.record.id).second) << f.name.toStdString();
    }
    EXPECT_EQ(GlobalAppInstance().scan.PhaseText, QStringLiteral("Phase 4 of 4"));
}

// Boot sector, its backup and the MFT mirror destroyed, and the record of
// one top folder too: the cluster size is searched for, every record is
// found by the sector search, and the lost folder's subtree is listed under
// "Lost Folders" inside a folder named after the missing record.
TEST_F(NtfsDeepScan, RecordsSurviveLostBootSectorsAndMirror)
{
    QDR_REQUIRE_TOOL("ifind");
    const QString image = treeImage();
    const BootFacts facts = bootFacts(image);
    const std::uint32_t photos = recordOf(image, QStringLiteral("photos"));
    ASSERT_GT(photos, 15u);
    const qint64 size = QFileInfo(image).size();
    patch(image, 0, QByteArray(512, '\0'));
    patch(image, size - 512, QByteArray(512, '\0'));
    patch(image, static_cast<qint64>(facts.mirrorCluster * facts.clusterBytes), QByteArray(4096, '\0'));
    patch(image, recordOffset(facts, photos), QByteArray(1024, '\0'));

    std::vector<QString> phases;
    QObject::connect(&engine, &ScanEngine::ResetProgress,
                     [&phases] { phases.push_back(GlobalAppInstance().scan.PhaseText); });
    attach(image);
    deepScan(false);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), QStringLiteral("Phase 1 of 4"));
    EXPECT_EQ(engine.sectorsPerCluster(), facts.clusterBytes / 512);
    const QString lost = QStringLiteral("Lost Folders/Folder %1").arg(photos);
    expectManifest(QStringLiteral("photos"), lost);
    EXPECT_EQ(paths().count(QStringLiteral("Docs/sub0/deep0/file7.txt")), 1u);
}

// A volume made by mkntfs, files copied in with ntfscp, one of them then
// deleted (its record's in-use flag cleared), and pictures written into free
// clusters, one of them inside the volume's last 8 MiB: the deleted file is
// found by name and reads back; the pictures are carved byte-identical under
// "Raw Data", and only free clusters are carved.
TEST_F(NtfsDeepScan, DeletedFileAndPicturesInFreeClusters)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("ifind");
    QDR_REQUIRE_TOOL("blkls");
    const QString image = dir.filePath(QStringLiteral("v.img"));
    makeVolume(image, 48ll * 1024 * 1024);
    ASSERT_FALSE(HasFatalFailure());
    QByteArray report;
    for (int i = 0; report.size() < 30000; ++i)
        report += QStringLiteral("line %1 of a report that was deleted\n").arg(i).toLatin1();
    const QString reportFile = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(testutil::writeFile(reportFile, report));
    ASSERT_TRUE(run(QStringLiteral("ntfscp"), {image, reportFile, QStringLiteral("Quarterly report.txt")}));
    const QByteArray kept = QByteArray(9000, 'k');
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("kept.bin")), kept));
    ASSERT_TRUE(run(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("kept.bin")), QStringLiteral("kept.bin")}));

    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    const QString png = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("320x200"),
                                                 QStringLiteral("plasma:fractal"), QStringLiteral("-quality"),
                                                 QStringLiteral("85"), jpeg}));
    ASSERT_TRUE(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("120x90"),
                                                 QStringLiteral("gradient:red-blue"), png}));
    const QByteArray jpegBytes = testutil::readFile(jpeg);
    const QByteArray pngBytes = testutil::readFile(png);
    ASSERT_GT(jpegBytes.size(), 4096);

    const std::set<std::uint64_t> free = freeClusters(image);
    ASSERT_FALSE(free.empty());
    const BootFacts facts = bootFacts(image);
    const std::uint64_t clusters = static_cast<std::uint64_t>(QFileInfo(image).size()) / facts.clusterBytes;
    auto freeRun = [&](std::uint64_t from, std::uint64_t count) {
        for (std::uint64_t c = from; c + count < clusters; ++c) {
            bool ok = true;
            for (std::uint64_t k = 0; k < count && ok; ++k)
                ok = free.count(c + k) != 0;
            if (ok)
                return c;
        }
        return std::uint64_t{0};
    };
    const std::uint64_t jpegCluster = freeRun(clusters / 4, (jpegBytes.size() + facts.clusterBytes - 1) / facts.clusterBytes);
    // The last 8 MiB of the volume.
    const std::uint64_t pngCluster = freeRun(clusters - (4ull << 20) / facts.clusterBytes, 1);
    ASSERT_NE(jpegCluster, 0u);
    ASSERT_NE(pngCluster, 0u);
    patch(image, static_cast<qint64>(jpegCluster * facts.clusterBytes), jpegBytes);
    patch(image, static_cast<qint64>(pngCluster * facts.clusterBytes), pngBytes);

    const std::uint32_t reportRecord = recordOf(image, QStringLiteral("Quarterly report.txt"));
    ASSERT_NE(reportRecord, 0u);
    const qint64 flagsAt = recordOffset(facts, reportRecord) + 0x16;
    ASSERT_EQ(readAt(image, flagsAt, 1), QByteArray(1, '\x01'));
    patch(image, flagsAt, QByteArray(1, '\0'));

    attach(image, 0, 0);
    deepScan(true);
    const std::map<QString, const Found*> listed = paths();
    const auto reportEntry = listed.find(QStringLiteral("Quarterly report.txt"));
    ASSERT_NE(reportEntry, listed.end());
    EXPECT_TRUE(reportEntry->second->record.isDeleted());
    EXPECT_EQ(dataOf(*reportEntry->second), report);
    ASSERT_NE(listed.find(QStringLiteral("kept.bin")), listed.end());
    EXPECT_FALSE(listed.at(QStringLiteral("kept.bin"))->record.isDeleted());

    std::map<QByteArray, const Found*> carved;
    for (const auto& [path, f] : listed) {
        if (!(f->record.flags & kEntryCarved) || f->record.isFolder())
            continue;
        EXPECT_TRUE(path.startsWith(QStringLiteral("Raw Data/"))) << path.toStdString();
        EXPECT_TRUE(engine.IsFreeCluster(f->record.startLocation)) << path.toStdString();
        carved[sha256(dataOf(*f))] = f;
    }
    ASSERT_EQ(carved.count(sha256(jpegBytes)), 1u);
    ASSERT_EQ(carved.count(sha256(pngBytes)), 1u);
    EXPECT_EQ(carved.at(sha256(jpegBytes))->record.startLocation, jpegCluster);
    EXPECT_EQ(carved.at(sha256(pngBytes))->record.startLocation, pngCluster);
    // The free ranges end before start + count: the cluster after a range
    // is in use.
    for (const ClusterRange& r : engine.ClusterRanges) {
        EXPECT_TRUE(engine.IsFreeCluster(r.start + r.count - 1));
        EXPECT_FALSE(engine.IsFreeCluster(r.start + r.count));
        EXPECT_EQ(free.count(r.start), 1u);
        EXPECT_EQ(free.count(r.start + r.count), 0u);
    }
}

// The sector search reads the volume in 8 MiB windows on a grid that starts
// behind $MFT's first run, several windows ahead at once. A volume made by
// mkntfs holds, across the windows' edges: two copies of a file's record
// that start in a window's last sector, one as it is and one renamed; a JPEG
// whose header is in a window's last cluster; a BMP longer than a window that
// starts shortly before a window's edge, so that the search jumps over the
// window read ahead behind it; and a PNG right behind the BMP. The search
// reads each copy whole: the one as it is is known as the file's record
// already (the file is listed once), the renamed one is listed with its new
// name and its file reads back. The pictures are carved byte-identical from
// their clusters. With a blank sector unreadable in the window that holds the
// first copy's second half, so that the window's whole read fails and it is
// read again in pieces, the same is found and the scan's record holds that
// sector alone.
TEST_F(NtfsDeepScan, RecordsAndPicturesAcrossTheSearchWindowsEdgesAreFoundWhole)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("ifind");
    QDR_REQUIRE_TOOL("blkls");
    const QString image = dir.filePath(QStringLiteral("edges.img"));
    makeVolume(image, 96ll * 1024 * 1024);
    ASSERT_FALSE(HasFatalFailure());
    QByteArray kept;
    for (int i = 0; kept.size() < 7000; ++i)
        kept += QStringLiteral("line %1 of a file whose record is copied\n").arg(i).toLatin1();
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("kept.txt")), kept));
    ASSERT_TRUE(run(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("kept.txt")), QStringLiteral("kept.txt")}));

    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    const QString bmp = dir.filePath(QStringLiteral("b.bmp"));
    const QString png = dir.filePath(QStringLiteral("c.png"));
    ASSERT_TRUE(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("320x200"),
                                                 QStringLiteral("plasma:fractal"), QStringLiteral("-quality"),
                                                 QStringLiteral("85"), jpeg}));
    ASSERT_TRUE(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1800x1750"),
                                                 QStringLiteral("gradient:red-blue"), bmp}));
    ASSERT_TRUE(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("120x90"),
                                                 QStringLiteral("gradient:green-white"), png}));
    const QByteArray jpegBytes = testutil::readFile(jpeg);
    const QByteArray bmpBytes = testutil::readFile(bmp);
    const QByteArray pngBytes = testutil::readFile(png);
    ASSERT_GT(jpegBytes.size(), 4096);
    ASSERT_FALSE(pngBytes.isEmpty());

    const BootFacts facts = bootFacts(image);
    const std::uint64_t spc = facts.clusterBytes / 512;
    constexpr std::uint64_t kWindowSectors = 16384;
    ASSERT_EQ(kWindowSectors % spc, 0u);
    ASSERT_GT(static_cast<std::uint64_t>(bmpBytes.size()), (kWindowSectors + 1024) * 512)
        << "the BMP covers a whole window";
    // The grid starts behind $MFT's first run (record 0's first data run).
    QByteArray mft = readAt(image, recordOffset(facts, 0), 1024);
    auto* rec = reinterpret_cast<std::uint8_t*>(mft.data());
    ASSERT_TRUE(ntfs::ApplyFixup(rec));
    const std::optional<std::uint32_t> data = ntfs::FindAttribute(rec, ntfs::kData);
    ASSERT_TRUE(data.has_value());
    const std::uint8_t* firstRun = rec + *data + bytes::le16(rec + *data + 0x20);
    const unsigned lengthBytes = firstRun[0] & 0x0F;
    const unsigned offsetBytes = firstRun[0] >> 4;
    std::uint64_t length = 0;
    std::uint64_t lcn = 0;
    for (unsigned k = 0; k < lengthBytes; ++k)
        length |= static_cast<std::uint64_t>(firstRun[1 + k]) << (8 * k);
    for (unsigned k = 0; k < offsetBytes; ++k)
        lcn |= static_cast<std::uint64_t>(firstRun[1 + lengthBytes + k]) << (8 * k);
    ASSERT_EQ(lcn, facts.mftCluster);
    const std::uint64_t gridStart = (lcn + length) * spc;
    const auto edge = [&](std::uint64_t k) { return gridStart + k * kWindowSectors; };   // sector

    // Where everything goes must be free, as sleuthkit sees it.
    const std::set<std::uint64_t> free = freeClusters(image);
    const auto freeSectors = [&](std::uint64_t sector, std::uint64_t bytes) {
        for (std::uint64_t c = sector / spc; c <= (sector * 512 + bytes - 1) / facts.clusterBytes; ++c)
            if (!free.count(c))
                return false;
        return true;
    };
    const std::uint64_t sameSector = edge(1) - 1;
    const std::uint64_t badSector = edge(1) + 4096;
    const std::uint64_t renamedSector = edge(5) - 1;
    const std::uint64_t jpegSector = edge(2) - spc;
    const std::uint64_t bmpSector = edge(3) - 512;
    const std::uint64_t pngSector = (bmpSector * 512 + static_cast<std::uint64_t>(bmpBytes.size()) +
                                     facts.clusterBytes - 1) / facts.clusterBytes * spc;
    ASSERT_TRUE(freeSectors(sameSector, 1024));
    ASSERT_TRUE(freeSectors(renamedSector, 1024));
    ASSERT_TRUE(freeSectors(badSector, 512));
    ASSERT_TRUE(freeSectors(jpegSector, static_cast<std::uint64_t>(jpegBytes.size())));
    ASSERT_TRUE(freeSectors(bmpSector, static_cast<std::uint64_t>(bmpBytes.size())));
    ASSERT_TRUE(freeSectors(pngSector, static_cast<std::uint64_t>(pngBytes.size())));
    ASSERT_GT(pngSector, edge(4)) << "the search jumps over window 3";

    // kept.txt's record, renamed qept.txt (its first name's first unit),
    // its fix-up left as it is.
    const std::uint32_t keptRecord = recordOf(image, QStringLiteral("kept.txt"));
    ASSERT_NE(keptRecord, 0u);
    const QByteArray same = readAt(image, recordOffset(facts, keptRecord), 1024);
    QByteArray copy = same;
    QByteArray fixed = copy;
    auto* fixedRec = reinterpret_cast<std::uint8_t*>(fixed.data());
    ASSERT_TRUE(ntfs::ApplyFixup(fixedRec));
    const std::optional<std::uint32_t> name = ntfs::FindAttribute(fixedRec, ntfs::kFileName);
    ASSERT_TRUE(name.has_value());
    const std::uint32_t nameAt = *name + bytes::le16(fixedRec + *name + 20) + 0x42;
    ASSERT_LT(nameAt % 512, 508u);
    ASSERT_EQ(copy.mid(nameAt, 2), QByteArray("k\0", 2));
    copy[nameAt] = 'q';

    patch(image, static_cast<qint64>(sameSector * 512), same);
    patch(image, static_cast<qint64>(renamedSector * 512), copy);
    patch(image, static_cast<qint64>(jpegSector * 512), jpegBytes);
    patch(image, static_cast<qint64>(bmpSector * 512), bmpBytes);
    patch(image, static_cast<qint64>(pngSector * 512), pngBytes);

    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a blank sector unreadable" : "all readable");
        sink.entries.clear();
        sink.roots = 0;
        if (previous)
            platform::installBlockDeviceProvider(std::move(previous));
        attach(image);
        test_support::installFailingSource();
        test_support::failingReads() = {};
        if (failing)
            test_support::failingReads().failSectors(badSector);
        UnreadableRanges ranges;
        {
            const UnreadableRangeScope scope(&ranges);
            deepScan(true);
        }
        test_support::failingReads() = {};

        const std::map<QString, const Found*> listed = paths();
        ASSERT_EQ(listed.count(QStringLiteral("qept.txt")), 1u);
        EXPECT_EQ(dataOf(*listed.at(QStringLiteral("qept.txt"))), kept);
        EXPECT_EQ(std::count_if(sink.entries.begin(), sink.entries.end(),
                                [](const Found& f) { return f.name == QStringLiteral("kept.txt"); }),
                  1);
        std::map<QByteArray, std::uint64_t> carved;   // SHA-256 -> first cluster
        for (const auto& [path, f] : listed)
            if ((f->record.flags & kEntryCarved) && !f->record.isFolder())
                carved[sha256(dataOf(*f))] = f->record.startLocation;
        for (const auto& [original, sector] : {std::pair{jpegBytes, jpegSector}, std::pair{bmpBytes, bmpSector},
                                               std::pair{pngBytes, pngSector}}) {
            const auto it = carved.find(sha256(original));
            ASSERT_NE(it, carved.end()) << "the picture at sector " << sector;
            EXPECT_EQ(it->second, sector / spc);
        }
        const std::vector<UnreadableRange> bad{{badSector, 1, platform::ReadError::Io}};
        EXPECT_EQ(ranges.ranges(), failing ? bad : std::vector<UnreadableRange>{});
    }
}

// A FAT16 volume formatted over with mkntfs -Q: its directory clusters are
// listed under "FAT Folders" with the files they name, and the files read
// back from the FAT area.
TEST_F(NtfsDeepScan, FatFoldersInsideTheVolume)
{
    const QByteArray letter = QByteArray("a letter kept on the old FAT volume\n").repeated(300);
    QString image;
    fatUnderNtfsImage(letter, image);
    if (HasFatalFailure() || IsSkipped())
        return;

    attach(image);
    deepScan(false);
    const std::map<QString, const Found*> listed = paths();
    const Found* file = nullptr;
    for (const auto& [path, f] : listed)
        if (path.startsWith(QStringLiteral("FAT Folders/")) && path.endsWith(QStringLiteral("/Old ones/Letter to Ann.txt")))
            file = f;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->record.fsCode, kEntryFat);
    EXPECT_EQ(file->record.size, static_cast<std::uint64_t>(letter.size()));
    EXPECT_EQ(engine.FatSectorsPerCluster, 8);
    EXPECT_EQ(dataOf(*file), letter);
}

// The same volume with 40 notes beside the letter, an NTFS file on it and
// two unreadable sectors: the second sector of the entries of the FAT folder
// "Old ones", the second half of the file's record. Both are still listed,
// flagged as partly unreadable and counted; the letter (in the folder's first
// sector) is listed and reads back, the notes from the lost sector on are
// not, and no other folder is flagged; both sectors are in the scan's record of
// unreadable ranges.
TEST_F(NtfsDeepScan, UnreadableSectorsFlagTheFatFolderAndTheRecordThatHoldThem)
{
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ifind");
    const QByteArray letter = QByteArray("a letter kept on the old FAT volume\n").repeated(300);
    QString image;
    fatUnderNtfsImage(letter, image, 40);
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("kept.txt")), QByteArray(5000, 'k')));
    ASSERT_TRUE(run(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("kept.txt")), QStringLiteral("kept.txt")}));
    const std::uint32_t kept = recordOf(image, QStringLiteral("kept.txt"));
    ASSERT_NE(kept, 0u);
    const std::uint64_t recordSecondHalf = static_cast<std::uint64_t>(recordOffset(bootFacts(image), kept)) / 512 + 1;
    // The sector after the one that holds the letter's entry (the folder's
    // first, with "." and ".."), in the folder's first cluster (8 sectors).
    const QByteArray bytes = readAt(image, 0, QFileInfo(image).size());
    const qsizetype entry = bytes.indexOf(QByteArray("LETTER~1TXT", 11));
    ASSERT_GT(entry, 0);
    const std::uint64_t folderSector = static_cast<std::uint64_t>(entry) / 512 + 1;

    attach(image);
    test_support::installFailingSource();
    test_support::failingReads().failSectors(recordSecondHalf);
    test_support::failingReads().failSectors(folderSector);
    UnreadableRanges ranges;
    {
        const UnreadableRangeScope scope(&ranges);
        deepScan(false);
    }
    test_support::failingReads() = {};

    const std::map<QString, const Found*> listed = paths();
    const Found* folder = nullptr;
    const Found* file = nullptr;
    const Found* record = nullptr;
    for (const auto& [path, f] : listed) {
        if (path.startsWith(QStringLiteral("FAT Folders/")) && path.endsWith(QStringLiteral("/Old ones")))
            folder = f;
        if (path.startsWith(QStringLiteral("FAT Folders/")) && path.endsWith(QStringLiteral("/Old ones/Letter to Ann.txt")))
            file = f;
        if (f->record.fsCode == kEntryNtfs && f->name == QStringLiteral("kept.txt"))
            record = f;
    }
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(folder->record.flags & kEntryPartlyUnreadable);
    EXPECT_FALSE(file->record.flags & kEntryPartlyUnreadable);
    int notes = 0;
    for (const auto& [path, f] : listed) {
        notes += path.contains(QStringLiteral("/Old ones/NOTE"));
        if (f->record.fsCode == kEntryFat && f != folder) {
            EXPECT_FALSE(f->record.flags & kEntryPartlyUnreadable) << path.toStdString();
        }
    }
    // 16 entries a sector: the first holds ".", "..", the letter's and some
    // notes; the walk ends at the zeroed second sector, the notes from there
    // on are lost.
    EXPECT_GT(notes, 0);
    EXPECT_LT(notes, 40);
    EXPECT_EQ(dataOf(*file), letter);
    EXPECT_TRUE(record->record.flags & kEntryPartlyUnreadable);
    EXPECT_EQ(record->record.size, 5000u);
    EXPECT_GE(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 2u);
    std::set<std::uint64_t> recorded;
    for (const UnreadableRange& r : ranges.ranges())
        for (std::uint64_t s = r.start; s < r.end(); ++s)
            recorded.insert(s);
    EXPECT_TRUE(recorded.count(recordSecondHalf));
    EXPECT_TRUE(recorded.count(folderSector));
}

// Two folders whose records name each other as parent: the walk ends, both
// are listed once, and their files with them.
TEST_F(NtfsDeepScan, FoldersThatNameEachOtherAsParents)
{
    QDR_REQUIRE_TOOL("ifind");
    const QString image = treeImage();
    const BootFacts facts = bootFacts(image);
    const std::uint32_t docs = recordOf(image, QStringLiteral("Docs"));
    const std::uint32_t sub0 = recordOf(image, QStringLiteral("Docs/sub0"));
    ASSERT_NE(docs, 0u);
    ASSERT_NE(sub0, 0u);
    // Points the first name's parent reference of `record` at `parent`.
    auto setParent = [&](std::uint32_t record, std::uint32_t parent) {
        QByteArray raw = readAt(image, recordOffset(facts, record), 1024);
        auto* rec = reinterpret_cast<std::uint8_t*>(raw.data());
        ASSERT_TRUE(ntfs::ApplyFixup(rec));
        const std::optional<std::uint32_t> at = ntfs::FindAttribute(rec, ntfs::kFileName);
        ASSERT_TRUE(at.has_value());
        const std::uint32_t value = *at + bytes::le16(rec + *at + 20);
        ASSERT_LT(value % 512, 500u);
        QByteArray reference(8, '\0');
        bytes::putLe32(reinterpret_cast<std::uint8_t*>(reference.data()), parent);
        patch(image, recordOffset(facts, record) + value, reference.left(4));
    };
    setParent(docs, sub0);
    setParent(sub0, docs);

    attach(image);
    deepScan(false);
    std::map<QString, int> names;
    for (const Found& f : sink.entries)
        ++names[f.name];
    EXPECT_EQ(names[QStringLiteral("Docs")], 1);
    EXPECT_EQ(names[QStringLiteral("file1.txt")], 1);
    const std::map<QString, const Found*> listed = paths();
    const QString lost = QStringLiteral("Lost Folders/Folder %1/Docs/sub0/file1.txt").arg(sub0);
    EXPECT_EQ(listed.count(lost), 1u) << lost.toStdString();
}

// A stop during the sector search leaves it: the result pass still runs and
// reports what was found ($MFT is searched first, so every record is
// there), and the scan still ends as stopped.
TEST_F(NtfsDeepScan, StopDuringTheSearchStillReportsWhatWasFound)
{
    const QString image = treeImage();
    QObject::connect(&engine, &ScanEngine::ProcessInfo, [](const QString& text) {
        if (text.startsWith(QStringLiteral("Reading Cluster")))
            GlobalAppInstance().scan.StopRequested = 1;
    });
    attach(image);
    deepScan(false);
    EXPECT_EQ(GlobalAppInstance().scan.PhaseText, QStringLiteral("Phase 4 of 4"));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1);
    GlobalAppInstance().scan.StopRequested = 0;
    expectManifest();
}

// Every record is listed once, whether the search met it inside $MFT, in
// the $MFT mirror or both: no folder holds a name twice, and the system
// files carry the times of their own records.
TEST_F(NtfsDeepScan, EveryRecordIsListedOnceWithTheTimesOfItsRecord)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    const QString made = dir.filePath(QStringLiteral("made.img"));
    {
        QFile f(made);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32ll * 1024 * 1024));
    }
    ASSERT_TRUE(run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), made}));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("src.txt")), QByteArray(100 + 3000 * i, 'a' + i)));
        ASSERT_TRUE(run(QStringLiteral("ntfscp"), {made, dir.filePath(QStringLiteral("src.txt")),
                                                   QStringLiteral("file %1.txt").arg(i)}));
    }
    // FILETIME of 2020-01-01 and of a day from now.
    const std::uint64_t since = (1577836800ull + 11644473600ull) * 10000000ull;
    const std::uint64_t until =
        (static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch()) + 86400 + 11644473600ull) * 10000000ull;
    for (const QString& image : {made, treeImage()}) {
        SCOPED_TRACE(image.toStdString());
        sink.entries.clear();
        sink.roots = 0;
        attach(image);
        deepScan(false);
        std::map<std::pair<std::uint32_t, QString>, int> names;
        for (const Found& f : sink.entries) {
            const int seen = ++names[std::make_pair(f.record.parentId, f.name)];
            EXPECT_EQ(seen, 1) << f.name.toStdString() << " in " << f.record.parentId;
        }
        const std::map<QString, const Found*> listed = paths();
        for (const char* system : {"$MFT", "$MFTMirr", "$LogFile", "$Volume", "$AttrDef", "$Bitmap", "$UpCase"}) {
            const auto it = listed.find(QString::fromLatin1(system));
            ASSERT_NE(it, listed.end()) << system;
            EXPECT_GE(it->second->record.modifyTime, since) << system;
            EXPECT_LE(it->second->record.modifyTime, until) << system;
            EXPECT_GE(it->second->record.createTime, since) << system;
        }
        if (image == made) {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(listed.count(QStringLiteral("file %1.txt").arg(i)), 1u) << i;
        }
    }
}

// A deep scan of a 64 GiB volume stopped during a phase that reads the
// whole volume reads little more after the stop, the listing pass after the
// stop included, and still reports what it found:
// phase 1 (the cluster-size search, run because the boot sectors are gone)
// and phase 3 (the sector search, after $MFT was searched).
TEST_F(NtfsDeepScan, AStopInALongPhaseOfA64GiBVolumeTakesEffectAtOnce)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    struct Case {
        const char* name;
        bool bootSectorsGone;
        const char* phase;
    } cases[] = {{"phase 1", true, "Phase 1 of 4"}, {"phase 3", false, "Phase 3 of 4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.entries.clear();
        sink.roots = 0;
        const QString image = dir.filePath(QStringLiteral("big.img"));
        QFile::remove(image);
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(64ll << 30));
        }
        ASSERT_TRUE(run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}));
        ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("kept.txt")), QByteArray(5000, 'k')));
        ASSERT_TRUE(run(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("kept.txt")), QStringLiteral("kept.txt")}));
        if (c.bootSectorsGone) {
            patch(image, 0, QByteArray(512, '\0'));
            patch(image, (64ll << 30) - 512, QByteArray(512, '\0'));
        }
        attach(image);

        std::atomic<bool> inPhase{false};
        std::atomic<bool> searching{false};
        const QString phase = QString::fromLatin1(c.phase);
        auto phaseWatch = QObject::connect(&engine, &ScanEngine::ResetProgress, [&] {
            inPhase = GlobalAppInstance().scan.PhaseText == phase;
        });
        // Phase 3 searches $MFT first; the stop comes once the search of the
        // rest of the volume has begun.
        auto searchWatch = QObject::connect(&engine, &ScanEngine::ProcessInfo, [&](const QString& text) {
            if (text.startsWith(QStringLiteral("Reading")))
                searching = true;
        });
        const testutil::StopTiming t = testutil::StopDuringPhase([&] { deepScan(false); },
                                                                 [&] { return inPhase.load() && searching.load(); });
        QObject::disconnect(phaseWatch);
        QObject::disconnect(searchWatch);
        ASSERT_TRUE(t.reached);
        EXPECT_TRUE(t.stoppedInPhase) << "the phase ended before the stop";
        ASSERT_TRUE(t.returned);
        testutil::ExpectStopped(t);
        EXPECT_EQ(sink.roots, 1) << "the result is kept";
        if (!c.bootSectorsGone) {
            EXPECT_EQ(paths().count(QStringLiteral("kept.txt")), 1u) << "what $MFT gave is reported";
        }
        QFile::remove(image);
    }
}

// With both boot sectors gone and no cluster size known, the size is voted
// from the records' allocation against their runs, for small and large
// clusters alike; the files then read back through the found records.
TEST_F(NtfsDeepScan, ClusterSizeFromRecordsWhenTheBootSectorsAreGone)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    for (int clusterBytes : {1024, 16384}) {
        SCOPED_TRACE(clusterBytes);
        sink.entries.clear();
        sink.roots = 0;
        const QString image = dir.filePath(QStringLiteral("c%1.img").arg(clusterBytes));
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(32ll * 1024 * 1024));
        }
        ASSERT_TRUE(run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                     QStringLiteral("-c"), QString::number(clusterBytes), image}));
        std::map<QString, QByteArray> files;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("part %1.dat").arg(i);
            QByteArray data;
            for (int k = 0; data.size() < 3000 + i * 7000; ++k)
                data += QByteArray::number(k * (i + 3)) + ',';
            ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("src.dat")), data));
            ASSERT_TRUE(run(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("src.dat")), name}));
            files[name] = data;
        }
        patch(image, 0, QByteArray(512, '\0'));
        patch(image, QFileInfo(image).size() - 512, QByteArray(512, '\0'));
        attach(image);
        deepScan(false);
        EXPECT_EQ(engine.sectorsPerCluster(), clusterBytes / 512);
        const std::map<QString, const Found*> listed = paths();
        for (const auto& [name, data] : files) {
            const auto it = listed.find(name);
            ASSERT_NE(it, listed.end()) << name.toStdString();
            EXPECT_EQ(dataOf(*it->second), data) << name.toStdString();
        }
    }
}

// A stop in each phase of the deep scan on a slow source (every read takes
// 20 ms, as on a failing disk), asked for once the phase is under way, ends
// the scan reading little more (ExpectStopped's bounds), in the listing
// pass after the stop too, and the scan ends as stopped; the same scan let
// go on from that point (the control of each row) reads more than the
// bounds allow, so a stop ignored fails the row. Phase 1 runs only when the
// boot sectors are gone.
TEST_F(NtfsDeepScan, EachPhaseStoppedOnASlowSourceReadsWithinTheBoundThatGoingOnPasses)
{
    GlobalApp& app = GlobalAppInstance();
    const struct {
        int phase;
        bool bootSectorsGone;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases)
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE(std::to_string(c.phase) + (at == testutil::AtStopPoint::GoOn ? ", going on" : ", stopped"));
            sink.entries.clear();
            sink.roots = 0;
            const QString image = treeImage();
            if (c.bootSectorsGone) {
                patch(image, 0, QByteArray(512, '\0'));
                patch(image, QFileInfo(image).size() - 512, QByteArray(512, '\0'));
            }
            if (previous)
                platform::installBlockDeviceProvider(std::move(previous));
            attach(image);
            test_support::installFailingSource();
            test_support::failingReads() = {};
            test_support::failingReads().onRead = [](std::uint64_t) { QThread::msleep(20); };
            std::atomic<bool> inPhase{false};
            const QString wanted = QStringLiteral("Phase %1 of 4").arg(c.phase);
            auto watch = QObject::connect(&engine, &ScanEngine::ResetProgress, [&] { inPhase = app.scan.PhaseText == wanted; });
            const testutil::StopTiming t =
                testutil::StopDuringPhase([&] { deepScan(false); }, [&] { return inPhase.load(); }, 20, 60000, at);
            QObject::disconnect(watch);
            test_support::failingReads() = {};
            ASSERT_TRUE(t.returned);
            testutil::ExpectStopRow(t, at);
        }
}
