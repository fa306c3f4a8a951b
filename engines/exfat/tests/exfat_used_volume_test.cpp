// exFAT volumes shaped as use leaves them, made by
// fixtures/make_exfat_used_images.sh (mkfs.exfat, filled through exfat-fuse):
// folders a and b of many files written in turns, so that their clusters
// interleave in FAT chains, folder c filled alone, and fragmented files;
// with 512-byte and 128 KiB clusters. On each:
//  - healthy: the quick scan lists what fls lists and the deep scan lists
//    the same, each entry once, each scan reading each folder cluster once;
//    every file reads back byte-identical;
//  - cut at a cluster of a's chain other than its first: a is flagged in
//    both scans, and what is listed reads back whole;
//  - one FAT sector unreadable in the middle of a folder's chain: nothing
//    is listed twice and what is missing is flagged; the deep scan lists
//    every file but those whose data the sector's links lead to, and so does
//    the quick scan where only one folder's chain breaks there (c's).
#include "engines/exfat/tests/exfat_damage_support.h"

#include "core/byte_order.h"

#include <QTemporaryDir>

#include <algorithm>
#include <mutex>
#include <set>

namespace {

struct UsedImage {
    QString image;
    QString live;
    std::uint64_t fatOffset = 0;
    std::uint64_t heap = 0;
    std::uint64_t spc = 0;
    // Clusters in chain order, as sleuthkit's istat lists them.
    std::map<QString, std::vector<std::uint64_t>> clusters;

    std::uint64_t clusterSector(std::uint64_t c) const { return heap + (c - 2) * spc; }
    std::uint64_t fatSectorOf(std::uint64_t c) const { return fatOffset + c * 4 / 512; }
};

struct Volume {
    const char* name;
    const char* size;
    const char* cluster;
    const char* files;       // per folder
    const char* nameLength;  // of the files: 70 takes 7 slots, 170 takes 14
};
void PrintTo(const Volume& v, std::ostream* os)
{
    *os << v.name;
}

// Folders of two clusters and more in each.
const Volume kVolumes[] = {{"u512", "64M", "512", "600", "70"}, {"u128k", "256M", "128K", "300", "170"}};

// The image of `v` (made once per test program) in `out`; skips or fails
// when it cannot be made.
void usedImage(const Volume& v, const UsedImage*& out)
{
    static QTemporaryDir dir;
    static std::map<QString, UsedImage> made;
    const QString name = QLatin1String(v.name);
    out = nullptr;
    if (const auto it = made.find(name); it != made.end()) {
        out = &it->second;
        return;
    }
    QByteArray log;
    const int rc = testutil::run(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_exfat_used_images.sh"),
                                 {dir.path(), name, QLatin1String(v.size), QLatin1String(v.cluster), QLatin1String(v.files),
                                  QLatin1String(v.nameLength)},
                                 &log);
    if (rc == 77 && !testutil::toolMissingIsFailure())
        GTEST_SKIP() << log.constData();
    ASSERT_EQ(rc, 0) << log.constData();
    UsedImage u;
    u.image = dir.filePath(name + QStringLiteral(".img"));
    u.live = dir.filePath(name + QStringLiteral(".live"));
    QFile f(u.image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray boot = f.read(512);
    const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
    u.fatOffset = bytes::le32(b + 80);
    u.heap = bytes::le32(b + 88);
    u.spc = 1ull << b[109];
    // The folders of the root and the files of "big", by their inodes.
    std::map<QString, QString> inodes;
    static_cast<void>(exfattest::flsListing(u.image, false, {}, {}, &inodes));
    ASSERT_TRUE(inodes.contains(QStringLiteral("big")));
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {u.image, inodes.at(QStringLiteral("big"))}, &listing), 0);
    for (const QString& line : QString::fromUtf8(listing).split(u'\n', Qt::SkipEmptyParts))   // "r/r 739:\tfrag1.bin"
        inodes[QStringLiteral("big/") + line.section(u'\t', 1)] = line.section(u'\t', 0, 0).section(u' ', -1).remove(u':');
    for (const auto& [path, inode] : inodes) {
        std::vector<std::uint64_t>& chain = u.clusters[path];
        for (const std::uint64_t s : testutil::istatSectors(u.image, inode)) {
            const std::uint64_t c = (s - u.heap) / u.spc + 2;
            if (chain.empty() || chain.back() != c)
                chain.push_back(c);
        }
    }
    out = &made.emplace(name, std::move(u)).first->second;
}

class ExFatUsedVolume : public ::testing::TestWithParam<Volume> {
protected:
    // The volume's image; null (the test skipped or failed) when it cannot be made.
    const UsedImage* image()
    {
        const UsedImage* u = nullptr;
        usedImage(GetParam(), u);
        return HasFatalFailure() || IsSkipped() ? nullptr : u;
    }
};

} // namespace

TEST_P(ExFatUsedVolume, HealthyScansListEachEntryOnceAndReadEachFolderClusterOnce)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    const UsedImage* u = image();
    if (!u)
        return;
    ASSERT_GT(u->clusters.at(QStringLiteral("a")).size(), 1u);
    ASSERT_GT(u->clusters.at(QStringLiteral("big/frag1.bin")).size(), 1u);

    exfattest::ImageVolumes volumes;
    GlobalAppInstance().scan.RecoverAllTypes = 1;
    CexFAT engine;
    volumes.attach(engine, u->image);
    exfattest::expectSameListing(exfattest::quickScan(engine), exfattest::flsTree(u->image));

    // Every folder cluster, by its byte offset.
    std::map<std::uint64_t, int> folderReads;
    for (const char* folder : {"a", "b", "c", "big"})
        for (const std::uint64_t c : u->clusters.at(QLatin1String(folder)))
            folderReads[u->clusterSector(c) * 512] = 0;
    const std::uint64_t clusterBytes = u->spc * 512;
    int liveFiles = 0;
    for (QDirIterator it(u->live, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++liveFiles;
    std::map<QString, FoundEntryRecord> listed[2];
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        for (auto& [at, n] : folderReads)
            n = 0;
        std::mutex mutex;
        const exfattest::DamagedScan scan =
            exfattest::scanDamaged(u->image, u->live, {}, deep, [&](std::uint64_t offset, std::uint64_t bytes) {
                const std::lock_guard lock(mutex);
                if (const auto it = folderReads.find(offset); it != folderReads.end() && bytes == clusterBytes)
                    ++it->second;
            });
        for (const auto& [at, n] : folderReads)
            EXPECT_EQ(n, 1) << "folder cluster at byte " << at;
        EXPECT_EQ(scan.affected, 0);
        EXPECT_EQ(scan.intact, liveFiles);
        EXPECT_EQ(scan.rootFlags, 0);
        EXPECT_TRUE(scan.ranges.empty());
        listed[deep] = scan.paths;
    }
    QStringList quickPaths;
    QStringList deepPaths;
    for (const auto& [path, r] : listed[0])
        quickPaths << path;
    for (const auto& [path, r] : listed[1])
        deepPaths << path;
    EXPECT_EQ(deepPaths, quickPaths);
}

TEST_P(ExFatUsedVolume, AFolderCutShortIsFlaggedQuickAndDeep)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    QTemporaryDir dir;
    const UsedImage* u = image();
    if (!u)
        return;
    // The source ends where a's middle cluster starts.
    const std::vector<std::uint64_t>& a = u->clusters.at(QStringLiteral("a"));
    const std::uint64_t cut = u->clusterSector(a[a.size() / 2]);
    const QString source = dir.filePath(QStringLiteral("cut.img"));
    QFile::remove(source);
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), u->image, source}, &out), 0) << out.constData();
    ASSERT_TRUE(QFile(source).resize(static_cast<qint64>(cut * 512)));
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        const exfattest::DamagedScan scan = exfattest::scanDamaged(source, u->live, {}, deep);
        ASSERT_TRUE(scan.paths.contains(QStringLiteral("a")));
        EXPECT_TRUE(scan.paths.at(QStringLiteral("a")).flags & kEntryPartlyUnreadable);
        // The files of a's clusters before the cut are listed.
        const int inA = static_cast<int>(std::count_if(scan.paths.begin(), scan.paths.end(), [](const auto& p) {
            return p.first.startsWith(QLatin1String("a/"));
        }));
        EXPECT_GT(inA, 0);
        EXPECT_LT(inA, QByteArray(GetParam().files).toInt());
        EXPECT_GT(scan.intact, 0);
        EXPECT_TRUE(std::any_of(scan.ranges.begin(), scan.ranges.end(),
                                [cut](const UnreadableRange& r) { return r.start == cut; }));
    }
}

TEST_P(ExFatUsedVolume, AnUnreadableFatSectorInAFolderChainCostsOnlyWhatItLinks)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    const UsedImage* u = image();
    if (!u)
        return;
    for (const char* folder : {"a", "c"}) {
        // The FAT sector of the link after the first half of its chain
        // (the only link of a two-cluster folder).
        const std::vector<std::uint64_t>& chain = u->clusters.at(QLatin1String(folder));
        const std::uint64_t bad = u->fatSectorOf(chain[(chain.size() - 1) / 2]);
        // Fragmented files whose chain goes on from a cluster whose link
        // the sector holds cannot be read whole.
        int linkedFiles = 0;
        for (const auto& [path, clusters] : u->clusters) {
            if (!path.startsWith(QLatin1String("big/")))
                continue;
            linkedFiles += std::any_of(clusters.begin(), clusters.end() - 1,
                                       [&](std::uint64_t c) { return u->fatSectorOf(c) == bad; });
        }
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(folder) + (deep ? ", deep" : ", quick"));
            const exfattest::DamagedScan scan = exfattest::scanDamaged(u->image, u->live, {bad}, deep);
            EXPECT_TRUE(std::any_of(scan.ranges.begin(), scan.ranges.end(),
                                    [bad](const UnreadableRange& r) { return r.start <= bad && bad < r.end(); }));
            // The two folders written in turns both break at the sector:
            // where a cluster after the break starts with an entry set (no
            // set runs on into it), the quick scan cannot tell whose it is
            // and loses it, flagged. Everywhere else every file whose data
            // is whole is listed.
            if (deep || QLatin1String(folder) == QLatin1String("c")) {
                EXPECT_EQ(scan.affected, linkedFiles);
            }
            EXPECT_GT(scan.intact, QByteArray(GetParam().files).toInt());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clusters, ExFatUsedVolume, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<Volume>& info) { return std::string(info.param.name); });
