// An NTFS volume (fixtures/make_tree_image.sh: mkntfs, ntfs-3g) with a bad
// sector inside a folder's INDX block, located with sleuthkit's istat and
// fsstat: the quick scan lists the folder flagged as partly unreadable, keeps
// every entry it can still reach (the folder's files come from their own
// records), counts the folder and records the sector; scanprobe prints the
// flag.
#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/unreadable_ranges.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/tests/scan_recording.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <future>
#include <map>

using test_support::failingReads;

namespace {

class RecordingSink : public FoundEntrySink {
public:
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    std::uint8_t rootFlags = 0;
    void CreateResultRoot(int) override { rootFlags = 0; }
    void FlagResultRoot(std::uint8_t flags) override { rootFlags |= flags; }
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int) override { entries.emplace_back(record, name); }

    // Path from the root (record 5) -> record.
    std::map<QString, FoundEntryRecord> paths() const
    {
        QHash<std::uint32_t, const std::pair<FoundEntryRecord, QString>*> folders;
        for (const auto& e : entries)
            if (e.first.isFolder())
                folders.insert(e.first.id, &e);
        std::map<QString, FoundEntryRecord> out;
        for (const auto& [r, name] : entries) {
            QString path = name;
            std::uint32_t p = r.parentId;
            for (int depth = 0; p != 5 && depth < 64; ++depth) {
                const auto* parent = folders.value(p);
                if (!parent) {
                    path.prepend(QStringLiteral("?%1/").arg(p));
                    break;
                }
                path.prepend(parent->second + QLatin1Char('/'));
                p = parent->first.parentId;
            }
            out[path] = r;
        }
        return out;
    }
};

QString tool(const QString& program, const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(program, args, &out), 0) << out.constData();
    return QString::fromUtf8(out);
}

class NtfsUnreadable : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("fls");
        QDR_REQUIRE_TOOL("istat");
        QDR_REQUIRE_TOOL("fsstat");
        image = dir.filePath(QStringLiteral("tree.img"));
        testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.img.qz"))));
        ASSERT_GT(QFileInfo(image).size(), 0);
    }
    void TearDown() override { failingReads() = {}; }

    std::map<QString, FoundEntryRecord> quickScan(RecordingSink* kept = nullptr)
    {
        ntfs_test::attachImageVolume(image);
        ScanState& s = GlobalAppInstance().scan;
        s.RecoverAllTypes = 1;
        s.StopRequested = 0;
        NTFileSys engine;
        RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Init();
        engine.AttachSource(false);
        engine.QuickScan();
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        if (kept)
            *kept = sink;
        return sink.paths();
    }

    // A value fsstat prints as "<label>: <number>".
    std::uint64_t fsstatValue(const QString& label)
    {
        const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(": (\\d+)"))
                                              .match(tool(QStringLiteral("fsstat"), {image}));
        EXPECT_TRUE(m.hasMatch()) << label.toStdString();
        return m.captured(1).toULongLong();
    }

    // The first sector of the INDX block of a folder in the root, from
    // fls (its record), istat (the $INDEX_ALLOCATION cluster) and fsstat
    // (the cluster size).
    std::uint64_t indexSector(const QString& folder)
    {
        QString inode;
        for (const QString& line : tool(QStringLiteral("fls"), {image}).split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u'\t', 1) == folder)
                inode = line.section(u'\t', 0, 0).section(u' ', -1).section(u'-', 0, 0);
        EXPECT_FALSE(inode.isEmpty());
        const QString stat = tool(QStringLiteral("istat"), {image, inode});
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\$INDEX_ALLOCATION[^\\n]*\\n\\s*(\\d+)")).match(stat);
        EXPECT_TRUE(m.hasMatch()) << stat.toStdString();
        const QRegularExpressionMatch c =
            QRegularExpression(QStringLiteral("Cluster Size: (\\d+)")).match(tool(QStringLiteral("fsstat"), {image}));
        EXPECT_TRUE(c.hasMatch());
        return m.captured(1).toULongLong() * (c.captured(1).toULongLong() / 512);
    }

    QTemporaryDir dir;
    QString image;
};

} // namespace

TEST_F(NtfsUnreadable, FolderWithABadSectorInItsIndexIsFlaggedAndKeepsWhatCanBeReached)
{
    const std::map<QString, FoundEntryRecord> whole = quickScan();
    ASSERT_TRUE(whole.count(QStringLiteral("Docs")));
    for (const auto& [path, r] : whole)
        EXPECT_FALSE(r.flags & kEntryPartlyUnreadable) << path.toStdString();
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 0u);

    const std::uint64_t bad = indexSector(QStringLiteral("Docs")) + 1;
    failingReads().failSectors(bad);
    UnreadableRanges ranges;
    std::map<QString, FoundEntryRecord> damaged;
    {
        const UnreadableRangeScope scope(&ranges);
        damaged = quickScan();
    }
    failingReads() = {};
    // The scan's record holds that sector alone, not the reads around it.
    EXPECT_EQ(ranges.ranges(), (std::vector<UnreadableRange>{{bad, 1, platform::ReadError::Io}}));

    int flagged = 0;
    for (const auto& [path, r] : damaged) {
        if (!(r.flags & kEntryPartlyUnreadable))
            continue;
        ++flagged;
        EXPECT_EQ(path, QStringLiteral("Docs"));
    }
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
    // The folder's entries come from their own records: nothing is lost.
    QStringList missing;
    for (const auto& [path, r] : whole)
        if (!damaged.count(path))
            missing << path;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    EXPECT_TRUE(damaged.count(QStringLiteral("Docs/sub0/deep1")));

    // scanprobe, with the same sector failing, prints the flag as its last column.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--fail-sectors"), QString::number(bad), image}, &out),
              0)
        << out.constData();
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("D\t0\t0\tDocs\t1"))) << out.constData();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("\t1$"))).size(), 1) << out.constData();
}

// The first 16 records of $MFT (the system files, the root folder among them)
// cannot be read: the run list comes from $MFTMirr, the root's entries from a
// search of the records for those whose parent is the root. Every record is
// listed once, nothing the undamaged volume lists is lost but the system
// files of those records, and the result root says that it could not be read
// whole.
TEST_F(NtfsUnreadable, UnreadableSystemRecordsFlagTheRootAndListEveryRecordOnce)
{
    const std::map<QString, FoundEntryRecord> whole = quickScan();
    ASSERT_GT(whole.size(), 100u);
    const std::uint64_t spc = fsstatValue(QStringLiteral("Cluster Size")) / 512;
    const std::uint64_t mft = fsstatValue(QStringLiteral("First Cluster of MFT")) * spc;
    failingReads().failSectors(mft, 16 * 2);
    RecordingSink sink;
    const std::map<QString, FoundEntryRecord> damaged = quickScan(&sink);
    failingReads() = {};

    std::map<std::uint32_t, QString> byId;
    QStringList twice;
    for (const auto& [r, name] : sink.entries)
        if (!byId.emplace(r.id, name).second)
            twice << QStringLiteral("%1 %2").arg(r.id).arg(name);
    EXPECT_TRUE(twice.isEmpty()) << twice.join(u'\n').toStdString();
    // Only the system files of the failing records are lost.
    QStringList missing;
    for (const auto& [path, r] : whole)
        if (!damaged.count(path) && !path.startsWith(u'$'))
            missing << path;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    EXPECT_EQ(sink.rootFlags, kEntryPartlyUnreadable);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
}

namespace {

// What scanprobe lists and saves for an image with failing sectors.
struct Saved {
    std::map<QString, bool> files;        // path -> flagged partly unreadable
    std::map<QString, bool> folders;      // path -> flagged partly unreadable
    std::vector<UnreadableRange> ranges;  // reason left Io: the test compares places only
    QStringList reasons;                  // the ranges' reasons, in order
    QStringList failed;                   // paths saving reported failed
};

Saved probeAndSave(const QStringList& args, const QString& into)
{
    QByteArray out;
    const int rc = testutil::run(QStringLiteral(QDR_SCANPROBE), args + QStringList{QStringLiteral("--recover"), into}, &out);
    Saved s;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if ((f[0] == QLatin1String("F") || f[0] == QLatin1String("D")) && f.size() == 5)
            (f[0] == QLatin1String("F") ? s.files : s.folders)[f[3]] = f[4] == QLatin1String("1");
        else if (f[0] == QLatin1String("unreadable") && f.size() == 4) {
            s.ranges.push_back({f[1].toULongLong(), f[2].toULongLong(), platform::ReadError::Io});
            s.reasons << f[3];
        } else if (line.startsWith(QLatin1String("failed: ")))
            s.failed << line.mid(8).section(QStringLiteral(": "), 0, 0);
    }
    // scanprobe fails exactly when saving reported a file it could not read whole.
    EXPECT_EQ(rc, s.failed.isEmpty() ? 0 : 1) << out.constData();
    return s;
}

} // namespace

// One sector of the metadata cannot be read (an MFT record or half of one,
// the boot sector, an INDX block), or the image ends inside the MFT or among
// the files' data; quick and deep scans. A file whose record is gone is
// listed from its folder's index entry (name and size) and flagged, and
// saving reports it; a folder whose record is gone keeps its name and place
// from its parent's index entry, flagged, with its files under it, saved
// whole. Every other file is listed at its path and saved byte for byte, and
// the sector or the missing end is listed as unreadable.
TEST_F(NtfsUnreadable, AnUnreadableRecordOrACutCostsOnlyWhatItHolds)
{
    // path -> record, from sleuthkit's fls.
    std::map<QString, std::uint64_t> records;
    for (const QString& line : tool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image})
                                   .split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(u'*'))
            records[line.section(u'\t', 1)] = line.section(u'\t', 0, 0).section(u' ', -1).section(u'-', 0, 0).toULongLong();
    }
    // path -> sha256 of what the volume holds.
    std::map<QString, QByteArray> manifest;
    for (const QString& line : QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.manifest")))
                                   .split(u'\n', Qt::SkipEmptyParts))
        manifest[line.section(u' ', 0, -3)] = line.section(u' ', -1).toLatin1();
    ASSERT_GT(manifest.size(), 300u);
    const std::uint64_t spc = fsstatValue(QStringLiteral("Cluster Size")) / 512;
    const std::uint64_t mft = fsstatValue(QStringLiteral("First Cluster of MFT")) * spc;
    const auto recordSector = [&](const QString& path) { return mft + 2 * records.at(path); };
    const QString file = QStringLiteral("Docs/sub0/deep0/file10.bin");
    // A file with a DOS name in folders with DOS names: its long name and
    // theirs are Win32 ones, which the index walk lists.
    const QString win32File = QStringLiteral("Docs/sub0/file3.doc");
    const QString folder = QStringLiteral("Docs/sub0/deep0");
    const QString walkedFolder = QStringLiteral("Docs/sub0");   // a Win32 name
    ASSERT_TRUE(records.count(file) && records.count(win32File) && records.count(folder) && records.count(walkedFolder));

    // A cut past every record, among the files' data and the folders' indexes.
    std::uint64_t lastRecord = 0;
    for (const auto& [path, record] : records)
        lastRecord = std::max(lastRecord, record);
    const std::uint64_t dataCut = 6000;
    ASSERT_GT(dataCut, mft + 2 * (lastRecord + 1));
    const QString mftFile = QStringLiteral("$MFT");
    const QString bootFile = QStringLiteral("$Boot");
    const struct {
        const char* name;
        std::uint64_t failFirst;   // the sector that fails, without a cut
        std::uint64_t cutAt;       // the image's new length in sectors; 0 for none
        bool everyFileListed;      // every file's record can be read
        // With one sector lost: what saving reports, and the folder listed
        // flagged (its files whole), by the quick and the deep scan. The
        // deep scan lists $MFT, whose data holds the records.
        QStringList failedQuick, failedDeep;
        QString folderQuick, folderDeep;
        std::uint64_t failAlso = 0;   // a second sector that fails; 0 for none
    } rows[] = {
        {"a file's record", recordSector(file), 0, true, {file}, {mftFile, file}, {}, {}},
        {"the second half of a file's record", recordSector(file) + 1, 0, true, {file}, {mftFile, file}, {}, {}},
        {"the record of a file the index walk names", recordSector(win32File), 0, true, {win32File}, {mftFile, win32File},
         {}, {}},
        {"a folder's record", recordSector(folder), 0, true, {}, {mftFile}, folder, folder},
        {"the record of a folder the index walk reads", recordSector(walkedFolder), 0, true, {}, {mftFile}, walkedFolder,
         walkedFolder},
        {"the boot sector (its backup serves)", 0, 0, true, {bootFile}, {bootFile}, {}, {}},
        {"a sector of a folder's INDX block", indexSector(QStringLiteral("Docs")) + 1, 0, true, {}, {}, QStringLiteral("Docs"), {}},
        // The file's folder is listed late (its own parent's record is
        // lost): the file is still named from the folder's index.
        {"a folder's parent's record and a record the folder's index names", recordSector(walkedFolder), 0, true,
         {file}, {mftFile, file}, walkedFolder, walkedFolder, recordSector(file)},
        {"a cut inside the MFT", 0, recordSector(file) + 2, false, {}, {}, {}, {}},
        {"a cut among the files' data", 0, dataCut, true, {}, {}, {}, {}},
    };
    // The volume's end as its boot sector gives it.
    const std::uint64_t sectors =
        bytes::le64(reinterpret_cast<const std::uint8_t*>(testutil::readFile(image).left(512).constData()) + 0x28);
    for (const auto& row : rows) {
        QString source = image;
        if (row.cutAt) {
            source = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".img"));
            ASSERT_TRUE(QFile::copy(image, source));
            ASSERT_TRUE(QFile::resize(source, static_cast<qint64>(row.cutAt) * 512));
        }
        // The row's quick and deep scans run side by side.
        std::array<std::future<Saved>, 2> runs;
        for (const bool deep : {false, true}) {
            QStringList args{QStringLiteral("--unreadable")};
            if (deep)
                args << QStringLiteral("--deep");
            if (!row.cutAt)
                args << QStringLiteral("--fail-sectors") << QString::number(row.failFirst);
            if (row.failAlso)
                args << QStringLiteral("--fail-sectors") << QString::number(row.failAlso);
            runs[deep] = std::async(std::launch::async, probeAndSave, args << source,
                                    dir.filePath(QStringLiteral("%1 %2").arg(deep).arg(row.name)));
        }
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(deep ? "deep" : "quick", row.name).toStdString());
            const QString into = dir.filePath(QStringLiteral("%1 %2").arg(deep).arg(row.name));
            const Saved s = runs[deep].get();

            // The failed sector, or the missing end, is listed.
            if (!row.cutAt) {
                std::vector<UnreadableRange> failed{{row.failFirst, 1, platform::ReadError::Io}};
                if (row.failAlso)
                    failed.push_back({row.failAlso, 1, platform::ReadError::Io});
                std::sort(failed.begin(), failed.end(),
                          [](const UnreadableRange& a, const UnreadableRange& b) { return a.start < b.start; });
                EXPECT_EQ(s.ranges, failed);
            } else {
                ASSERT_EQ(s.ranges.size(), 1u);
                EXPECT_EQ(s.ranges[0].start, row.cutAt);
                EXPECT_EQ(s.ranges[0].start + s.ranges[0].length, sectors);
                EXPECT_EQ(s.reasons, QStringList{QStringLiteral("truncated")});
            }
            // A file is flagged exactly when saving reports that it could
            // not be read whole; every other file is saved byte for byte.
            for (const auto& [path, flagged] : s.files) {
                const auto known = manifest.find(path);
                if (known == manifest.end())
                    continue;
                EXPECT_EQ(flagged, s.failed.contains(path)) << path.toStdString();
                if (s.failed.contains(path))
                    continue;
                const QByteArray bytes = testutil::readFile(into + QStringLiteral("/#Root/") + path);
                EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), known->second)
                    << path.toStdString();
            }
            if (row.everyFileListed) {
                for (const auto& [path, sha] : manifest)
                    EXPECT_TRUE(s.files.count(path)) << "not listed: " << path.toStdString();
            }
            if (row.cutAt)
                continue;
            // One sector lost: only what it held is flagged and reported.
            EXPECT_EQ(s.failed, deep ? row.failedDeep : row.failedQuick);
            const QString flaggedFolder = deep ? row.folderDeep : row.folderQuick;
            for (const auto& [path, flagged] : s.folders)
                EXPECT_EQ(flagged, path == flaggedFolder) << path.toStdString();
            if (!flaggedFolder.isEmpty()) {
                EXPECT_TRUE(s.folders.count(flaggedFolder));
            }
        }
    }
}
