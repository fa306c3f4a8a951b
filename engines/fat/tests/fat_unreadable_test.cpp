// A FAT32 volume (mkfs.fat, mtools) with a bad sector inside a sub-folder's
// directory data, located with sleuthkit's istat: the quick scan lists the
// folder flagged as partly unreadable, keeps the entries it could read and
// counts the folder; scanprobe prints the flag.
#include "engines/fat/tests/fat_fixture.h"

#include "core/global_app.h"
#include "core/unreadable_ranges.h"
#include "engines/common/foreign_fat.h"
#include "tests/support/failing_source.h"
#include "tests/support/fat_entries.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fattest;
using test_support::failingReads;

namespace {

constexpr int kFiles = 40;

QString fileName(int i)
{
    return QStringLiteral("A long file name number %1.txt").arg(i);
}

class FatUnreadable : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("fls");
        QDR_REQUIRE_TOOL("istat");
        ASSERT_TRUE(m_dir.isValid());
        test_support::installFailingSource();
        failingReads() = {};
    }
    void TearDown() override { failingReads() = {}; }

    // "sub" holds kFiles files with long names (a directory of several
    // clusters), "other" one file; FAT32 with one sector a cluster unless
    // `fatBits` says 16 (two sectors a cluster, to stay below FAT16's limit).
    QString makeImage(int fatBits = 32)
    {
        const QString image = m_dir.filePath(QStringLiteral("fat%1.img").arg(fatBits));
        Tool(QStringLiteral("mkfs.fat"),
             {QStringLiteral("-F"), QString::number(fatBits), QStringLiteral("-s"), fatBits == 16 ? QStringLiteral("2") : QStringLiteral("1"),
              QStringLiteral("-C"), image,
              QStringLiteral("40960")});
        Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/sub"), QStringLiteral("::/other")});
        const QString host = m_dir.filePath(QStringLiteral("host.txt"));
        EXPECT_TRUE(testutil::writeFile(host, "some text\n"));
        for (int i = 1; i <= kFiles; ++i)
            Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::/sub/") + fileName(i)});
        Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::/other/kept.txt")});
        return image;
    }

    QTemporaryDir m_dir;
};

} // namespace

// Case 0: a sector in the middle of the folder's entries; case 1: its first
// sector, which holds "." and "..".
TEST_P(FatUnreadable, FolderWithABadSectorIsFlaggedAndKeepsItsReadableEntries)
{
    const QString image = makeImage();
    const QString inode = FlsInodes(image).value(QStringLiteral("sub"));
    ASSERT_FALSE(inode.isEmpty());
    const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, inode);
    ASSERT_GE(sectors.size(), 6u);
    const std::uint64_t bad = GetParam() == 0 ? sectors[sectors.size() / 2] : sectors.front();
    failingReads().failSectors(bad);

    CDosPartition engine;
    RecordingSink sink;
    SelectImageVolume(image);
    const std::vector<Listed> listing = QuickScanImage(engine, sink, image);
    failingReads() = {};

    int flagged = 0;
    int subFiles = 0;
    bool otherKept = false;
    for (const Listed& l : listing) {
        const bool unreadable = l.record.flags & kEntryPartlyUnreadable;
        if (unreadable) {
            ++flagged;
            EXPECT_EQ(l.path, QStringLiteral("sub"));
            EXPECT_TRUE(l.folder);
        }
        if (l.path.startsWith(QLatin1String("sub/"))) {
            ++subFiles;
            // A name whose first long-name part lay in the bad sector is
            // shown by its short name, never cut.
            EXPECT_TRUE(l.path.contains(QRegularExpression(QStringLiteral("^sub/(A long file name number \\d+\\.txt|ALONG.*\\.TXT)$"))))
                << l.path.toStdString();
        }
        otherKept = otherKept || l.path == QLatin1String("other/kept.txt");
    }
    EXPECT_EQ(flagged, 1) << Describe(listing);
    // One 512-byte sector holds four of these entries (a long-name part and
    // the short entry each); the others are kept.
    EXPECT_GE(subFiles, kFiles - 5) << Describe(listing);
    EXPECT_LT(subFiles, kFiles) << Describe(listing);
    EXPECT_TRUE(otherKept);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);

    // scanprobe, with the same sector failing, prints the flag as its last column.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--fail-sectors"), QString::number(bad), image}, &out),
              0)
        << out.constData();
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("D\t0\t0\tsub\t1"))) << out.constData();
    EXPECT_TRUE(lines.contains(QStringLiteral("D\t0\t0\tother\t0"))) << out.constData();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("\t1$"))).size(), 1) << out.constData();
}

INSTANTIATE_TEST_SUITE_P(Sectors, FatUnreadable, ::testing::Values(0, 1));

TEST_F(FatUnreadable, WholeVolumeIsListedUnflagged)
{
    const QString image = makeImage();
    CDosPartition engine;
    RecordingSink sink;
    SelectImageVolume(image);
    const std::vector<Listed> listing = QuickScanImage(engine, sink, image);
    for (const Listed& l : listing)
        EXPECT_FALSE(l.record.flags & kEntryPartlyUnreadable) << l.path.toStdString();
    EXPECT_EQ(sink.rootFlags, 0);
    EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                            [](const Listed& l) { return l.path.startsWith(QLatin1String("sub/")); }),
              kFiles);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 0u);
}

// A bad sector in the root folder (its second; the fixed root area of FAT16,
// the root cluster chain of FAT32): the scan ends, what the first sector
// names is listed, the result root is flagged as partly
// unreadable and counted once, nothing else is flagged, and the sector is in
// the scan's record of unreadable ranges.
TEST_F(FatUnreadable, ABadSectorInTheRootFlagsTheResultRoot)
{
    for (const int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        const QString image = makeImage(bits);
        // 20 files beside "sub" and "other": the root's entries fill more
        // than its first sector; the second is lost.
        const QString host = m_dir.filePath(QStringLiteral("root.txt"));
        ASSERT_TRUE(testutil::writeFile(host, "in the root\n"));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::/ROOT%1.TXT").arg(i, 2, 10, QLatin1Char('0'))}));
        const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, QStringLiteral("2"));
        ASSERT_GE(sectors.size(), 2u);
        const std::uint64_t bad = sectors[1];
        std::uint8_t rootFlags = 0;
        failingReads() = {};
        failingReads().failSectors(bad);

        UnreadableRanges record;
        std::vector<Listed> listing;
        {
            const UnreadableRangeScope scope(&record);
            CDosPartition engine;
            RecordingSink sink;
            SelectImageVolume(image);
            listing = QuickScanImage(engine, sink, image);
            rootFlags = sink.rootFlags;
        }
        failingReads() = {};

        EXPECT_TRUE(rootFlags & kEntryPartlyUnreadable);
        for (const Listed& l : listing)
            EXPECT_FALSE(l.record.flags & kEntryPartlyUnreadable) << l.path.toStdString();
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
        // What the first sector names is listed.
        for (const QString& kept : {QStringLiteral("sub"), QStringLiteral("other/kept.txt")}) {
            EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [&](const Listed& l) { return l.path == kept; }))
                << kept.toStdString();
        }
        bool recorded = false;
        for (const UnreadableRange& r : record.ranges())
            recorded |= r.start <= bad && bad < r.end();
        EXPECT_TRUE(recorded);
    }
}

// The root folder's first sector is bad (and in one case a sector in the
// middle of "sub" too): the scan finds nothing at the root and turns into the
// deep scan, which searches the volume in large reads. A read that fails is
// read again sector by sector, so the scan's record holds the bad sectors
// alone; the root and the folder whose sector is bad are flagged and counted
// once each, and the files of the folders are listed. scanprobe prints the
// same ranges.
TEST_F(FatUnreadable, OnlyTheBadSectorsOfAScanThatTurnedDeepAreRecorded)
{
    struct Case {
        int bits;
        bool subToo;
    };
    for (const Case c : {Case{16, false}, Case{32, false}, Case{16, true}, Case{32, true}}) {
        SCOPED_TRACE(QStringLiteral("FAT%1%2").arg(c.bits).arg(c.subToo ? ", sub too" : "").toStdString());
        QFile::remove(m_dir.filePath(QStringLiteral("fat%1.img").arg(c.bits)));
        const QString image = makeImage(c.bits);
        std::vector<std::uint64_t> bad {testutil::istatSectors(image, QStringLiteral("2")).front()};
        if (c.subToo) {
            const std::vector<std::uint64_t> sub = testutil::istatSectors(image, FlsInodes(image).value(QStringLiteral("sub")));
            ASSERT_GE(sub.size(), 6u);
            bad.push_back(sub[sub.size() / 2]);
        }
        failingReads() = {};
        for (const std::uint64_t sector : bad)
            failingReads().failSectors(sector);

        UnreadableRanges record;
        std::vector<Listed> listing;
        std::uint8_t rootFlags = 0;
        {
            // The deep scan reads the volume as the disk it lies on.
            const ImageAsDisk disk(image);
            test_support::installFailingSource();
            const UnreadableRangeScope scope(&record);
            CDosPartition engine;
            RecordingSink sink;
            GlobalAppInstance().scan.DeepScanFlag = 0;
            listing = QuickScanImage(engine, sink, image);
            rootFlags = sink.rootFlags;
        }
        failingReads() = {};

        EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1) << "the scan turned into the deep scan";
        std::vector<UnreadableRange> wanted;
        for (const std::uint64_t sector : bad)
            wanted.push_back({sector, 1, platform::ReadError::Io});
        std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        EXPECT_EQ(record.ranges(), wanted);
        EXPECT_TRUE(rootFlags & kEntryPartlyUnreadable);
        int flagged = 0;
        int subFiles = 0;
        bool otherKept = false;
        for (const Listed& l : listing) {
            if (l.record.flags & kEntryPartlyUnreadable) {
                ++flagged;
                EXPECT_TRUE(l.folder) << l.path.toStdString();
            }
            // A name whose first long-name part was lost shows by its short name.
            static const QRegularExpression subFile(QStringLiteral("^[^/]+/(A long file name number \\d+\\.txt|ALONG.*\\.TXT)$"));
            subFiles += subFile.match(l.path).hasMatch() ? 1 : 0;
            otherKept = otherKept || l.path.endsWith(QLatin1String("/kept.txt"));
        }
        EXPECT_EQ(flagged, c.subToo ? 1 : 0) << Describe(listing);
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), c.subToo ? 2u : 1u);
        EXPECT_TRUE(otherKept) << Describe(listing);
        if (c.subToo)
            EXPECT_GE(subFiles, kFiles - 5) << Describe(listing);
        else
            EXPECT_EQ(subFiles, kFiles) << Describe(listing);

        QStringList args;
        for (const std::uint64_t sector : bad)
            args << QStringLiteral("--fail-sectors") << QString::number(sector);
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args << image, &out), 0) << out.constData();
        QStringList ranges;
        for (const UnreadableRange& r : wanted)
            ranges << QStringLiteral("unreadable\t%1\t1\tio").arg(r.start);
        EXPECT_EQ(QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^unreadable\t"))),
                  ranges)
            << out.constData();
    }
}

// The root folder's only sector cannot be read by the scan, which finds
// nothing and turns into the deep scan; by then the sector reads again (a
// sector that fails now and then). The deep scan lists the root's folders,
// and the result root stays flagged as partly unreadable, counted once.
TEST_F(FatUnreadable, TheRootFlagOfTheScanIsKeptByTheDeepScanItTurnsInto)
{
    for (const int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        const QString image = makeImage(bits);
        const ImageAsDisk disk(image);
        test_support::installFailingSource();
        failingReads() = {};
        failingReads().failSectors(testutil::istatSectors(image, QStringLiteral("2")).front());
        CDosPartition engine;
        RecordingSink sink;
        int switched = 0;
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [&] {
            ++switched;
            failingReads() = {};
        });
        const std::vector<Listed> listing = QuickScanImage(engine, sink, image);
        failingReads() = {};
        EXPECT_EQ(switched, 1);
        EXPECT_TRUE(sink.rootFlags & kEntryPartlyUnreadable);
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
        for (const QString& kept : {QStringLiteral("sub"), QStringLiteral("other/kept.txt")}) {
            EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [&](const Listed& l) { return l.path == kept; }))
                << kept.toStdString() << "\n" << Describe(listing);
        }
    }
}

// The lister of FAT folders found inside other volumes (exFAT, ext) reads a
// folder's two sectors before it lists the folder. One bad sector there
// flags the folder and is all the scan's record holds of it.
TEST(ForeignFatLister, AFolderWithABadSectorIsFlaggedAndOnlyThatSectorIsRecorded)
{
    constexpr std::uint32_t kChild = 100;   // the sub-folder's cluster (one sector each)
    constexpr std::uint64_t kBad = kChild + 1;
    const auto entry = testutil::writeFatShortEntry;
    // The sub-folder's first sector is full of entries, so its second one,
    // which cannot be read, may hold more.
    std::array<std::uint8_t, 512> child{};
    entry(child.data(), ".          ", 0x10, kChild, 0);
    entry(child.data() + 32, "..         ", 0x10, 0, 0);
    for (int i = 2; i < 16; ++i) {
        const std::string name = "FILE" + std::to_string(10 + i) + "  TXT";
        entry(child.data() + 32 * i, name.c_str(), 0x20, 200 + i, 100);
    }
    foreign_fat::Context context;
    context.volumeSectorCount = 4096;
    context.read = [&](std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer) {
        std::memset(buffer, 0, std::size_t{count} * 512);
        if (sector <= kBad && kBad < sector + count) {
            // As the sector entry point does with a failed read.
            RecordUnreadable(sector, count);
            return false;
        }
        if (sector <= kChild && kChild < sector + count)
            std::memcpy(buffer + (kChild - sector) * 512, child.data(), 512);
        return true;
    };
    std::map<QString, std::uint16_t> flags;
    context.report = [&](FoundEntryRecord& record, const QString& name) { flags[name] = record.flags; };
    std::uint32_t nextId = 10;
    foreign_fat::Lister lister(context, nextId);
    lister.sectorsPerCluster = 1;
    std::array<std::uint8_t, 512> parent{};
    entry(parent.data(), "SUB        ", 0x10, kChild, 0);
    FoundEntryRecord folder;
    folder.parentId = 5;

    UnreadableRanges record;
    {
        const UnreadableRangeScope scope(&record);
        lister.Walk(parent.data(), parent.size(), folder, 2, 0);
    }
    ASSERT_TRUE(flags.count(QStringLiteral("SUB")));
    EXPECT_TRUE(flags[QStringLiteral("SUB")] & kEntryPartlyUnreadable);
    EXPECT_EQ(flags.size(), 15u) << "the folder and the 14 files of its readable sector";
    EXPECT_FALSE(flags[QStringLiteral("FILE12.TXT")] & kEntryPartlyUnreadable);
    EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{kBad, 1, platform::ReadError::Io}}));
}
