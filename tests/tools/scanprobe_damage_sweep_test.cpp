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
    std::optional<std::uint64_t> failed;  // the failed sector
    std::optional<std::uint64_t> cut;     // the first sector the cut image lacks
    // Exact: the scan reads it, so it lists it. IfLost: that is not sure (a
    // name may also stand in a copy the scan has no need to read), but a
    // range is listed whenever the damage cost anything. Saving: file data,
    // which only saving reads (and reports).
    enum Listing { Exact, IfLost, Saving } listing = Exact;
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
};

struct Volume {
    QString kind;
    QString image;                 // the volume (or disc) image
    QStringList scanArgs;          // what comes before the image on scanprobe's command line
    QString deepEngine;            // the engine row for --deep; empty: no deep scan
    Layout layout;
    std::vector<Damage> extra;     // damages at structures of this kind of volume
};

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

    // Copies the tree into a volume mounted by `mounter` (root, FUSE).
    bool fillMounted(const QString& mounter, const QString& image)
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
        for (const TreeFile& f : tree)
            EXPECT_TRUE(testutil::writeFile(mount.path() + u'/' + (f.folder.isEmpty() ? f.name : f.folder + u'/' + f.name), f.bytes));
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
            v.deepEngine = QStringLiteral("FAT");
        } else if (kind == QLatin1String("exfat")) {
            blank(kind + QStringLiteral(".img"), 24ll << 20);
            if (!tool(QStringLiteral("mkfs.exfat"), {v.image}) || !fillMounted(QStringLiteral("mount.exfat-fuse"), v.image))
                return std::nullopt;
            const QByteArray boot = testutil::readFile(v.image).left(512);
            const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
            extra.push_back({QStringLiteral("the first sector of the FAT"),
                             std::uint64_t{b[0x50]} | (b[0x51] << 8) | (b[0x52] << 16) | (std::uint64_t{b[0x53]} << 24), {}, Damage::IfLost});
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
        } else if (kind == QLatin1String("iso")) {
            v.image = dir.filePath(QStringLiteral("disc.iso"));
            if (!tool(QStringLiteral("xorriso"), {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                                   QStringLiteral("-J"), QStringLiteral("-R"), QStringLiteral("-V"),
                                                   QStringLiteral("SWEEP"), QStringLiteral("-o"), v.image, root}))
                return std::nullopt;
            v.scanArgs << QStringLiteral("--optical");
            const QByteArray pvd = testutil::readFile(v.image).mid(16 * 2048, 2048);
            const auto* p = reinterpret_cast<const std::uint8_t*>(pvd.constData());
            const std::uint64_t pathTable = p[140] | (p[141] << 8) | (p[142] << 16) | (std::uint64_t{p[143]} << 24);
            extra.push_back({QStringLiteral("the primary volume descriptor"), 16 * 4, {}, Damage::Exact});
            extra.push_back({QStringLiteral("the path table"), pathTable * 4, {}, Damage::IfLost});
        }
        const QByteArray image = testutil::readFile(v.image);
        v.layout = readLayout(image, tree);
        if (kind == QLatin1String("ext4")) {
            // Each file's and folder's inode, as debugfs locates it.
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
                v.layout.inodes[path.section(u'/', -1)].insert(at / kSector);
                if (path == QLatin1String("SWEEPDB/SWEEPDC/F13.BIN"))
                    extra.push_back({QStringLiteral("the inode of F13.BIN"), at / kSector, {}, Damage::Exact});
                if (path == QLatin1String("SWEEPDB/SWEEPDC"))
                    extra.push_back({QStringLiteral("the inode of SWEEPDC"), at / kSector, {}, Damage::Exact});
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
            args << QStringLiteral("--fail-sectors") << QString::number(*damage.failed);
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
                const QString last = f[3].section(u'/', -1);
                const bool flagged = f[4] == QLatin1String("1");
                if (f[0] == QLatin1String("F")) {
                    r.listed[last].push_back(flagged);
                    if (f[1] == QLatin1String("0"))
                        r.sizes[last].push_back(f[2].toLongLong());
                } else {
                    r.folders.insert(last);
                    if (flagged)
                        r.flaggedFolders.insert(last);
                }
            } else if (line == QLatin1String("unreadable-root")) {
                r.rootFlagged = true;
            } else if (line.startsWith(QLatin1String("failed: "))) {
                r.failed << line.mid(8);
            }
        }
        return r;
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
                if (damage.failed && (s == *damage.failed || (neighbours && s + 1 >= *damage.failed && s <= *damage.failed + 1)))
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
                if (v.kind != QLatin1String("iso")) {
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

} // namespace
