// One table over every engine: a volume made by its file system's own tools,
// holding twenty files in four folders (one nested), is damaged one way per
// row - cut at a few places, or one 512-byte sector of its metadata (a folder
// entry, an allocation table, an inode, an MFT record, a catalog node, a path
// table, a descriptor) or of a file's data made unreadable - then scanned
// quickly and deeply with --unreadable --recover. Per row and scan:
//  - nothing is saved wrong without a word: a saved file of the tree that
//    differs from its original is flagged, or saving reports it;
//  - nothing is lost without a word: a file of the tree not saved whole is
//    listed flagged, reported by saving, or lies in a folder listed flagged;
//  - the loss is bounded by what the damage holds: only files whose data,
//    name (its sector or a neighbour, for records that cross a sector) or
//    inode lies in the failed sector or past the cut, and what lies in the
//    folders named there;
//  - the failed sector or the missing end is listed as an unreadable range;
//  - a listed file of the tree has the size the file system records.
// Each file's data is tagged per 512 bytes, so the image itself tells which
// sectors hold which file; names are searched in the encodings the file
// systems store them in.
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/xattr.h>

namespace {

constexpr std::uint64_t kSector = 512;

// The tree: files F00..F19 and folders SWEEPDA, SWEEPDB, SWEEPDB/SWEEPDC,
// SWEEPDD; upper-case 8.3 names, stored alike by every file system.
struct TreeFile {
    QString name;
    QString folder;   // "" for the root, else "SWEEPDB/SWEEPDC" and so on
    QByteArray bytes;
};

QByteArray tagged(int file, qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    std::uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(file + 1);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b[i] = static_cast<char>(x);
    }
    for (qint64 at = 0; at + 16 <= size; at += kSector) {
        const QByteArray tag = QStringLiteral("QDRSWEEP%1%2").arg(file, 2, 10, QLatin1Char('0')).arg(at / kSector, 6, 10, QLatin1Char('0')).toLatin1();
        std::memcpy(b.data() + at, tag.constData(), 16);
    }
    return b;
}

std::vector<TreeFile> makeTree()
{
    static const char* const folders[] = {"", "", "SWEEPDA", "SWEEPDA", "SWEEPDA", "SWEEPDA", "SWEEPDA",
                                          "SWEEPDB", "SWEEPDB", "SWEEPDB", "SWEEPDB", "SWEEPDB",
                                          "SWEEPDB/SWEEPDC", "SWEEPDB/SWEEPDC", "SWEEPDB/SWEEPDC",
                                          "SWEEPDB/SWEEPDC", "SWEEPDD", "SWEEPDD", "SWEEPDD", "SWEEPDD"};
    static const qint64 sizes[] = {3000,  70000, 9000,  20000, 5000,   120000, 2500, 40000, 9999, 300000,
                                   6000,  2048,  15000, 800000, 4100,  33000,  7777, 60000, 2600, 250000};
    std::vector<TreeFile> files;
    for (int i = 0; i < 20; ++i)
        files.push_back({QStringLiteral("F%1.BIN").arg(i, 2, 10, QLatin1Char('0')), QLatin1String(folders[i]),
                         tagged(i, sizes[i])});
    return files;
}

const QStringList kFolders{QStringLiteral("SWEEPDA"), QStringLiteral("SWEEPDB"), QStringLiteral("SWEEPDB/SWEEPDC"),
                           QStringLiteral("SWEEPDD")};

// The forms a name takes on disk: plain (ext, ISO 9660, Rock Ridge), FAT's
// 8.3 field, UTF-16 little-endian (NTFS, exFAT) and big-endian (HFS+, Joliet).
std::vector<QByteArray> nameForms(const QString& name)
{
    std::vector<QByteArray> forms;
    const QByteArray plain = name.toLatin1();
    forms.push_back(plain);
    const qsizetype dot = name.indexOf(u'.');
    forms.push_back(dot < 0 ? plain.leftJustified(11, ' ')
                            : name.left(dot).toLatin1().leftJustified(8, ' ') + name.mid(dot + 1).toLatin1().leftJustified(3, ' '));
    QByteArray le, be;
    for (const QChar c : name) {
        le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    forms.push_back(le);
    forms.push_back(be);
    return forms;
}

// Where a volume keeps each file and folder, read from the image.
struct Layout {
    std::vector<std::set<std::uint64_t>> data;          // per file, its data sectors
    QHash<QString, std::set<std::uint64_t>> names;      // per file or folder name, the sectors holding it
    QHash<QString, std::set<std::uint64_t>> inodes;     // per file or folder name, its inode's sectors (ext)
    std::uint64_t lastUsed = 0;                          // the last sector holding anything of the tree
};

Layout readLayout(const QByteArray& image, const std::vector<TreeFile>& tree)
{
    Layout l;
    l.data.resize(tree.size());
    for (std::uint64_t s = 0; (s + 1) * kSector <= static_cast<std::uint64_t>(image.size()); ++s) {
        const char* p = image.constData() + s * kSector;
        if (std::memcmp(p, "QDRSWEEP", 8) != 0)
            continue;
        bool ok = false;
        const int file = QByteArray(p + 8, 2).toInt(&ok);
        const qint64 block = QByteArray(p + 10, 6).toLongLong();
        if (ok && file >= 0 && file < static_cast<int>(tree.size()) &&
            tree[file].bytes.mid(block * kSector, 16) == QByteArray(p, 16)) {
            l.data[file].insert(s);
            l.lastUsed = std::max(l.lastUsed, s);
        }
    }
    QStringList names;
    for (const TreeFile& f : tree)
        names << f.name;
    for (const QString& folder : kFolders)
        names << folder.section(u'/', -1);
    for (const QString& name : names) {
        for (const QByteArray& form : nameForms(name)) {
            for (qsizetype at = image.indexOf(form); at >= 0; at = image.indexOf(form, at + 1)) {
                // Two sectors when the name crosses into the next one.
                l.names[name].insert(at / kSector);
                l.names[name].insert((at + form.size() - 1) / kSector);
                l.lastUsed = std::max<std::uint64_t>(l.lastUsed, at / kSector);
            }
        }
    }
    return l;
}

// One damage: sectors made unreadable, or the image cut at a sector.
struct Damage {
    QString what;
    std::optional<std::uint64_t> failed;  // the first failed sector
    std::optional<std::uint64_t> cut;     // the first sector the cut image lacks
    // Exact: the scan reads it, so it lists it. IfLost: that is not sure (a
    // name may also stand in a copy the scan has no need to read), but a
    // range is listed whenever the damage cost anything. Saving: file data,
    // which only saving reads (and reports).
    enum Listing { Exact, IfLost, Saving } listing = Exact;
    std::uint64_t failedCount = 1;        // sectors failed from `failed` on
    // A folder of the tree whose own records the damage holds: listed
    // flagged in each of these name sets of a disc.
    QString flaggedFolder{};
    QStringList flaggedIn{};
    bool fails(std::uint64_t s) const { return failed && s >= *failed && s - *failed < failedCount; }
};

struct ScanRun {
    int rc = 0;
    QString output;
    QHash<QString, std::vector<bool>> listed;     // file name -> its lines' flags
    QHash<QString, std::vector<qint64>> sizes;     // file name -> its lines' sizes
    QSet<QString> folders;                         // last name of every folder line
    QSet<QString> flaggedFolders;                  // the same, of those flagged
    bool rootFlagged = false;
    struct Range {
        std::uint64_t start, length;
        QString reason;
    };
    std::vector<Range> ranges;
    QStringList failed;                            // saving's "failed:" lines
    // A disc's name sets (by the tag of the volume item or lost folder a
    // line lies under): the files each lists, and its folders listed flagged.
    QHash<QString, QSet<QString>> setFiles;
    QHash<QString, QSet<QString>> setFlaggedFolders;
};

// The name set of a disc's line: the tag of its volume item or lost folder
// ("Session 1/Track 1/SWEEP [Joliet]/..."); empty for other lines.
QString nameSetOf(const QString& path)
{
    const QString item = path.section(u'/', 2, 2);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" \\[(\\w+)\\]$")).match(item);
    return m.hasMatch() ? m.captured(1) : QString();
}

struct Volume {
    QString kind;
    QString image;                 // the volume (or disc) image
    QStringList scanArgs;          // what comes before the image on scanprobe's command line
    QString deepEngine;            // the engine row for --deep; empty: no deep scan
    Layout layout;
    std::vector<Damage> extra;     // damages at structures of this kind of volume
    // A disc's name sets, by their tags ("ISO", "RockRidge", "Joliet",
    // "UDF"): each lists every file whose name the damage leaves readable.
    QStringList nameSets{};
};

std::uint32_t le32At(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A disc's volume descriptor of `type` (1 primary, 2 supplementary) in the
// descriptor area: its 2,048-byte sector, 0 when there is none.
std::uint32_t descriptorSector(const QByteArray& image, std::uint8_t type)
{
    for (std::uint32_t s = 16; s < 32 && qsizetype(s + 1) * 2048 <= image.size(); ++s) {
        const QByteArray d = image.mid(qsizetype(s) * 2048, 6);
        if (d.mid(1, 5) == "CD001" && std::uint8_t(d[0]) == type)
            return s;
        if (d.mid(1, 5) == "CD001" && std::uint8_t(d[0]) == 255)
            break;
    }
    return 0;
}

// The directory sector of the folder `name` (a child of the root's child,
// or of the root) as the L path table of the descriptor at `descriptor`
// names it; 0 when it names none. Joliet names are UTF-16 big-endian.
std::uint32_t pathTableFolder(const QByteArray& image, std::uint32_t descriptor, const QString& name)
{
    const qsizetype d = qsizetype(descriptor) * 2048;
    const std::uint32_t size = le32At(image, d + 132);
    const qsizetype table = qsizetype(le32At(image, d + 140)) * 2048;
    const bool joliet = std::uint8_t(image[d]) == 2;
    QByteArray want = name.toLatin1();
    if (joliet) {
        want.clear();
        for (const QChar c : name)
            want.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    for (qsizetype at = 0; at + 8 <= qsizetype(size);) {
        const std::uint8_t length = std::uint8_t(image[table + at]);
        if (length == 0)
            break;
        if (image.mid(table + at + 8, length) == want)
            return le32At(image, table + at + 2);
        at += 8 + length + (length & 1);
    }
    return 0;
}

// exFAT: an entry set whose folder goes on in another cluster runs from one
// cluster into the next one of the folder's chain, which need not be the
// next on the disk. The sectors of every set's slots count as holding the
// name it gives: a set that loses its first slots to a failed sector loses
// its file. Found by walking the volume's folders through its FAT.
void addExFatSetSectors(const QByteArray& image, Layout& l)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(image.constData());
    const auto size = static_cast<std::uint64_t>(image.size());
    const auto le = [&](std::uint64_t at, int bytes) {
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | (at + i < size ? b[at + i] : 0);
        return v;
    };
    const std::uint64_t fat = le(80, 4) * kSector;
    const std::uint64_t heap = le(88, 4) * kSector;
    const std::uint64_t clusterBytes = kSector << b[109];
    // A folder's clusters: consecutive over its length, or along its chain.
    const auto clustersOf = [&](std::uint64_t first, bool consecutive, std::uint64_t length) {
        std::vector<std::uint64_t> clusters;
        for (std::uint64_t c = first; c >= 2 && c < 0x0FFFFFF8 && clusters.size() < 4096;) {
            clusters.push_back(c);
            if (consecutive) {
                if (clusters.size() * clusterBytes >= length)
                    break;
                ++c;
            } else {
                c = le(fat + c * 4, 4);
            }
        }
        return clusters;
    };
    std::vector<std::vector<std::uint64_t>> folders{clustersOf(le(96, 4), false, 0)};
    for (std::size_t f = 0; f < folders.size(); ++f) {
        // The folder's slots in order, by their byte offsets in the image.
        std::vector<std::uint64_t> slots;
        for (const std::uint64_t c : folders[f])
            for (std::uint64_t at = 0; at < clusterBytes; at += 32)
                slots.push_back(heap + (c - 2) * clusterBytes + at);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] + 32 > size || b[slots[i]] != 0x85)
                continue;
            const std::size_t count = b[slots[i] + 1];
            if (i + count >= slots.size() || b[slots[i + 1]] != 0xC0)
                continue;
            const std::uint64_t stream = slots[i + 1];
            QString name;
            for (std::size_t k = 2; k <= count && b[slots[i + k]] == 0xC1; ++k)
                for (int u = 0; u < 15; ++u)
                    name.append(QChar(static_cast<char16_t>(le(slots[i + k] + 2 + 2 * u, 2))));
            name.truncate(static_cast<qsizetype>(b[stream + 3]));
            for (std::size_t k = 0; k <= count; ++k)
                l.names[name].insert(slots[i + k] / kSector);
            if (b[slots[i] + 4] & 0x10)
                folders.push_back(clustersOf(le(stream + 20, 4), (b[stream + 1] & 0x02) != 0, le(stream + 24, 8)));
            i += count;
        }
    }
}

class ScanprobeDamageSweep : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<TreeFile> tree = makeTree();

    QString writeTree()
    {
        const QString root = dir.filePath(QStringLiteral("tree"));
        for (const QString& folder : kFolders)
            QDir().mkpath(root + u'/' + folder);
        for (const TreeFile& f : tree)
            EXPECT_TRUE(testutil::writeFile(root + u'/' + (f.folder.isEmpty() ? f.name : f.folder + u'/' + f.name), f.bytes));
        return root;
    }

    bool tool(const QString& program, const QStringList& args)
    {
        QByteArray out;
        const int rc = testutil::run(program, args, &out);
        EXPECT_EQ(rc, 0) << program.toStdString() << ": " << out.constData();
        return rc == 0;
    }

    // A file of zeros of `bytes` bytes.
    QString blank(const QString& name, qint64 bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
        return path;
    }

    // Copies the tree into a volume mounted by `mounter` (root, FUSE): in
    // the tree's order, or `inTurns`, one file of each folder in turn, so
    // that the folders grow in clusters between the other folders' files.
    bool fillMounted(const QString& mounter, const QString& image, bool inTurns = false)
    {
        const testutil::LoopDevice loop(image);
        if (loop.path().isEmpty())
            return false;
        const testutil::Mount mount(mounter, {loop.path()}, dir.filePath(QStringLiteral("mnt")));
        if (!mount.ok()) {
            ADD_FAILURE() << mount.output().constData();
            return false;
        }
        for (const QString& folder : kFolders)
            QDir().mkpath(mount.path() + u'/' + folder);
        std::vector<const TreeFile*> order;
        for (const TreeFile& f : tree)
            order.push_back(&f);
        if (inTurns) {
            // By the file's place in its folder, then the folder's.
            std::map<const TreeFile*, int> place;
            QHash<QString, int> seen;
            for (const TreeFile& f : tree)
                place[&f] = seen[f.folder]++;
            std::stable_sort(order.begin(), order.end(), [&](const TreeFile* x, const TreeFile* y) { return place[x] < place[y]; });
        }
        for (const TreeFile* f : order)
            EXPECT_TRUE(testutil::writeFile(mount.path() + u'/' + (f->folder.isEmpty() ? f->name : f->folder + u'/' + f->name), f->bytes));
        return true;
    }

    std::optional<Volume> make(const QString& kind)
    {
        const QString root = writeTree();
        Volume v{kind, dir.filePath(kind + QStringLiteral(".img")), {}, {}, {}, {}};
        std::vector<Damage> extra;
        if (kind.startsWith(QLatin1String("fat"))) {
            const QString bits = kind.mid(3);
            const QString kib = bits == QLatin1String("12") ? QStringLiteral("8192")
                                : bits == QLatin1String("16") ? QStringLiteral("32768") : QStringLiteral("40960");
            QStringList mkfs{QStringLiteral("-C"), QStringLiteral("-F"), bits};
            if (bits == QLatin1String("32"))
                mkfs << QStringLiteral("-s") << QStringLiteral("1");
            if (!tool(QStringLiteral("mkfs.fat"), mkfs + QStringList{v.image, kib}))
                return std::nullopt;
            QStringList copy{QStringLiteral("-s"), QStringLiteral("-i"), v.image};
            for (const QString& entry : QDir(root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
                copy << root + u'/' + entry;
            if (!tool(QStringLiteral("mcopy"), copy + QStringList{QStringLiteral("::/")}))
                return std::nullopt;
            const QByteArray boot = testutil::readFile(v.image).left(512);
            const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
            const std::uint64_t reserved = b[14] | (b[15] << 8);
            std::uint64_t perFat = b[22] | (b[23] << 8);
            if (perFat == 0)
                perFat = b[36] | (b[37] << 8) | (b[38] << 16) | (std::uint64_t{b[39]} << 24);
            extra.push_back({QStringLiteral("the first sector of FAT 1"), reserved, {}, Damage::Exact});
            extra.push_back({QStringLiteral("the first sector of FAT 2"), reserved + perFat, {}, Damage::IfLost});
            // The fixed root of FAT12/16 cut after its first sector.
            if (bits != QLatin1String("32"))
                extra.push_back({QStringLiteral("a cut inside the fixed root"), {}, reserved + 2 * perFat + 1, Damage::Exact});
            v.deepEngine = QStringLiteral("FAT");
        } else if (kind.startsWith(QLatin1String("exfat"))) {
            // exfat512: 512-byte clusters, the files written in turns, so
            // that the root and SWEEPDB take two clusters apart, chained in
            // the FAT.
            const bool small = kind == QLatin1String("exfat512");
            blank(kind + QStringLiteral(".img"), 24ll << 20);
            const QStringList mkfs = small ? QStringList{QStringLiteral("-c"), QStringLiteral("512"), v.image} : QStringList{v.image};
            if (!tool(QStringLiteral("mkfs.exfat"), mkfs) || !fillMounted(QStringLiteral("mount.exfat-fuse"), v.image, small))
                return std::nullopt;
            const QByteArray boot = testutil::readFile(v.image).left(512);
            const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
            const auto le32 = [b](int at) {
                return std::uint64_t{b[at]} | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint64_t{b[at + 3]} << 24);
            };
            const std::uint64_t fatOffset = le32(0x50);
            extra.push_back({QStringLiteral("the first sector of the FAT"), fatOffset, {}, Damage::IfLost});
            if (small) {
                // SWEEPDB's clusters, as sleuthkit finds them: the source cut
                // at its second, and the FAT sector linking its first to it.
                QByteArray out;
                EXPECT_EQ(testutil::run(QStringLiteral("fls"), {v.image}, &out), 0);
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("d/d (\\d+):\tSWEEPDB\n")).match(QString::fromUtf8(out));
                const std::vector<std::uint64_t> sectors =
                    m.hasMatch() ? testutil::istatSectors(v.image, m.captured(1)) : std::vector<std::uint64_t>{};
                EXPECT_EQ(sectors.size(), 2u) << out.constData();
                if (sectors.size() >= 2) {
                    const std::uint64_t first = sectors[0] - le32(0x58) + 2;
                    extra.push_back({QStringLiteral("a cut at SWEEPDB's second cluster"), {}, sectors[1], Damage::Exact});
                    if (fatOffset + first * 4 / kSector != fatOffset)
                        extra.push_back({QStringLiteral("the FAT sector linking SWEEPDB's clusters"), fatOffset + first * 4 / kSector, {},
                                         Damage::IfLost});
                }
            }
            v.deepEngine = QStringLiteral("exFAT");
        } else if (kind == QLatin1String("ntfs")) {
            if (!testutil::makeNtfsImage(v.image, 24ll << 20) || !fillMounted(QStringLiteral("ntfs-3g"), v.image))
                return std::nullopt;
            {
                // SWEEPDB, SWEEPDC and their files get their own names as DOS
                // names: their names become Win32 ones, which the quick scan
                // lists from the folders' indexes (ntfs-3g writes the others
                // as POSIX names, which it takes from the records).
                const testutil::Mount mount(QStringLiteral("ntfs-3g"), {v.image}, dir.filePath(QStringLiteral("mnt")));
                if (!mount.ok())
                    return std::nullopt;
                const auto dosName = [&](const QString& path) {
                    const QByteArray name = path.section(u'/', -1).toLatin1();
                    const bool ok = ::setxattr(QFile::encodeName(mount.path() + u'/' + path).constData(), "system.ntfs_dos_name",
                                               name.constData(), static_cast<std::size_t>(name.size()), 0) == 0;
                    EXPECT_TRUE(ok) << "no DOS name for " << path.toStdString();
                    return ok;
                };
                for (const TreeFile& f : tree)
                    if (f.folder.startsWith(QLatin1String("SWEEPDB")) && !dosName(f.folder + u'/' + f.name))
                        return std::nullopt;
                if (!dosName(QStringLiteral("SWEEPDB/SWEEPDC")) || !dosName(QStringLiteral("SWEEPDB")))
                    return std::nullopt;
            }
            // The image cut just after SWEEPDC's MFT record (its files'
            // records lie past the cut, its index in the record names them),
            // and inside the MFT before the first record of the tree (the
            // root's index blocks lie past it too).
            QByteArray out;
            testutil::run(QStringLiteral("fsstat"), {v.image}, &out);
            const QString stat = QString::fromUtf8(out);
            const auto value = [&](const QString& label) -> std::uint64_t {
                return QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(": (\\d+)")).match(stat).captured(1).toULongLong();
            };
            const std::uint64_t mft = value(QStringLiteral("First Cluster of MFT")) * (value(QStringLiteral("Cluster Size")) / kSector);
            const auto recordSector = [&](const QString& path) -> std::uint64_t {
                QByteArray inode;
                testutil::run(QStringLiteral("ifind"), {QStringLiteral("-n"), path, v.image}, &inode);
                return mft + 2 * static_cast<std::uint64_t>(inode.trimmed().toULongLong());
            };
            const std::uint64_t folder = recordSector(QStringLiteral("/SWEEPDB/SWEEPDC"));
            std::uint64_t first = folder;
            for (const QString& top : kFolders)
                first = std::min(first, recordSector(u'/' + top));
            if (mft == 0 || first <= mft)
                return std::nullopt;
            extra.push_back({QStringLiteral("a cut just after SWEEPDC's record"), {}, folder + 2, Damage::Exact});
            extra.push_back({QStringLiteral("a cut inside the MFT, before the tree's records"), {}, first, Damage::Exact});
            v.deepEngine = QStringLiteral("NTFS");
        } else if (kind == QLatin1String("ext4")) {
            if (!tool(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                  QStringLiteral("ext4"), QStringLiteral("-b"), QStringLiteral("1024"),
                                                  QStringLiteral("-d"), root, v.image, QStringLiteral("16M")}))
                return std::nullopt;
            v.deepEngine = QStringLiteral("ext");
        } else if (kind == QLatin1String("hfsplus")) {
            const QString hybrid = dir.filePath(QStringLiteral("hybrid.iso"));
            if (!testutil::makeHfsHybrid(root, QStringLiteral("SWEEP"), hybrid) ||
                !tool(QStringLiteral("python3"), {QStringLiteral(QDR_HFS_FIXTURES "/cut_hfs.py"), hybrid, v.image}))
                return std::nullopt;
            v.deepEngine = QStringLiteral("HFS+");
            // The catalog's leaves, along their links from the first: the
            // last sector of the first (its offsets table) made unreadable,
            // and cuts at the second and inside it, where the entries of a
            // folder the first leaf ends with go on.
            const QByteArray volume = testutil::readFile(v.image);
            const auto* b = reinterpret_cast<const std::uint8_t*>(volume.constData());
            const auto be32 = [&](qsizetype at) { return std::uint32_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
            const std::uint64_t blockSize = be32(1024 + 40);
            const std::uint64_t catalog = be32(1024 + 272 + 16) * blockSize / kSector;
            const std::uint64_t nodeSectors = (std::uint64_t{b[catalog * kSector + 32]} << 8 | b[catalog * kSector + 33]) / kSector;
            const std::uint32_t first = be32(static_cast<qsizetype>(catalog * kSector + 24));
            const std::uint64_t firstLeaf = catalog + first * nodeSectors;
            extra.push_back({QStringLiteral("the last sector of the catalog's first leaf"), firstLeaf + nodeSectors - 1, {}, Damage::Exact});
            if (const std::uint32_t second = be32(static_cast<qsizetype>(firstLeaf * kSector)); second != 0) {
                const std::uint64_t secondLeaf = catalog + second * nodeSectors;
                extra.push_back({QStringLiteral("a cut at the catalog's second leaf"), {}, secondLeaf, Damage::Exact});
                extra.push_back({QStringLiteral("a cut inside the catalog's second leaf"), {}, secondLeaf + 3, Damage::Exact});
            }
        } else if (kind.startsWith(QLatin1String("iso"))) {
            // Discs: xorriso's with Joliet and Rock Ridge names ("iso") and
            // with Rock Ridge names only ("iso-rr"), genisoimage's with Joliet
            // names only ("iso-joliet") and its bridge disc of all four name
            // sets ("iso-udf").
            v.image = dir.filePath(kind + QStringLiteral(".iso"));
            const QStringList names = kind == QLatin1String("iso-rr")       ? QStringList{QStringLiteral("-R")}
                                      : kind == QLatin1String("iso-joliet") ? QStringList{QStringLiteral("-J")}
                                                                            : QStringList{QStringLiteral("-J"), QStringLiteral("-R")};
            const bool udf = kind == QLatin1String("iso-udf");
            // xorriso writes Rock Ridge names always: the Joliet-only disc is
            // genisoimage's.
            const bool genisoimage = udf || kind == QLatin1String("iso-joliet");
            const QStringList options = QStringList{QStringLiteral("-quiet")} + (udf ? QStringList{QStringLiteral("-udf")} : QStringList{}) +
                                        names + QStringList{QStringLiteral("-V"), QStringLiteral("SWEEP"), QStringLiteral("-o"), v.image, root};
            if (!(genisoimage ? tool(QStringLiteral("genisoimage"), options)
                              : tool(QStringLiteral("xorriso"), QStringList{QStringLiteral("-as"), QStringLiteral("mkisofs")} + options)))
                return std::nullopt;
            v.scanArgs << QStringLiteral("--optical");
            v.nameSets << QStringLiteral("ISO");
            if (names.contains(QStringLiteral("-R")))
                v.nameSets << QStringLiteral("RockRidge");
            if (names.contains(QStringLiteral("-J")))
                v.nameSets << QStringLiteral("Joliet");
            if (udf)
                v.nameSets << QStringLiteral("UDF");
            const QByteArray disc = testutil::readFile(v.image);
            const std::uint32_t pvd = descriptorSector(disc, 1), svd = descriptorSector(disc, 2);
            EXPECT_EQ(pvd, 16u);
            const std::uint64_t pathTable = le32At(disc, qsizetype(pvd) * 2048 + 140);
            extra.push_back({QStringLiteral("the primary volume descriptor"), 16 * 4, {}, Damage::Exact});
            extra.push_back({QStringLiteral("the path table"), pathTable * 4, {}, Damage::IfLost});
            // An inner folder (SWEEPDB holds SWEEPDC) of the ISO 9660 records,
            // which the Rock Ridge names share.
            QStringList isoSets{QStringLiteral("ISO")};
            if (v.nameSets.contains(QStringLiteral("RockRidge")))
                isoSets << QStringLiteral("RockRidge");
            const std::uint32_t isoFolder = pathTableFolder(disc, pvd, QStringLiteral("SWEEPDB"));
            EXPECT_NE(isoFolder, 0u);
            extra.push_back({QStringLiteral("the ISO 9660 records of SWEEPDB"), std::uint64_t{isoFolder} * 4, {}, Damage::Exact, 4,
                             QStringLiteral("SWEEPDB"), isoSets});
            if (svd != 0) {
                extra.push_back({QStringLiteral("the supplementary volume descriptor"), std::uint64_t{svd} * 4, {}, Damage::Exact});
                extra.push_back({QStringLiteral("both volume descriptors"), 16 * 4, {}, Damage::Exact, 8});
                const std::uint32_t jolietFolder = pathTableFolder(disc, svd, QStringLiteral("SWEEPDB"));
                EXPECT_NE(jolietFolder, 0u);
                extra.push_back({QStringLiteral("the Joliet records of SWEEPDB"), std::uint64_t{jolietFolder} * 4, {}, Damage::Exact, 4,
                                 QStringLiteral("SWEEPDB"), {QStringLiteral("Joliet")}});
            }
            if (udf)
                extra.push_back({QStringLiteral("the UDF anchor"), 256 * 4, {}, Damage::Exact});
        }
        const QByteArray image = testutil::readFile(v.image);
        v.layout = readLayout(image, tree);
        if (kind.startsWith(QLatin1String("exfat")))
            addExFatSetSectors(image, v.layout);
        if (kind == QLatin1String("ext4")) {
            // Each file's and folder's inode, as debugfs locates it. A
            // folder's inode costs the folder only what it holds: its blocks
            // are found on the volume, so its own inode is not a place of
            // what it holds.
            QStringList paths;
            for (const TreeFile& f : tree)
                paths << (f.folder.isEmpty() ? f.name : f.folder + u'/' + f.name);
            paths << kFolders;
            for (const QString& path : paths) {
                QByteArray out;
                EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("imap /") + path, v.image}, &out), 0);
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("located at block (\\d+), offset 0x([0-9a-f]+)")).match(QString::fromUtf8(out));
                if (!m.hasMatch()) {
                    ADD_FAILURE() << out.constData();
                    continue;
                }
                const std::uint64_t at = m.captured(1).toULongLong() * 1024 + m.captured(2).toULongLong(nullptr, 16);
                if (!kFolders.contains(path))
                    v.layout.inodes[path.section(u'/', -1)].insert(at / kSector);
                if (path == QLatin1String("SWEEPDB/SWEEPDC/F13.BIN"))
                    extra.push_back({QStringLiteral("the inode of F13.BIN"), at / kSector, {}, Damage::Exact});
                if (path == QLatin1String("SWEEPDB/SWEEPDC"))
                    extra.push_back({QStringLiteral("the inode of SWEEPDC"), at / kSector, {}, Damage::Exact});
                if (path == QLatin1String("SWEEPDB"))
                    extra.push_back({QStringLiteral("the inode of SWEEPDB, which holds SWEEPDC"), at / kSector, {}, Damage::Exact});
            }
        }
        v.extra = extra;
        return v;
    }

    // The damages of every volume: none, three cuts, each sector naming
    // F13.BIN or SWEEPDC or F00.BIN, a sector of F13.BIN's data, and the
    // volume's own structures.
    std::vector<Damage> damages(const Volume& v)
    {
        std::vector<Damage> d{{QStringLiteral("nothing"), {}, {}, Damage::Saving}};
        for (const int percent : {35, 60, 85})
            d.push_back({QStringLiteral("a cut at %1 %").arg(percent), {}, v.layout.lastUsed * percent / 100, Damage::Exact});
        for (const char* name : {"F13.BIN", "SWEEPDC", "F00.BIN"}) {
            for (const std::uint64_t s : v.layout.names.value(QLatin1String(name)))
                d.push_back({QStringLiteral("sector %1, which names %2").arg(s).arg(QLatin1String(name)), s, {}, Damage::IfLost});
        }
        const std::set<std::uint64_t>& big = v.layout.data[13];
        if (!big.empty())
            d.push_back({QStringLiteral("a sector of F13.BIN's data"), *std::next(big.begin(), big.size() / 2), {}, Damage::Saving});
        d.insert(d.end(), v.extra.begin(), v.extra.end());
        // A disc fails whole 2,048-byte sectors: the damage is all of each.
        if (!v.nameSets.isEmpty()) {
            for (Damage& damage : d) {
                if (!damage.failed)
                    continue;
                const std::uint64_t end = *damage.failed + damage.failedCount;
                damage.failed = *damage.failed / 4 * 4;
                damage.failedCount = (end + 3) / 4 * 4 - *damage.failed;
            }
        }
        return d;
    }

    ScanRun scan(const Volume& v, const Damage& damage, bool deep, const QString& dest)
    {
        QString image = v.image;
        if (damage.cut) {
            image = dir.filePath(QStringLiteral("cut-") + QFileInfo(v.image).fileName());
            QFile::remove(image);
            EXPECT_TRUE(QFile::copy(v.image, image));
            QFile f(image);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(static_cast<qint64>(*damage.cut * kSector)));
        }
        QStringList args = v.scanArgs;
        if (deep)
            args << QStringLiteral("--deep") << QStringLiteral("--engine") << v.deepEngine << QStringLiteral("--signatures")
                 << QStringLiteral(QDR_SIGNATURE_FILE);
        if (damage.failed)
            args << QStringLiteral("--fail-sectors")
                 << QString::number(*damage.failed) + (damage.failedCount > 1 ? QStringLiteral("+%1").arg(damage.failedCount) : QString());
        args << QStringLiteral("--unreadable") << QStringLiteral("--recover") << dest << image;
        QByteArray out;
        ScanRun r;
        r.rc = testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out);
        r.output = QString::fromUtf8(out);
        for (const QString& line : r.output.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u'\t');
            if (f[0] == QLatin1String("unreadable") && f.size() == 4) {
                r.ranges.push_back({f[1].toULongLong(), f[2].toULongLong(), f[3]});
            } else if ((f[0] == QLatin1String("F") || f[0] == QLatin1String("D")) && f.size() >= 5) {
                QString last = f[3].section(u'/', -1);
                const bool flagged = f[4] == QLatin1String("1");
                const QString set = nameSetOf(f[3]);
                // A disc's volume item is named by its label and its tag.
                if (f[0] == QLatin1String("D"))
                    last.remove(QRegularExpression(QStringLiteral(" \\[\\w+\\]$")));
                if (f[0] == QLatin1String("F")) {
                    r.listed[last].push_back(flagged);
                    if (f[1] == QLatin1String("0"))
                        r.sizes[last].push_back(f[2].toLongLong());
                    if (!set.isEmpty())
                        r.setFiles[set].insert(last);
                } else {
                    r.folders.insert(last);
                    if (flagged)
                        r.flaggedFolders.insert(last);
                    if (flagged && !set.isEmpty())
                        r.setFlaggedFolders[set].insert(last);
                }
            } else if (line == QLatin1String("unreadable-root")) {
                r.rootFlagged = true;
            } else if (line.startsWith(QLatin1String("failed: "))) {
                r.failed << line.mid(8);
            }
        }
        return r;
    }

    // A name the damage holds: in a failed sector (or a neighbour, for a
    // record that crosses into it) or past the cut.
    bool nameLost(const Volume& v, const Damage& damage, const QString& name) const
    {
        for (const std::uint64_t s : v.layout.names.value(name))
            if ((damage.cut && s >= *damage.cut) || damage.fails(s) || damage.fails(s + 1) || (s > 0 && damage.fails(s - 1)))
                return true;
        return false;
    }

    // The files of the tree the damage may cost: those with data, a name or
    // an inode in the failed sector (names and inodes: or a neighbour) or
    // past the cut, and everything in a folder so placed.
    std::set<int> mayLose(const Volume& v, const Damage& damage) const
    {
        const auto hit = [&](const std::set<std::uint64_t>& sectors, bool neighbours) {
            for (const std::uint64_t s : sectors) {
                if (damage.cut && s >= *damage.cut)
                    return true;
                if (damage.fails(s) || (neighbours && (damage.fails(s + 1) || (s > 0 && damage.fails(s - 1)))))
                    return true;
            }
            return false;
        };
        const auto placed = [&](const QString& name) {
            return hit(v.layout.names.value(name), true) || hit(v.layout.inodes.value(name), true);
        };
        std::set<int> lose;
        for (int i = 0; i < static_cast<int>(tree.size()); ++i) {
            const TreeFile& f = tree[i];
            bool lost = hit(v.layout.data[i], false) || placed(f.name);
            for (const QString& folder : f.folder.split(u'/', Qt::SkipEmptyParts))
                lost = lost || placed(folder);
            if (lost)
                lose.insert(i);
        }
        return lose;
    }

    void check(const Volume& v, const Damage& damage, bool deep)
    {
        SCOPED_TRACE((v.kind + (deep ? QStringLiteral(" deep, ") : QStringLiteral(" quick, ")) + damage.what).toStdString());
        const QString dest = dir.filePath(QStringLiteral("out-%1-%2").arg(deep).arg(QString::number(qHash(damage.what))));
        QDir(dest).removeRecursively();
        const bool failedBefore = HasFailure();
        const ScanRun r = scan(v, damage, deep, dest);
        ASSERT_TRUE(r.rc == 0 || r.rc == 1) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QLatin1String("runtime error")) || r.output.contains(QLatin1String("Sanitizer")))
            << r.output.toStdString();

        // What was saved, by file name.
        QHash<QString, QStringList> saved;
        for (QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            saved[QFileInfo(path).fileName()] << path;
        }
        const auto reported = [&](const QString& name) {
            return std::any_of(r.failed.begin(), r.failed.end(), [&](const QString& line) { return line.contains(name); });
        };
        const auto flagged = [&](const QString& name) {
            const std::vector<bool> flags = r.listed.value(name);
            return std::any_of(flags.begin(), flags.end(), [](bool b) { return b; });
        };
        const std::set<int> allowed = mayLose(v, damage);
        bool anyLost = false;
        for (int i = 0; i < static_cast<int>(tree.size()); ++i) {
            const TreeFile& f = tree[i];
            SCOPED_TRACE(f.name.toStdString());
            bool whole = false;
            for (const QString& path : saved.value(f.name)) {
                const bool same = testutil::readFile(path) == f.bytes;
                whole = whole || same;
                EXPECT_TRUE(same || flagged(f.name) || reported(f.name)) << "saved wrong without a word: " << path.toStdString();
            }
            if (damage.what == QLatin1String("nothing")) {
                // A disc lists its files once per name set.
                if (v.nameSets.isEmpty()) {
                    EXPECT_EQ(saved.value(f.name).size(), 1) << "each file is listed and saved once";
                }
                EXPECT_FALSE(flagged(f.name));
            }
            // A size that could not be read at all shows as 0 on a flagged
            // entry; any other size is the recorded one, never what is left.
            for (const qint64 size : r.sizes.value(f.name))
                EXPECT_TRUE(size == f.bytes.size() || (size == 0 && flagged(f.name)))
                    << "a size other than the file system records: " << size;
            if (whole)
                continue;
            anyLost = true;
            // Else the nearest of its folders that is listed is flagged (its
            // entries are missing), or the root when none is (a disc's root
            // is the folder named by its label).
            bool named = flagged(f.name) || reported(f.name);
            if (!named) {
                const QStringList up = f.folder.split(u'/', Qt::SkipEmptyParts);
                auto nearest = std::find_if(up.rbegin(), up.rend(), [&](const QString& folder) { return r.folders.contains(folder); });
                named = nearest != up.rend() ? r.flaggedFolders.contains(*nearest)
                                             : r.rootFlagged || r.flaggedFolders.contains(QStringLiteral("SWEEP"));
            }
            EXPECT_TRUE(named) << "lost without a word";
            EXPECT_TRUE(allowed.count(i)) << "lost, though nothing of it lies in the damage";
        }

        // A disc: every name set lists each file whose name the damage
        // leaves readable (a folder whose records are lost takes only those
        // with it: the folders below it are found again), and the folder
        // whose records it holds is flagged in each set that reads them.
        for (const QString& set : v.nameSets) {
            SCOPED_TRACE(set.toStdString());
            for (const TreeFile& f : tree) {
                if (!nameLost(v, damage, f.name)) {
                    EXPECT_TRUE(r.setFiles.value(set).contains(f.name)) << "a readable name is not listed: " << f.name.toStdString();
                }
            }
            if (damage.flaggedIn.contains(set)) {
                EXPECT_TRUE(r.setFlaggedFolders.value(set).contains(damage.flaggedFolder))
                    << "not flagged: " << damage.flaggedFolder.toStdString();
            }
        }
        if (!v.nameSets.isEmpty() && damage.what == QLatin1String("nothing")) {
            QStringList listed = r.setFiles.keys();
            listed.sort();
            QStringList want = v.nameSets;
            want.sort();
            EXPECT_EQ(listed, want);
        }

        // The damage is listed.
        if (damage.listing == Damage::Exact && (damage.failed || damage.cut)) {
            const std::uint64_t at = damage.failed ? *damage.failed : *damage.cut;
            const bool listed = std::any_of(r.ranges.begin(), r.ranges.end(), [&](const ScanRun::Range& range) {
                return range.start <= at && at < range.start + range.length;
            });
            EXPECT_TRUE(listed) << "the damage at sector " << at << " is not listed:\n" << r.output.toStdString();
        }
        if (damage.what == QLatin1String("nothing")) {
            EXPECT_TRUE(r.ranges.empty()) << r.output.toStdString();
        } else if (anyLost && damage.listing == Damage::IfLost) {
            EXPECT_FALSE(r.ranges.empty()) << "a loss with no unreadable range listed";
        }
        if (HasFailure() && !failedBefore)
            ADD_FAILURE() << "what the scan printed:\n" << r.output.left(4000).toStdString();
    }

    void sweep(const QString& kind)
    {
        const std::optional<Volume> v = make(kind);
        ASSERT_TRUE(v.has_value());
        for (int i = 0; i < static_cast<int>(tree.size()); ++i)
            ASSERT_FALSE(v->layout.data[i].empty()) << "no data found for " << tree[i].name.toStdString();
        for (const Damage& damage : damages(*v)) {
            check(*v, damage, false);
            if (!v->deepEngine.isEmpty())
                check(*v, damage, true);
        }
    }
};

TEST_F(ScanprobeDamageSweep, Fat12)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    sweep(QStringLiteral("fat12"));
}

TEST_F(ScanprobeDamageSweep, Fat16)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    sweep(QStringLiteral("fat16"));
}

TEST_F(ScanprobeDamageSweep, Fat32)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    sweep(QStringLiteral("fat32"));
}

TEST_F(ScanprobeDamageSweep, ExFat)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("mount.exfat-fuse");
    QDR_REQUIRE_MOUNTS();
    sweep(QStringLiteral("exfat"));
}

TEST_F(ScanprobeDamageSweep, ExFat512)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("mount.exfat-fuse");
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    QDR_REQUIRE_MOUNTS();
    sweep(QStringLiteral("exfat512"));
}

TEST_F(ScanprobeDamageSweep, Ntfs)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfs-3g");
    QDR_REQUIRE_MOUNTS();
    sweep(QStringLiteral("ntfs"));
}

TEST_F(ScanprobeDamageSweep, Ext4)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("debugfs");
    sweep(QStringLiteral("ext4"));
}

TEST_F(ScanprobeDamageSweep, HfsPlus)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("python3");
    sweep(QStringLiteral("hfsplus"));
}

TEST_F(ScanprobeDamageSweep, Disc)
{
    QDR_REQUIRE_TOOL("xorriso");
    sweep(QStringLiteral("iso"));
}

TEST_F(ScanprobeDamageSweep, DiscRockRidge)
{
    QDR_REQUIRE_TOOL("xorriso");
    sweep(QStringLiteral("iso-rr"));
}

TEST_F(ScanprobeDamageSweep, DiscJoliet)
{
    QDR_REQUIRE_TOOL("genisoimage");
    sweep(QStringLiteral("iso-joliet"));
}

TEST_F(ScanprobeDamageSweep, DiscUdf)
{
    QDR_REQUIRE_TOOL("genisoimage");
    sweep(QStringLiteral("iso-udf"));
}

} // namespace
