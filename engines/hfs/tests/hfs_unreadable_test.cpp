// HFS+ volumes (xorriso hybrids) with unreadable sectors, listed through
// scanprobe --fail-sectors: an unreadable extents-overflow header node (the
// tree is empty) leaves the catalog readable along its own extents; an
// unreadable catalog leaf costs only its own records, and the folders whose
// entries it held are listed flagged as partly unreadable. A volume cut
// inside its catalog or right after its header lists what is left, its
// missing end as one unreadable range.
#include "engines/hfs/tests/hfs_test_support.h"

#include "core/byte_order.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// path -> flagged, keyed "D path" / "F path".
std::map<QString, bool> probe(const QString& image, const QStringList& extra)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), extra + QStringList{image}, &out), 0) << out.constData();
    std::map<QString, bool> listed;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 5 || (f[0] != "D" && f[0] != "F"))
            continue;
        listed[QString::fromUtf8(f[0] + ' ' + f[3])] = f[4] == "1";
    }
    return listed;
}

struct Listing {
    std::map<QString, bool> entries;   // as probe() keys them
    QStringList ranges;                // "start+length reason"
};

Listing probeWithRanges(const QString& image, const QStringList& extra)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), extra + QStringList{QStringLiteral("--unreadable"), image},
                            &out),
              0)
        << out.constData();
    Listing l;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 4 && f[0] == "unreadable")
            l.ranges << QStringLiteral("%1+%2 %3").arg(QString::fromUtf8(f[1]), QString::fromUtf8(f[2]), QString::fromUtf8(f[3]));
        else if (f.size() >= 5 && (f[0] == "D" || f[0] == "F"))
            l.entries[QString::fromUtf8(f[0] + ' ' + f[3])] = f[4] == "1";
    }
    return l;
}

QStringList failing(std::uint64_t sector, std::uint64_t count = 1)
{
    return {QStringLiteral("--fail-sectors"), QStringLiteral("%1+%2").arg(sector).arg(count)};
}

QString parentOf(const QString& key)
{
    const qsizetype slash = key.lastIndexOf(u'/');
    return slash < 0 ? QString() : QStringLiteral("D ") + key.mid(2, slash - 2);
}

} // namespace

TEST(HfsUnreadable, AnUnreadableOverflowHeaderLeavesTheCatalogReadable)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("names.img");
    const QMap<QString, QString> v = hfstest::headerValues(image);
    ASSERT_TRUE(v.contains(QStringLiteral("extentsHeaderSector")));
    const std::map<QString, bool> whole = probe(image, {});
    ASSERT_EQ(whole.size(), 209u);
    const std::map<QString, bool> damaged =
        probe(image, failing(v.value(QStringLiteral("extentsHeaderSector")).toULongLong()));
    EXPECT_EQ(damaged.size(), whole.size());
    for (const auto& [key, flag] : whole) {
        ASSERT_TRUE(damaged.count(key)) << "not listed: " << qPrintable(key);
        // No fork of these files needs more than its own eight extents.
        EXPECT_FALSE(damaged.at(key)) << qPrintable(key);
    }
}

// A leaf in the middle of the catalog's chain: what the other leaves hold
// is listed, and every folder that lost entries is flagged (the folders the
// lost node held records of, by the keys of the leaves on either side).
TEST(HfsUnreadable, ALostCatalogLeafFlagsTheFoldersWhoseEntriesItHeld)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("names.img");
    const QMap<QString, QString> v = hfstest::headerValues(image);
    const std::uint64_t header = v.value(QStringLiteral("catalogHeaderSector")).toULongLong();
    const std::uint32_t nodeSize = v.value(QStringLiteral("catalogNodeSize")).toUInt();
    ASSERT_GE(nodeSize, 512u);
    // Along the leaves' forward links: the second leaf (the catalog's
    // first extent holds the whole file on these images).
    const QByteArray bytes = testutil::readFile(image);
    auto fLink = [&](std::uint32_t node) {
        const qsizetype at = static_cast<qsizetype>(header * 512 + std::uint64_t{node} * nodeSize);
        return bytes::be32(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at);
    };
    const std::uint32_t first = v.value(QStringLiteral("catalogFirstLeaf")).toUInt();
    const std::uint32_t second = fLink(first);
    ASSERT_NE(second, 0u) << "the catalog has one leaf";
    ASSERT_NE(fLink(second), 0u) << "the catalog has two leaves";
    const std::uint64_t lost = header + std::uint64_t{second} * nodeSize / 512;

    const std::map<QString, bool> whole = probe(image, {});
    const std::map<QString, bool> damaged = probe(image, failing(lost + 1));
    std::set<QString> missing;
    for (const auto& [key, flag] : whole)
        if (!damaged.count(key))
            missing.insert(key);
    ASSERT_FALSE(missing.empty()) << "the leaf held nothing";
    EXPECT_LT(missing.size(), whole.size() / 2) << "more than the leaf was lost";
    // Every listed folder that lost an entry is flagged; so is the root
    // when it lost one (a root entry has no parent in the path).
    int flaggedFolders = 0;
    for (const auto& [key, flag] : damaged)
        flaggedFolders += flag && key.startsWith(u'D');
    EXPECT_GT(flaggedFolders, 0);
    for (const QString& key : missing) {
        const QString parent = parentOf(key);
        if (parent.isEmpty() || !damaged.count(parent))
            continue;
        EXPECT_TRUE(damaged.at(parent)) << qPrintable(parent) << " lost " << qPrintable(key);
    }
    // Files are not flagged: their records were whole or lost.
    for (const auto& [key, flag] : damaged)
        if (key.startsWith(u'F')) {
            EXPECT_FALSE(flag) << qPrintable(key);
        }
}

// The image cut inside its catalog (half its nodes gone) and right after its
// volume header (no catalog left), scanned quick and deep: the scan ends
// normally, lists the missing end as one range of a truncated image, and
// lists only entries of the whole volume. Of the cut catalog the leaves
// before the cut are listed: their files flagged (xorriso writes the files'
// data after its catalog), and every listed folder that lost an entry
// flagged too, by either scan.
TEST(HfsUnreadable, ACutVolumeListsWhatIsLeftAndItsMissingEnd)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QMap<QString, QString> v = hfstest::headerValues(f->path("names.img"));
    const std::uint64_t header = v.value(QStringLiteral("catalogHeaderSector")).toULongLong();
    const std::uint32_t nodeSize = v.value(QStringLiteral("catalogNodeSize")).toUInt();
    const std::uint32_t nodes = v.value(QStringLiteral("catalogTotalNodes")).toUInt();
    const std::uint64_t end =
        v.value(QStringLiteral("totalBlocks")).toULongLong() * v.value(QStringLiteral("blockSize")).toULongLong() / 512;
    ASSERT_GE(nodes, 4u);
    ASSERT_GE(nodeSize, 512u);
    const std::map<QString, bool> whole = probe(f->path("names.img"), {});
    ASSERT_EQ(whole.size(), 209u);

    QTemporaryDir dir;
    const struct {
        const char* what;
        std::uint64_t cut;   // sectors kept
        bool catalogLeft;
    } cases[] = {
        {"inside the catalog", header + std::uint64_t{nodes / 2} * (nodeSize / 512), true},
        {"after the volume header", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.cut, end);
        const QString image = dir.filePath(QStringLiteral("cut.img"));
        QFile::remove(image);
        ASSERT_TRUE(hfstest::copyFile(f->path("names.img"), image));
        {
            QFile file(image);
            ASSERT_TRUE(file.resize(static_cast<qint64>(c.cut * 512)));
        }
        const QString missingEnd = QStringLiteral("%1+%2 truncated").arg(c.cut).arg(end - c.cut);
        for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("--deep")}}) {
            SCOPED_TRACE(options.isEmpty() ? "quick scan" : "deep scan");
            const Listing cut = probeWithRanges(image, options);
            EXPECT_TRUE(cut.ranges.contains(missingEnd)) << qPrintable(cut.ranges.join(u'\n'));
            int files = 0;
            for (const auto& [key, flag] : cut.entries) {
                if (!key.startsWith(QLatin1String("F ")))
                    continue;
                ++files;
                EXPECT_TRUE(whole.count(key)) << "not on the volume: " << qPrintable(key);
                EXPECT_TRUE(flag) << qPrintable(key);
            }
            if (!c.catalogLeft) {
                EXPECT_EQ(files, 0);
                continue;
            }
            EXPECT_GT(files, 0);
            EXPECT_LT(files, 200);
            for (const auto& [key, flag] : whole) {
                if (cut.entries.count(key))
                    continue;
                const QString parent = parentOf(key);
                if (!parent.isEmpty() && cut.entries.count(parent)) {
                    EXPECT_TRUE(cut.entries.at(parent)) << qPrintable(parent) << " lost " << qPrintable(key);
                }
            }
            for (const auto& [key, flag] : cut.entries)
                if (key.startsWith(QLatin1String("D "))) {
                    EXPECT_TRUE(whole.count(key)) << "not on the volume: " << qPrintable(key);
                }
        }
    }
}

// Cut volumes whose files lie on both sides of the cut: the listing flags
// exactly the files whose extraction then says they were not read whole,
// by their data forks or their resource forks alone (the classic volume of
// MacBinary files cut inside the resource fork of "big", after its data
// fork), and lists the missing end as one range.
TEST(HfsUnreadable, ACutVolumeFlagsExactlyTheFilesThatCannotBeReadWhole)
{
    HFS_FIXTURES_OR_SKIP(f);
    // The first sector from which the image holds `bytes`, or -1.
    const auto sectorOf = [](const QByteArray& image, const QByteArray& bytes) {
        for (qsizetype at = 0; at + bytes.size() <= image.size(); at += 512)
            if (image.mid(at, bytes.size()) == bytes)
                return qint64{at / 512};
        return qint64{-1};
    };
    const QByteArray forks = testutil::readFile(f->path("forks.img"));
    // "big": a data fork of 3,000 bytes and a resource fork of 5,000 (the
    // other files' forks are shorter).
    const qint64 bigData = sectorOf(forks, hfstest::dataForkPattern(3000));
    const qint64 bigResource = sectorOf(forks, hfstest::resourceForkPattern(5000));
    ASSERT_GE(bigData, 0);
    ASSERT_GT(bigResource, bigData + 5);

    QTemporaryDir dir;
    const struct {
        const char* image;
        std::uint64_t cut;   // sectors kept
        const char* flagged; // a file that must be flagged, or null
    } cases[] = {
        {"forks.img", static_cast<std::uint64_t>(bigResource) + 2, "big"},
        {"classic-tree.img", 300, nullptr},
        {"names.img", 1200, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const QMap<QString, QString> v = hfstest::headerValues(f->path(c.image));
        const std::uint64_t blocksEnd = v.value(QStringLiteral("firstBlockSector")).toULongLong() +
                                        v.value(QStringLiteral("totalBlocks")).toULongLong() *
                                            v.value(QStringLiteral("blockSize")).toULongLong() / 512;
        ASSERT_LT(c.cut, blocksEnd);
        const QString image = dir.filePath(QString::fromLatin1(c.image));
        ASSERT_TRUE(hfstest::copyFile(f->path(c.image), image));
        {
            QFile file(image);
            ASSERT_TRUE(file.resize(static_cast<qint64>(c.cut * 512)));
        }
        const QString out = dir.filePath(QStringLiteral("out-") + QString::fromLatin1(c.image));
        QByteArray text;
        testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--unreadable"), QStringLiteral("--extract"), out, image},
                      &text);
        const QString output = QString::fromUtf8(text);
        EXPECT_TRUE(output.contains(QStringLiteral("unreadable\t%1\t%2\ttruncated").arg(c.cut).arg(blocksEnd - c.cut)))
            << qPrintable(output);
        int flagged = 0;
        int whole = 0;
        for (const QString& line : output.split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() != 5 || fields[0] != QLatin1String("F"))
                continue;
            SCOPED_TRACE(qPrintable(fields[3]));
            const bool isFlagged = fields[4] == QLatin1String("1");
            (isFlagged ? flagged : whole) += 1;
            EXPECT_EQ(isFlagged, output.contains(QStringLiteral("scanprobe: ") + fields[3] + QStringLiteral(": data not read completely")));
            if (c.flagged && fields[3] == QLatin1String(c.flagged)) {
                EXPECT_TRUE(isFlagged);
            }
        }
        EXPECT_GT(flagged, 0);
        EXPECT_GT(whole, 0);
    }
}

namespace {

// Records of the catalog node at `nodeSector` (`nodeSize` bytes) of `image`
// that have a byte in its sector `k`: by the node's table of offsets, each
// record runs to the next one's start (the last to the free space).
int recordsTouching(const QByteArray& image, std::uint64_t nodeSector, std::uint32_t nodeSize, std::uint32_t k)
{
    const auto* node = reinterpret_cast<const std::uint8_t*>(image.constData()) + nodeSector * 512;
    const std::uint32_t records = bytes::be16(node + 10);
    int touching = 0;
    for (std::uint32_t j = 0; j < records; ++j) {
        const std::uint32_t from = bytes::be16(node + nodeSize - 2 * (j + 1));
        const std::uint32_t to = bytes::be16(node + nodeSize - 2 * (j + 2));
        touching += from < (k + 1) * 512 && to > k * 512;
    }
    return touching;
}

// A listing with what a scan placed under "Lost Folders" put back where it
// stands on the volume: a folder whose own records were lost is listed
// there as "Folder N", flagged, and an entry below it is the one entry of
// the volume of its kind whose path ends in the same names below a folder
// the damaged listing lacks.
std::map<QString, bool> placedBack(const std::map<QString, bool>& damaged, const std::map<QString, bool>& whole)
{
    const QString lost = QStringLiteral("Lost Folders/");
    std::map<QString, bool> out;
    for (const auto& [key, flag] : damaged) {
        const QString path = key.mid(2);
        if (path != QLatin1String("Lost Folders") && !path.startsWith(lost)) {
            out.emplace(key, flag);
            continue;
        }
        const qsizetype below = path.indexOf(u'/', lost.size());
        if (below < 0) {
            EXPECT_TRUE(path == QLatin1String("Lost Folders") || flag) << "placeholder not flagged: " << qPrintable(key);
            continue;
        }
        const QString tail = path.mid(below);
        std::vector<QString> matches;
        for (const auto& [w, unused] : whole) {
            const QString folder = QStringLiteral("D ") + w.mid(2, w.size() - 2 - tail.size());
            if (w.at(0) == key.at(0) && w.endsWith(tail) && !damaged.count(folder))
                matches.push_back(w);
        }
        EXPECT_EQ(matches.size(), 1u) << qPrintable(key);
        out.emplace(matches.size() == 1 ? matches.front() : key, flag);
    }
    return out;
}

} // namespace

// One unreadable sector of each kind of HFS+ metadata, quick and deep: a
// sector inside a catalog leaf, its first (the descriptor) too, costs only
// the records that have a byte in it (the leaf's other records are read, every folder that lost one is
// flagged, and a folder whose own record was there is placed by its thread
// record); the volume header (its alternate serves), the catalog's header
// and index nodes, the extents-overflow header and the allocation file cost
// nothing. The sector is among the unreadable ranges (the allocation file
// is read by the deep scan only).
TEST(HfsUnreadable, OneBadMetadataSectorCostsOnlyTheRecordsItHolds)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("names.img");
    const QMap<QString, QString> v = hfstest::headerValues(image);
    const QByteArray bytes = testutil::readFile(image);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::uint64_t header = v.value(QStringLiteral("catalogHeaderSector")).toULongLong();
    const std::uint32_t nodeSize = v.value(QStringLiteral("catalogNodeSize")).toUInt();
    const std::uint32_t blockSize = v.value(QStringLiteral("blockSize")).toUInt();
    ASSERT_GE(nodeSize, 2048u) << "a node of a few sectors";
    const auto nodeSector = [&](std::uint32_t node) { return header + std::uint64_t{node} * nodeSize / 512; };
    const std::uint32_t first = v.value(QStringLiteral("catalogFirstLeaf")).toUInt();
    const std::uint32_t second = bytes::be32(b + nodeSector(first) * 512);
    ASSERT_NE(second, 0u) << "the catalog has one leaf";
    ASSERT_GE(v.value(QStringLiteral("catalogDepth")).toUInt(), 2u);
    const std::uint32_t index = v.value(QStringLiteral("catalogRoot")).toUInt();
    // The allocation file's first block, from the volume header's fork.
    const std::uint64_t allocation = std::uint64_t{bytes::be32(b + 1024 + 112 + 16)} * blockSize / 512;
    ASSERT_GT(allocation, 2u);

    struct Row {
        std::string what;
        std::uint64_t sector;
        int mostLost;                 // entries the sector may cost
        bool readByQuickScan = true;  // the quick scan reads the sector
    };
    std::vector<Row> rows = {
        {"volume header", 2, 0},
        {"catalog header node", header, 0},
        {"catalog index node", nodeSector(index) + 1, 0},
        {"extents-overflow header node", v.value(QStringLiteral("extentsHeaderSector")).toULongLong(), 0},
        {"allocation file", allocation, 0, false},
    };
    // Sectors inside the first two leaves; the second leaf's third sector
    // holds the record of a folder ("Café/Straße") whose thread record lies
    // in another leaf: the folder keeps its name and place, its files too.
    // A leaf's first sector takes its descriptor along: its offsets table
    // still places the records of the other sectors, and the deep scan
    // still finds the leaf. Its last sector takes the offsets table along:
    // the records' keys still place the records of the other sectors, and
    // the deep scan still finds the leaf (and the one after it whole).
    const std::uint32_t last = nodeSize / 512 - 1;
    const std::pair<std::uint32_t, std::uint32_t> leafSectors[] = {
        {first, 0},  {first, 1},  {first, nodeSize / 1024},  {first, last},  {second, 0},
        {second, 1}, {second, 2}, {second, nodeSize / 1024}, {second, last}};
    for (const auto& [leaf, k] : leafSectors) {
        const int touching = recordsTouching(bytes, nodeSector(leaf), nodeSize, k);
        ASSERT_LT(touching, static_cast<int>(bytes::be16(b + nodeSector(leaf) * 512 + 10)))
            << "leaf " << leaf << " sector " << k << " holds every record";
        rows.push_back({"leaf " + std::to_string(leaf) + " sector " + std::to_string(k), nodeSector(leaf) + k, touching});
    }

    const std::map<QString, bool> whole = probe(image, {});
    ASSERT_EQ(whole.size(), 209u);
    for (const Row& row : rows) {
        for (const QStringList& mode : {QStringList{}, QStringList{QStringLiteral("--deep")}}) {
            SCOPED_TRACE(row.what + (mode.isEmpty() ? ", quick" : ", deep"));
            const Listing damaged = probeWithRanges(image, mode + failing(row.sector));
            EXPECT_TRUE((mode.isEmpty() && !row.readByQuickScan) || std::any_of(damaged.ranges.begin(), damaged.ranges.end(), [&](const QString& r) {
                const std::uint64_t start = r.section(u'+', 0, 0).toULongLong();
                const std::uint64_t length = r.section(u'+', 1).section(u' ', 0, 0).toULongLong();
                return start <= row.sector && row.sector < start + length;
            })) << qPrintable(damaged.ranges.join(u'\n'));
            const std::map<QString, bool> entries = placedBack(damaged.entries, whole);
            std::set<QString> missing;
            for (const auto& [key, flag] : whole)
                if (!entries.count(key))
                    missing.insert(key);
            EXPECT_LE(static_cast<int>(missing.size()), row.mostLost);
            for (const auto& [key, flag] : entries) {
                EXPECT_TRUE(whole.count(key)) << "not on the volume: " << qPrintable(key);
                if (key.startsWith(u'F')) {
                    EXPECT_FALSE(flag) << qPrintable(key);
                }
            }
            for (const QString& key : missing) {
                const QString parent = parentOf(key);
                if (!parent.isEmpty() && entries.count(parent)) {
                    EXPECT_TRUE(entries.at(parent)) << qPrintable(parent) << " lost " << qPrintable(key);
                }
            }
        }
    }
}

// The used volume, a catalog of many leaves: the last sector (the offsets
// table) of leaves along the leaf chain made unreadable, and cuts at and
// inside a leaf. Quick and deep list the same entries with the same flags;
// a failed sector costs only the records with a byte in it (the leaves
// after it are read whole); every listed folder that lost an entry is
// flagged; and the damage is among the unreadable ranges.
TEST(HfsUnreadable, OnAUsedVolumeALeafsLastSectorOrACutCostsOnlyWhatItHolds)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("used.img");
    const QMap<QString, QString> v = hfstest::headerValues(image);
    const QByteArray bytes = testutil::readFile(image);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::uint64_t header = v.value(QStringLiteral("catalogHeaderSector")).toULongLong();
    const std::uint32_t nodeSize = v.value(QStringLiteral("catalogNodeSize")).toUInt();
    ASSERT_GE(nodeSize, 4096u);
    const auto nodeSector = [&](std::uint32_t node) { return header + std::uint64_t{node} * nodeSize / 512; };
    std::vector<std::uint32_t> leaves;
    for (std::uint32_t n = v.value(QStringLiteral("catalogFirstLeaf")).toUInt(); n != 0 && leaves.size() < 1000;
         n = bytes::be32(b + nodeSector(n) * 512))
        leaves.push_back(n);
    ASSERT_GE(leaves.size(), 40u);
    const std::map<QString, bool> whole = probe(image, {});

    QTemporaryDir dir;
    struct Row {
        std::string what;
        std::uint64_t sector;      // the failed sector, or the first one the cut image lacks
        bool cut;
        int mostLost;              // entries a failed sector may cost
    };
    std::vector<Row> rows;
    const std::uint32_t last = nodeSize / 512 - 1;
    for (const std::size_t k : {std::size_t{0}, leaves.size() / 3, 2 * leaves.size() / 3, leaves.size() - 1}) {
        const std::uint64_t at = nodeSector(leaves[k]);
        rows.push_back({"the last sector of leaf " + std::to_string(leaves[k]), at + last, false,
                        recordsTouching(bytes, at, nodeSize, last)});
    }
    const std::uint64_t middle = nodeSector(leaves[leaves.size() / 2]);
    rows.push_back({"a cut at a leaf", middle, true, 0});
    rows.push_back({"a cut inside a leaf", middle + 3, true, 0});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QString scanned = image;
        QStringList extra;
        if (row.cut) {
            scanned = dir.filePath(QStringLiteral("cut.img"));
            ASSERT_TRUE(hfstest::copyFile(image, scanned));
            QFile file(scanned);
            ASSERT_TRUE(file.resize(static_cast<qint64>(row.sector * 512)));
        } else {
            extra = failing(row.sector);
        }
        std::map<QString, bool> quick;
        for (const QStringList& mode : {QStringList{}, QStringList{QStringLiteral("--deep")}}) {
            SCOPED_TRACE(mode.isEmpty() ? "quick" : "deep");
            const Listing damaged = probeWithRanges(scanned, mode + extra);
            EXPECT_TRUE(std::any_of(damaged.ranges.begin(), damaged.ranges.end(), [&](const QString& r) {
                const std::uint64_t start = r.section(u'+', 0, 0).toULongLong();
                const std::uint64_t length = r.section(u'+', 1).section(u' ', 0, 0).toULongLong();
                return start <= row.sector && row.sector < start + length;
            })) << qPrintable(damaged.ranges.join(u'\n'));
            const std::map<QString, bool> entries = placedBack(damaged.entries, whole);
            if (mode.isEmpty())
                quick = entries;
            else
                EXPECT_EQ(entries, quick) << "the deep scan lists otherwise than the quick scan";
            int missing = 0;
            for (const auto& [key, flag] : whole) {
                if (entries.count(key))
                    continue;
                ++missing;
                const QString parent = parentOf(key);
                if (!parent.isEmpty() && entries.count(parent)) {
                    EXPECT_TRUE(entries.at(parent)) << qPrintable(parent) << " lost " << qPrintable(key);
                }
            }
            for (const auto& [key, flag] : entries) {
                EXPECT_TRUE(whole.count(key)) << "not on the volume: " << qPrintable(key);
                if (!row.cut && key.startsWith(u'F')) {
                    EXPECT_FALSE(flag) << qPrintable(key);
                }
            }
            if (!row.cut) {
                EXPECT_LE(missing, row.mostLost);
            } else {
                EXPECT_GT(missing, 0);
                EXPECT_LT(missing, static_cast<int>(whole.size()));
            }
        }
    }
}
