// The FAT engine on images with damaged or unusual structures: backup boot
// sector, FAT copy choice, directories spread over clusters, cycles, the
// deleted-file probe, category filters, folder locations and saved sources.
#include "engines/fat/tests/fat_fixture.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace fattest;

namespace {

// Fixture for the tests that need real FAT images: mkfs.fat and mtools build them in a temporary
// folder, and raw byte patches then damage them. Its scan settings live in the process-wide
// GlobalApp, so what one test changes is seen by the next unless it is put back.
class FatEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("fls");
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without a folder for its images.
        ASSERT_TRUE(m_dir.isValid());
    }
    // Clears the stop flag, the folder location and the current drive, which outlive the fixture.
    // RecoverPhotos and the extension list are not reset here; the test that changes them restores
    // them itself.
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        app.scan.LocationMode = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The size is in KiB, so 40960 gives a 40 MiB image of 81920 sectors. With -C the tool creates
    // the file itself, which is why a test making several images gives each its own name.
    QString mkfs(const QString& name, const QStringList& args, int kib)
    {
        const QString image = path(name);
        Tool(QStringLiteral("mkfs.fat"), args + QStringList{QStringLiteral("-C"), image, QString::number(kib)});
        return image;
    }
    void put(const QString& image, const QString& target, const QByteArray& data)
    {
        // The counter gives each call its own host file. mcopy gets the full target path, so the
        // host name does not show up in the image.
        const QString host = path(QStringLiteral("host%1").arg(++m_files));
        ASSERT_TRUE(testutil::writeFile(host, data));
        // The "::" prefix is how mtools addresses the image rather than a host path.
        Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::") + target});
    }
    void mmd(const QString& image, const QStringList& folders)
    {
        QStringList args;
        for (const QString& f : folders)
            args << QStringLiteral("::") + f;
        Mtools(QStringLiteral("mmd"), image, args);
    }
    // Overwrites bytes in place at an absolute offset; ReadWrite does not truncate, so the rest of
    // the image stays as it was. A failed assertion leaves only this helper, and the calling test
    // continues with its failure recorded.
    static void patch(const QString& image, qint64 offset, const QByteArray& bytes)
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(offset));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Returns an empty array when the file cannot be opened or positioned, and a shorter one when
    // the range runs over the end of the file.
    static QByteArray readAt(const QString& image, qint64 offset, qint64 size)
    {
        QFile f(image);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
            return {};
        return f.read(size);
    }
    // Offset of the directory entry with this 8.3 name field (11 bytes) and attribute.
    static qint64 findEntry(const QString& image, const QByteArray& name11, std::uint8_t attr)
    {
        const QByteArray all = testutil::readFile(image);
        // Directory entries are 32 bytes long and sectors start on multiples of 32, so a hit at
        // another offset is file content or part of another structure. The attribute byte at
        // offset 11 then tells a folder (0x10) from a file (0x20) of the same name. The search
        // resumes one byte after a rejected hit, and the first match in image order wins.
        for (qsizetype at = all.indexOf(name11); at >= 0; at = all.indexOf(name11, at + 1))
            if (at % 32 == 0 && static_cast<std::uint8_t>(all[at + 11]) == attr)
                return at;
        return -1;
    }

    // Selects the image and scans it in one step. Tests that must change a global setting between
    // selection and scan, such as the stop flag or the chosen folder, call the two functions
    // themselves.
    std::vector<Listed> scan(CDosPartition& engine, RecordingSink& sink, const QString& image, bool allTypes = true)
    {
        SelectImageVolume(image, allTypes);
        return QuickScanImage(engine, sink, image);
    }
    // Blanks the engine's record in each entry so that two listings compare by their remaining
    // fields alone. It works on a copy, so a listing passed by name keeps the records that
    // ReadBack needs.
    static std::vector<Listed> stripped(std::vector<Listed> l)
    {
        for (Listed& e : l)
            e.record = {};
        return l;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace

TEST_F(FatEngine, DamagedBootSectorIsReplacedByItsBackup)
{
    const QString image = mkfs(QStringLiteral("backup.img"), {QStringLiteral("-F"), QStringLiteral("32")}, 40960);
    mmd(image, {QStringLiteral("/docs")});
    put(image, QStringLiteral("/docs/Report for the year.txt"), Bytes(3000, 1));
    CDosPartition intact;
    RecordingSink intactSink;
    // The listing of the undamaged volume is the reference, taken before the patch with an engine
    // and sink of its own. It holds two entries, the folder and the file in it.
    const auto before = stripped(scan(intact, intactSink, image));
    ASSERT_EQ(before.size(), 2u);

    // Only sector 0 is wiped; the FAT32 backup in sector 6 stays intact.
    patch(image, 0, QByteArray(512, '\0'));
    CDosPartition engine;
    RecordingSink sink;
    int switched = 0;
    QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [&] { ++switched; });
    EXPECT_EQ(Describe(stripped(scan(engine, sink, image))), Describe(before));
    // An equal listing is not enough: the switch signal must not fire either, which shows that the
    // backup was used and not the deep scan.
    EXPECT_EQ(switched, 0);
}

TEST_F(FatEngine, NoPlausibleBootSectorSwitchesToTheDeepScanUnlessStopped)
{
    const QString image = mkfs(QStringLiteral("noboot.img"), {QStringLiteral("-F"), QStringLiteral("32")}, 40960);
    put(image, QStringLiteral("/file.txt"), Bytes(100, 2));
    patch(image, 0, QByteArray(512, '\0'));
    // With the backup in sector 6 wiped as well, no boot sector is left to describe the volume,
    // although the FATs and directories are still there.
    patch(image, 6 * 512, QByteArray(512, '\0'));

    for (const bool stop : {false, true}) {
        CDosPartition engine;
        RecordingSink sink;
        int shown = 0;
        int closed = 0;
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [&] { ++shown; });
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanModeClose, [&] { ++closed; });
        SelectImageVolume(image);
        // The flag is set after selection and directly before the scan, so in the second round the
        // scan starts out already stopped.
        GlobalAppInstance().scan.StopRequested = stop ? 1 : 0;
        QuickScanImage(engine, sink, image);
        // Both signals must fire once or not at all: a notice that is shown has to be closed
        // again, and a stopped scan shows none and leaves DeepMode at 0.
        EXPECT_EQ(shown, stop ? 0 : 1) << stop;
        EXPECT_EQ(closed, stop ? 0 : 1) << stop;
        EXPECT_EQ(engine.DeepMode, stop ? 0 : 1) << stop;
        EXPECT_EQ(sink.roots, 0);
    }
}

TEST_F(FatEngine, FatCopyChoice)
{
    // FAT16 with one-sector clusters: copy 1 starts at sector 1 (mkfs.fat -R 1).
    struct Row {
        const char* what;
        int damage;   // 0 none, 1 copy 1 has bad entries, 2 copy 1 without media bytes, 3 a chain sector of copy 1 zeroed
        std::uint8_t chainMode;
        QStringList phases;
    };
    const Row rows[] = {
        {"identical copies", 0, 0, {QStringLiteral("Phase 1 of 5"), QStringLiteral("Phase 5 of 5")}},
        {"copy 1 with bad entries", 1, 1,
         {QStringLiteral("Phase 1 of 5"), QStringLiteral("Phase 2 of 5"), QStringLiteral("Phase 3 of 5"),
          QStringLiteral("Phase 4 of 5"), QStringLiteral("Phase 5 of 5")}},
        {"copy 1 without media bytes", 2, 1, {QStringLiteral("Phase 4 of 5"), QStringLiteral("Phase 5 of 5")}},
        {"a sector of copy 1 wiped", 3, 0,
         {QStringLiteral("Phase 1 of 5"), QStringLiteral("Phase 2 of 5"), QStringLiteral("Phase 3 of 5"),
          QStringLiteral("Phase 4 of 5"), QStringLiteral("Phase 5 of 5")}},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Each row damages its image, so each gets a fresh one.
        const QString image = mkfs(QStringLiteral("copies%1.img").arg(++n),
                                   {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("1"),
                                    QStringLiteral("-R"), QStringLiteral("1")},
                                   20480);
        // 300 * 512 + 7 bytes take 301 one-sector clusters. A FAT16 sector holds 256 entries, so
        // the chain runs on into the second sector of the FAT, which is where two of the damages
        // are placed.
        const QByteArray content = Bytes(300 * 512 + 7, 3);
        put(image, QStringLiteral("/big.bin"), content);
        // Offset 22 of the boot sector holds the 16-bit number of sectors per FAT, compared with
        // the engine's own value at the end.
        const std::uint32_t spf = bytes::le16(reinterpret_cast<const std::uint8_t*>(readAt(image, 22, 2).constData()));
        // One reserved sector of 512 bytes precedes the first FAT copy.
        const qint64 copy1 = 512;
        // Byte 10 of the second FAT sector is entry 256 + 5 = 261, so entries 261 to 263 become
        // 0xFFF0. That is cluster 65520, while 20480 KiB give at most 40960 one-sector clusters.
        if (row.damage == 1) {
            // Three entries of copy 1 point far beyond the volume's clusters.
            patch(image, copy1 + 512 + 10, QByteArray("\xF0\xFF\xF0\xFF\xF0\xFF", 6));
        } else if (row.damage == 2) {
            // The first entry starts with the media byte; zeroing three bytes clears it and the
            // two bytes after it but touches no entry of the file's chain.
            patch(image, copy1, QByteArray(3, '\0'));
        } else if (row.damage == 3) {
            // Clears entries 256 to 511, and with them the tail of the file's chain. Zero means a
            // free cluster, not one out of range, so this damage differs from the first and is
            // expected to leave the chain mode at 0.
            patch(image, copy1 + 512, QByteArray(512, '\0'));
        }
        CDosPartition engine;
        RecordingSink sink;
        auto phases = std::make_shared<QStringList>();
        // The phase text is read at the moment of the signal, so the engine has to set it before
        // it emits ResetProgress; the other way round the list would hold the previous phase's
        // text.
        QObject::connect(&engine, &ScanEngine::ResetProgress,
                         [phases] { phases->append(GlobalAppInstance().scan.PhaseText); });
        const auto listing = scan(engine, sink, image);
        EXPECT_EQ(engine.chainMode(), row.chainMode) << row.what;
        EXPECT_EQ(*phases, row.phases) << row.what;
        ASSERT_EQ(listing.size(), 1u) << row.what;
        bool ok = false;
        // Whatever copy the engine settles on, the file must come back whole in every row,
        // including the tail whose entries were damaged in copy 1.
        EXPECT_EQ(ReadBack(engine, listing[0].record, &ok), content) << row.what;
        EXPECT_TRUE(ok) << row.what;
        EXPECT_EQ(engine.SectorsPerFat, spf);
    }
}

TEST_F(FatEngine, Fat32RootClusterOutsideTheVolumeIsWalkedFromClusterTwo)
{
    const QString image = mkfs(QStringLiteral("root.img"), {QStringLiteral("-F"), QStringLiteral("32")}, 40960);
    put(image, QStringLiteral("/in the root.txt"), Bytes(10, 4));
    // Little-endian 0x0FFFFFF0, far above any cluster number of a 40 MiB volume.
    const QByteArray huge("\xF0\xFF\xFF\x0F", 4);
    patch(image, 44, huge);
    // The backup gets the same value, otherwise the engine could take a valid root cluster from
    // there and the fallback would go untested.
    patch(image, 6 * 512 + 44, huge);
    CDosPartition engine;
    RecordingSink sink;
    const auto listing = scan(engine, sink, image);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].path, QStringLiteral("in the root.txt"));
    // mkfs.fat puts the root directory in cluster 2, so the fallback finds the file as well as a
    // legal number.
    EXPECT_EQ(engine.RootCluster, 2u);
}

TEST_F(FatEngine, DirectoriesAreReadToTheirEndWhateverTheirFirstClusterHeld)
{
    // FAT32 with one-sector clusters (16 entries): the root's first cluster
    // holds only folders; a sub-folder's first cluster holds only deleted
    // folders. The files after them are in later clusters.
    const QString image = mkfs(QStringLiteral("clusters.img"),
                               {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1")}, 40960);
    QStringList rootFolders;
    // Short upper-case names take one 32-byte entry each, so 16 folders fill the root's first
    // 512-byte cluster exactly.
    for (int i = 0; i < 16; ++i)
        rootFolders << QStringLiteral("/DIR%1").arg(i);
    mmd(image, rootFolders);
    QStringList subFolders;
    // Fourteen folders plus the "." and ".." entries again make 16, one full cluster.
    for (int i = 0; i < 14; ++i)
        subFolders << QStringLiteral("/DIR0/SUB%1").arg(i);
    mmd(image, subFolders);
    put(image, QStringLiteral("/after the folders.txt"), Bytes(100, 5));
    // The files are added while the sub-folders still exist. If the folders were removed first,
    // their freed entries could be reused and the file would land in the first cluster.
    put(image, QStringLiteral("/DIR0/after the deleted folders.txt"), Bytes(100, 6));
    QStringList removed;
    for (int i = 0; i < 14; ++i)
        removed << QStringLiteral("::/DIR0/SUB%1").arg(i);
    Mtools(QStringLiteral("mrd"), image, removed);

    CDosPartition engine;
    RecordingSink sink;
    const auto ours = stripped(scan(engine, sink, image));
    // fls serves as an independent reference for the whole listing, with empty files left out of
    // it.
    EXPECT_EQ(Describe(ours), Describe(WithoutEmptyFiles(FlsListing(image))));
    const auto has = [&](const char* p) {
        return std::any_of(ours.begin(), ours.end(), [&](const Listed& l) { return l.path == QLatin1String(p); });
    };
    // The two files are also checked by name, so the test cannot pass on two listings that both
    // miss them.
    EXPECT_TRUE(has("after the folders.txt"));
    EXPECT_TRUE(has("DIR0/after the deleted folders.txt"));
}

TEST_F(FatEngine, AFolderEntryPointingAtAnAncestorIsNotWalkedAgain)
{
    const QString image = mkfs(QStringLiteral("cycle.img"), {QStringLiteral("-F"), QStringLiteral("16")}, 20480);
    mmd(image, {QStringLiteral("/OUTER"), QStringLiteral("/OUTER/INNER")});
    put(image, QStringLiteral("/OUTER/INNER/f.txt"), Bytes(10, 7));
    // The attribute 0x10 picks the folder's entry in its parent; its offset is needed to copy the
    // folder's cluster number.
    const qint64 outer = findEntry(image, "OUTER      ", 0x10);
    const qint64 inner = findEntry(image, "INNER      ", 0x10);
    ASSERT_GE(outer, 0);
    ASSERT_GE(inner, 0);
    // INNER's own directory now names OUTER's cluster in its "f.txt" slot:
    // turn that file entry into a folder entry pointing back up.
    const qint64 file = findEntry(image, "F       TXT", 0x20);
    ASSERT_GE(file, 0);
    // The attribute turns the file into a folder, and the word at offset 26 gives it OUTER's first
    // cluster. On FAT16 that word is the whole cluster number. A walk that followed it would go
    // from INNER back to OUTER without end.
    patch(image, file + 11, QByteArray(1, '\x10'));
    patch(image, file + 26, readAt(image, outer + 26, 2));

    CDosPartition engine;
    RecordingSink sink;
    const auto listing = scan(engine, sink, image);
    QStringList paths;
    for (const Listed& l : listing)
        paths << l.path;
    // The redirected entry is not listed either: each folder shows up once, and nothing appears
    // below INNER.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("OUTER"), QStringLiteral("OUTER/INNER")}));
}

TEST_F(FatEngine, FoldersNestedBeyondTheDepthLimitAreListedButNotEntered)
{
    // A crafted FAT16 tree: folder k lives in cluster 3 + k and holds ".",
    // ".." and folder k + 1, 1100 levels deep.
    const QString image = mkfs(QStringLiteral("deep.img"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                             QStringLiteral("1")}, 20480);
    // The layout is read from the image's own boot sector, so the offsets follow what mkfs.fat
    // chose: reserved sectors at 14, root entries at 17, sectors per FAT at 22.
    const QByteArray boot = readAt(image, 0, 512);
    const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
    const qint64 reserved = bytes::le16(b + 14);
    const qint64 spf = bytes::le16(b + 22);
    // Sixteen 32-byte entries fit in a 512-byte sector, so 512 root entries would take 32 sectors.
    const qint64 rootSectors = bytes::le16(b + 17) / 16;
    const qint64 rootStart = (reserved + 2 * spf) * 512;
    const qint64 dataStart = rootStart + rootSectors * 512;
    // Must stay above kMaxFatFolderDepth + 1, or the tree would end before the limit is reached
    // and the test would show nothing.
    const int levels = 1100;
    // Builds one raw folder entry: name, folder attribute, date and the 16-bit first cluster in
    // little-endian order. The other fields, the size among them, stay zero.
    const auto entry = [](const QByteArray& name11, std::uint16_t cluster) {
        QByteArray e(32, '\0');
        e.replace(0, 11, name11);
        e[11] = 0x10;
        e[24] = 0x21;   // 1980-01-01
        e[26] = static_cast<char>(cluster & 0xFF);
        e[27] = static_cast<char>(cluster >> 8);
        return e;
    };
    // Starting from the FAT that mkfs.fat wrote keeps its two reserved entries valid.
    QByteArray fatCopy = readAt(image, reserved * 512, spf * 512);
    QByteArray data(levels * 512, '\0');
    for (int k = 0; k < levels; ++k) {
        const std::uint16_t cluster = static_cast<std::uint16_t>(3 + k);
        // 0xFFFF ends a chain, so each folder is exactly one cluster long. FAT16 entries are two
        // bytes, hence the offset 2 * cluster.
        bytes::putLe16(reinterpret_cast<std::uint8_t*>(fatCopy.data()) + 2 * cluster, 0xFFFF);
        // A ".." entry naming cluster 0 stands for the root directory. For k = 0 the folder is in
        // cluster 3 with parent 0 and child D00001 in cluster 4; for k = 1 it is in cluster 4 with
        // parent 3 and child in cluster 5.
        QByteArray dir = entry(".          ", cluster) + entry("..         ", k ? cluster - 1 : 0);
        if (k + 1 < levels)
            dir += entry(QStringLiteral("D%1").arg(k + 1, 5, 10, QLatin1Char('0')).toLatin1() + "     ", cluster + 1);
        // The rest of each 512-byte block stays zero, and a zero name byte ends the directory.
        data.replace(k * 512, dir.size(), dir);
    }
    patch(image, reserved * 512, fatCopy);
    // Both FAT copies get the same content, so choosing between them plays no part here.
    patch(image, (reserved + spf) * 512, fatCopy);
    patch(image, rootStart, entry("D00000     ", 3));
    patch(image, dataStart + 512, data);   // cluster 3 is one cluster after the data start

    CDosPartition engine;
    RecordingSink sink;
    const auto listing = scan(engine, sink, image);
    // The folder at the limit is still listed, but its child is not, which makes one entry more
    // than the limit itself.
    EXPECT_EQ(listing.size(), static_cast<std::size_t>(limits::kMaxFatFolderDepth + 1));
}

TEST_F(FatEngine, DeletedPdfWhoseHighClusterWordWasClearedIsFoundAtItsData)
{
    // One-sector clusters and a 36 MiB filler put the folder and the file
    // above cluster 65535; the deleted entry then loses its high word.
    const QString image = mkfs(QStringLiteral("probe.img"),
                               {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1")}, 81920);
    // 36 MiB fill 73728 one-sector clusters, so what is written next starts above cluster 65535
    // and needs a non-zero high word.
    put(image, QStringLiteral("/filler.bin"), QByteArray(36 * 1024 * 1024, 'f'));
    mmd(image, {QStringLiteral("/papers")});
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + Bytes(4000, 8);
    put(image, QStringLiteral("/papers/PAPER.PDF"), pdf);
    const QByteArray other = Bytes(2000, 9);
    put(image, QStringLiteral("/papers/NOTES.XYZ"), other);
    Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/papers/PAPER.PDF"), QStringLiteral("::/papers/NOTES.XYZ")});
    // The literal is split because the hex escape would otherwise take in the following A as a
    // third digit. 0xE5 is the deletion mark that replaces the first letter of the name.
    const qint64 entry = findEntry(image, "\xE5" "APER   PDF", 0x20);
    const qint64 notes = findEntry(image, "\xE5" "OTES   XYZ", 0x20);
    ASSERT_GE(entry, 0);
    ASSERT_GE(notes, 0);
    const std::uint16_t high = bytes::le16(reinterpret_cast<const std::uint8_t*>(readAt(image, entry + 20, 2).constData()));
    ASSERT_GT(high, 0) << "the fixture must place the file above cluster 65535";
    // Offset 20 holds the high word of the first cluster. Without it, cluster 73740 (0x1200C)
    // would read as 8204 (0x200C), which lies inside the filler.
    patch(image, entry + 20, QByteArray(2, '\0'));
    patch(image, notes + 20, QByteArray(2, '\0'));

    CDosPartition engine;
    RecordingSink sink;
    const auto listing = scan(engine, sink, image);
    const auto find = [&](const char* p) {
        return std::find_if(listing.begin(), listing.end(), [&](const Listed& l) { return l.path == QLatin1String(p); });
    };
    // The first letter is lost with the deletion mark, and the engine lists the name with an X in
    // its place.
    const auto found = find("papers/XAPER.PDF");
    ASSERT_NE(found, listing.end());
    EXPECT_TRUE(found->deleted);
    // A start above 0xFFFF shows that the cluster was not simply taken from the patched entry; the
    // byte comparison after it shows that it is the right one.
    EXPECT_GT(found->record.startLocation, 0xFFFFu);
    EXPECT_EQ(ReadBack(engine, found->record), pdf);
    // An extension without a probe keeps the cluster its entry names.
    const auto kept = find("papers/XOTES.XYZ");
    ASSERT_NE(kept, listing.end());
    EXPECT_LE(kept->record.startLocation, 0xFFFFu);
}

TEST_F(FatEngine, CategoryFilters)
{
    const QString image = mkfs(QStringLiteral("filter.img"), {QStringLiteral("-F"), QStringLiteral("16")}, 20480);
    mmd(image, {QStringLiteral("/Pictures"), QStringLiteral("/Pictures/Trip"), QStringLiteral("/Texts")});
    put(image, QStringLiteral("/root.txt"), Bytes(10, 1));
    put(image, QStringLiteral("/root.jpg"), Bytes(10, 2));
    put(image, QStringLiteral("/Pictures/Trip/beach.jpg"), Bytes(10, 3));
    put(image, QStringLiteral("/Texts/notes.txt"), Bytes(10, 4));

    struct Row {
        const char* what;
        bool photos;
        QStringList paths;
    };
    // In the photo row a folder stays only when a match lies below it, so Texts drops out. In the
    // second row neither photos nor extensions are chosen: everything inside folders is listed,
    // and the files lying directly in the root are left out.
    const Row rows[] = {
        {"photos", true,
         {QStringLiteral("Pictures"), QStringLiteral("Pictures/Trip"), QStringLiteral("Pictures/Trip/beach.jpg"),
          QStringLiteral("root.jpg")}},
        {"folders only", false,
         {QStringLiteral("Pictures"), QStringLiteral("Pictures/Trip"), QStringLiteral("Pictures/Trip/beach.jpg"),
          QStringLiteral("Texts"), QStringLiteral("Texts/notes.txt")}},
    };
    for (const Row& row : rows) {
        CDosPartition engine;
        RecoveryExtensionSet& extensions = GlobalAppInstance().store.RecoveryExtensionList;
        extensions.clear();
        if (row.photos) {
            extensions.append(QStringLiteral("JPG"));
            extensions.append(QStringLiteral("JPEG"));
        }
        RecordingSink sink;
        SelectImageVolume(image, false);
        // Set after the image is selected and before the scan, like the other scan settings in
        // these tests.
        GlobalAppInstance().scan.RecoverPhotos = row.photos ? 1 : 0;
        const auto listing = QuickScanImage(engine, sink, image);
        // The fixture's TearDown leaves these two alone, so they are put back here for the next
        // row and the tests after this one.
        GlobalAppInstance().scan.RecoverPhotos = 0;
        extensions.clear();
        QStringList paths;
        for (const Listed& l : listing)
            paths << l.path;
        EXPECT_EQ(paths, row.paths) << row.what;
    }
}

TEST_F(FatEngine, FolderLocationListsThePathThenTheFolder)
{
    // The host folder stands in for the volume's mount point.
    const QString image = mkfs(QStringLiteral("location.img"), {QStringLiteral("-F"), QStringLiteral("16")}, 20480);
    const QString mount = path(QStringLiteral("mount"));
    QDir().mkpath(mount + QStringLiteral("/Users/Me/Documents/Old"));
    mmd(image, {QStringLiteral("/Users"), QStringLiteral("/Users/Me"), QStringLiteral("/Users/Me/Documents"),
                QStringLiteral("/Users/Me/Documents/Old"), QStringLiteral("/Other")});
    // The same files are written to the image and to the host folder, so the mount point shows the
    // tree the volume holds.
    for (const char* f : {"/Users/Me/Documents/letter.txt", "/Users/Me/Documents/Old/older.txt", "/Users/Me/top.txt",
                          "/Other/o.txt"}) {
        put(image, QString::fromLatin1(f), Bytes(20, 5));
        testutil::writeFile(mount + QString::fromLatin1(f), Bytes(20, 5));
    }

    CDosPartition engine;
    RecordingSink sink;
    SelectImageVolume(image);
    GlobalApp& app = GlobalAppInstance();
    // The root path can only be set once SelectImageVolume has provided the current drive. Taking
    // it off the chosen path leaves /Users/Me/Documents as the place within the volume.
    app.drives.CurrentDrive->volume->rootPath = mount;
    app.scan.LocationMode = 3;
    app.scan.ChosenFolderPath = mount + QStringLiteral("/Users/Me/Documents");
    // The progress maximum in force when the first entry is announced.
    ulong latest = 0;
    ulong maximum = 0;
    QObject::connect(&engine, &ScanEngine::SetMaxProgressValue, [&](ulong m) { latest = m; });
    // The guard keeps the first non-zero maximum. It must already be the final count when entries
    // start to be announced, or the progress bar would run against a wrong total.
    QObject::connect(&engine, &ScanEngine::ProcessInfo, [&](const QString& text) {
        if (!maximum && text.endsWith(QLatin1String("Entries Found")))
            maximum = latest;
    });
    const auto listing = QuickScanImage(engine, sink, image);
    QStringList paths;
    for (const Listed& l : listing)
        paths << l.path;
    // The ancestors are listed as bare folders: top.txt beside Documents and the whole of Other
    // stay out. Below the chosen folder, the sub-folder and its content come before the file.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Users"), QStringLiteral("Users/Me"), QStringLiteral("Users/Me/Documents"),
                                  QStringLiteral("Users/Me/Documents/Old"), QStringLiteral("Users/Me/Documents/Old/older.txt"),
                                  QStringLiteral("Users/Me/Documents/letter.txt")}));
    // Entries under the chosen folder: Old, older.txt, letter.txt.
    EXPECT_EQ(engine.FolderFileCount, 3u);
    EXPECT_EQ(maximum, 3u);
}

// A chosen folder the volume's own directories do not lead to (here one
// outside its mount point): the quick scan searches the volume's clusters
// for folder starts itself, without switching to the deep scan; the root's
// entries then name the folders it found.
TEST_F(FatEngine, FolderLocationThatCannotBeFoundFallsBackToTheDeepPass)
{
    const QString image = mkfs(QStringLiteral("fallback.img"), {QStringLiteral("-F"), QStringLiteral("16")}, 20480);
    const QString mount = path(QStringLiteral("mount"));
    QDir().mkpath(mount);
    mmd(image, {QStringLiteral("/Docs")});
    put(image, QStringLiteral("/Docs/letter.txt"), Bytes(700, 9));

    CDosPartition engine;
    RecordingSink sink;
    SelectImageVolume(image);
    GlobalApp& app = GlobalAppInstance();
    app.drives.CurrentDrive->volume->rootPath = mount;
    app.scan.LocationMode = 3;
    // This path lies beside the mount folder and not below it, so it cannot be turned into a path
    // on the volume.
    app.scan.ChosenFolderPath = path(QStringLiteral("elsewhere/Documents"));
    int switches = 0;
    QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [&] { ++switches; });
    const auto listing = QuickScanImage(engine, sink, image);
    EXPECT_EQ(switches, 0);
    // The listing may hold more than this file, so the test looks for it alone and then reads its
    // two sectors back.
    const Listed* letter = nullptr;
    for (const Listed& l : listing)
        if (!l.folder && l.path == QLatin1String("Docs/letter.txt"))
            letter = &l;
    ASSERT_NE(letter, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, letter->record), Bytes(700, 9));
}

namespace {

// A FAT32 state that passes the geometry rules; rows change single fields of it. The default drive
// 0x81 belongs to no disk in the lists here, so a drive number changed by matching stands out.
FatSavedState savedState(std::uint8_t kind, const QByteArray& model, const QByteArray& serial, std::uint8_t drive = 0x81)
{
    FatSavedState s;
    s.source.drive = drive;
    s.sectorsPerFat = 300;
    s.rootCluster = 2;
    s.sectorsPerCluster = 8;
    s.fatType = 2;
    s.reservedSectors = 32;
    s.volumeStartSector = 2048;
    s.volumeSectorCount = 1000000;
    s.source.model = model;
    s.source.serial = serial;
    s.source.identityValue = 12345;
    s.source.nodeKind = kind;
    return s;
}

// The default size differs from the saved identity value 12345, so only a disk given that size
// explicitly can match by size.
void addDisk(DriveList& list, std::uint8_t kind, std::uint8_t driveNumber, const QByteArray& model,
             const QByteArray& serial, std::uint64_t sectors = 5000000)
{
    DriveListNode& node = list.append(kind, list.takeNextDriveNumber());
    DiskRecord disk;
    disk.driveNumber = driveNumber;
    disk.totalSectors = sectors;
    DiskIdentityRecord identity;
    identity.model = model;
    identity.serial = serial;
    identity.firmware = "FW1";
    identity.lbaSectors = 999;   // differs from the saved value: not compared
    disk.identity = identity;
    node.disk = disk;
}

} // namespace

TEST(FatRestore, SavedSourcesAreFoundByModelAndSerialAndReadFromTheMatchedDisk)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    addDisk(*list, kFixedDisk, 0x80, "Other Disk", "S-0");
    // The trailing spaces are padding that the saved texts lack, so the comparison has to ignore
    // them.
    addDisk(*list, kFixedDisk, 0x83, "Maker Model 1TB   ", "SER123  ");
    addDisk(*list, kRemovableDisk, 0x84, "", "", 12345);
    app.drives.list = list;
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("saved.img"));
    testutil::writeFile(imagePath, QByteArray(4096, '\0'));

    struct Row {
        const char* what;
        FatSavedState saved;
        QString imagePath;
        bool found;
        std::uint8_t drive;
        QString hint;
    };
    FatSavedState noSearch = savedState(kFixedDisk, "Gone", "X");
    // Without identity texts a disk is recognised by its size only.
    FatSavedState noTexts = savedState(kFixedDisk, "", "");
    // No disk in the list has 777 sectors, so matching by size fails too.
    noTexts.source.identityValue = 777;
    // No listed disk is called "Gone"; the row succeeds only because the search is skipped, and it
    // keeps the saved drive number.
    noSearch.source.skipDiskMatch = true;
    const Row rows[] = {
        // The disk was saved as drive 0x81 and is now 0x83.
        {"same model and serial", savedState(kFixedDisk, "Maker Model 1TB", "SER123"), {}, true, 0x83, {}},
        {"another serial", savedState(kFixedDisk, "Maker Model 1TB", "SER999"), {}, false, 0x81,
         QStringLiteral("Maker Model 1TB (SER999)")},
        {"no texts", noTexts, {}, false, 0x81, QStringLiteral("(Untitled Disk)")},
        {"removable without identity, same size", savedState(kRemovableDisk, "", ""), {}, true, 0x84, {}},
        {"no search", noSearch, {}, true, 0x81, {}},
        {"image present", savedState(kImageFixedDisk, "", ""), imagePath, true, 0x81, {}},
        {"image moved", savedState(kImageFixedDisk, "", ""), imagePath + QStringLiteral(".moved"), false, 0x81,
         imagePath + QStringLiteral(".moved")},
        {"optical drive", savedState(kOpticalDrive, "", ""), {}, true, 0x81, {}},
    };
    for (const Row& row : rows) {
        FatSavedState saved = row.saved;
        saved.source.imagePath = row.imagePath;
        CDosPartition engine;
        QStringList hints;
        QObject::connect(&engine, &CDosPartition::HintOfDrive, [&](const QString& h) { hints << h; });
        EXPECT_EQ(engine.RestoreScanSource(saved), row.found) << row.what;
        // When no disk matches, the saved number 0x81 stays in place.
        EXPECT_EQ(engine.DriveNumber, row.drive) << row.what;
        // A failed search gives exactly one hint naming what is wanted, either the disk's texts or
        // the image path; a successful one gives none.
        EXPECT_EQ(hints, row.hint.isEmpty() ? QStringList{} : QStringList{row.hint}) << row.what;
        // The geometry is restored in every row, also when the source was not found.
        EXPECT_EQ(engine.SectorsPerFat, 300u);
        EXPECT_EQ(engine.volumeStartSector(), 2048u);
        EXPECT_EQ(engine.NextEntryId, 2u);
    }
    // These tests run without the fixture, so the disks are taken out of the global list here.
    app.drives.list = std::make_shared<DriveList>();
}

// A saved geometry is held to the boot sector's plausibility rules; one that
// fails them is refused before any source is looked for, and the engine
// keeps no cluster size to read with. The deep scan's stand-in geometry is
// one a scan can have saved.
TEST(FatRestore, SavedGeometryFailingTheBootSectorRulesIsRefused)
{
    GlobalApp& app = GlobalAppInstance();
    app.drives.list = std::make_shared<DriveList>();
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("saved.img"));
    testutil::writeFile(imagePath, QByteArray(4096, '\0'));
    struct Row {
        const char* what;
        std::function<void(FatSavedState&)> change;
        bool accepted;
    };
    // Turns the FAT32 state into a plausible FAT16 one; 200 sectors per FAT and one reserved
    // sector replace the FAT32 values.
    const auto fat16 = [](FatSavedState& s) {
        s.fatType = 1;
        s.sectorsPerFat = 200;
        s.reservedSectors = 1;
    };
    const Row rows[] = {
        {"the saved geometry", [](FatSavedState&) {}, true},
        {"sectors per cluster 0", [](FatSavedState& s) { s.sectorsPerCluster = 0; }, false},
        {"sectors per cluster 3", [](FatSavedState& s) { s.sectorsPerCluster = 3; }, false},
        {"sectors per cluster 128", [](FatSavedState& s) { s.sectorsPerCluster = 128; }, true},
        {"FAT32 with 266 sectors per FAT", [](FatSavedState& s) { s.sectorsPerFat = 266; }, false},
        {"FAT32 with root cluster 0", [](FatSavedState& s) { s.rootCluster = 0; }, false},
        {"FAT a tenth of the volume", [](FatSavedState& s) { s.sectorsPerFat = 100000; }, false},
        {"unknown FAT type", [](FatSavedState& s) { s.fatType = 3; }, false},
        {"FAT16", fat16, true},
        {"FAT16 with 0xFFFF root-directory sectors", [&](FatSavedState& s) { fat16(s); s.rootDirSectors = 0xFFFF; }, true},
        {"FAT16 with 0x10000 root-directory sectors",
         [&](FatSavedState& s) { fat16(s); s.rootDirSectors = 0x10000; }, false},
        {"chain mode 3", [](FatSavedState& s) { s.chainMode = 3; }, false},
        {"the deep scan's stand-in geometry",
         [](FatSavedState& s) {
             // One sector per FAT is far below the 266 refused above for the same FAT type, yet
             // this state must be accepted. A stricter check has to keep letting it through, or
             // such saved scans could not be reopened.
             s.sectorsPerCluster = 1;
             s.sectorsPerFat = 1;
             s.reservedSectors = 0;
             s.rootDirSectors = 0;
             s.chainMode = 2;
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FatSavedState saved = savedState(kImageFixedDisk, "", "");
        // The image exists in every row, so the geometry alone decides the result.
        saved.source.imagePath = imagePath;
        row.change(saved);
        CDosPartition engine;
        QStringList hints;
        QObject::connect(&engine, &CDosPartition::HintOfDrive, [&](const QString& h) { hints << h; });
        // The flag is global and would carry over from an accepted row, so it is cleared before
        // each restore.
        app.scan.EngineStarted = 0;
        EXPECT_EQ(engine.RestoreScanSource(saved), row.accepted);
        // A refusal gives no hint, since it comes before the source is looked for.
        EXPECT_TRUE(hints.isEmpty());
        EXPECT_EQ(app.scan.EngineStarted.load(), row.accepted ? 1 : 0);
        if (!row.accepted) {
            EXPECT_EQ(engine.sectorsPerCluster(), 0);
        }
    }
}
