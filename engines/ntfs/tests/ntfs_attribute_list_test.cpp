// An NTFS volume as use leaves it, made at test time by mkntfs and the
// ntfs-3g driver: a folder of 4,000 files thinned out (its index in pieces,
// its name in an extension record), a file written into the holes that left
// (1,000 runs over five records, its name moved to an extension record), a
// folder and a file with named streams (extended attributes), and deleted
// files. Each of these keeps an attribute list; sleuthkit's istat shows
// where. The quick and the deep scan list what fls -r -p lists, each once
// under its path, and read every file back as the data written (icat for
// the deleted ones); a record of such a file deleted as Windows leaves it,
// and one extension record made unreadable, cost only what they hold.
#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/unreadable_ranges.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/tests/scan_recording.h"
#include "tests/support/failing_source.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <sys/statvfs.h>
#include <sys/xattr.h>

using ntfs_test::Found;
using ntfs_test::RecordingSink;
using test_support::failingReads;

namespace {

// Bytes that differ from file to file and from block to block.
QByteArray content(int seed, qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    std::uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(seed + 1);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b[i] = static_cast<char>(x >> 24);
    }
    return b;
}

QString tool(const QString& program, const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(program, args, &out), 0) << program.toStdString() << ": " << out.constData();
    return QString::fromUtf8(out);
}

// One attribute-list entry as istat prints it.
struct ListEntry {
    int type = 0;
    std::uint32_t record = 0;
    std::uint64_t vcn = 0;
};

struct Volume {
    QString image;
    std::map<QString, QByteArray> files;   // every live file written, by path
    QByteArray deletedFragment;            // what "frag.bin" holds, for its deleted copy
    std::uint32_t clusterBytes = 0;
    std::vector<std::uint64_t> mftClusters;   // $MFT's clusters in file order
    std::uint32_t fragRecord = 0;
    std::uint32_t fillRecord = 0;

    // The first sector of MFT record `n`.
    std::uint64_t recordSector(std::uint32_t n) const
    {
        const std::uint64_t byte = static_cast<std::uint64_t>(n) * 1024;
        return (mftClusters.at(byte / clusterBytes) * clusterBytes + byte % clusterBytes) / 512;
    }
    // The attribute list of record `n`, as istat reads it.
    std::vector<ListEntry> attributeList(std::uint32_t n) const
    {
        std::vector<ListEntry> out;
        const QRegularExpression line(QStringLiteral("Type: (\\d+)-\\d+\\s+MFT Entry: (\\d+)\\s+VCN: (\\d+)"));
        for (auto it = line.globalMatch(tool(QStringLiteral("istat"), {image, QString::number(n)})); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.push_back({m.captured(1).toInt(), m.captured(2).toUInt(), m.captured(3).toULongLong()});
        }
        return out;
    }
};

// Writes `bytes` to `path` (made new).
bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool setStreams(const QString& path, int count, char fill)
{
    const QByteArray value(300, fill);
    for (int i = 0; i < count; ++i)
        if (::setxattr(QFile::encodeName(path).constData(), QStringLiteral("user.s%1").arg(i).toLatin1().constData(),
                       value.constData(), static_cast<std::size_t>(value.size()), 0) != 0)
            return false;
    return true;
}

// The volume, made once for all tests (a few seconds through ntfs-3g).
const Volume* usedVolume(QString* why)
{
    static std::unique_ptr<QTemporaryDir> dir;
    static std::optional<Volume> made;
    static QString failure;
    if (made || !failure.isEmpty()) {
        *why = failure;
        return made ? &*made : nullptr;
    }
    dir = std::make_unique<QTemporaryDir>();
    Volume v;
    v.image = dir->filePath(QStringLiteral("used.img"));
    QByteArray out;
    if (!testutil::makeNtfsImage(v.image, 40ll << 20, &out)) {
        failure = QStringLiteral("mkntfs: ") + QString::fromUtf8(out);
        *why = failure;
        return nullptr;
    }
    {
        const testutil::Mount mount(QStringLiteral("ntfs-3g"), {v.image}, dir->filePath(QStringLiteral("mnt")));
        if (!mount.ok()) {
            failure = QStringLiteral("ntfs-3g: ") + QString::fromUtf8(mount.output());
            *why = failure;
            return nullptr;
        }
        const QString m = mount.path();
        bool ok = QDir().mkpath(m + QStringLiteral("/fill"));
        for (int i = 0; i < 4000 && ok; ++i)
            ok = put(QStringLiteral("%1/fill/f%2.bin").arg(m).arg(i, 5, 10, QLatin1Char('0')), content(i, 4096));
        // The rest of the volume is taken, so that what is written next goes
        // into the holes the thinned folder leaves. The driver places the
        // folder's files in two streams of clusters: taking the files two by
        // two out of every four leaves holes of one cluster.
        struct statvfs fs {};
        ok = ok && ::statvfs(QFile::encodeName(m).constData(), &fs) == 0;
        {
            QFile ballast(m + QStringLiteral("/ballast.bin"));
            ok = ok && ballast.open(QIODevice::WriteOnly);
            const QByteArray mib(1 << 20, '\0');
            for (qint64 left = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize) - (64 << 10); ok && left > 0;) {
                const qint64 n = std::min<qint64>(left, mib.size());
                if (ballast.write(mib.constData(), n) != n)
                    break;
                left -= n;
            }
        }
        for (int i = 0; i < 4000 && ok; ++i)
            if (i % 4 >= 2)
                ok = QFile::remove(QStringLiteral("%1/fill/f%2.bin").arg(m).arg(i, 5, 10, QLatin1Char('0')));
        v.deletedFragment = content(100002, 4000000);
        ok = ok && put(m + QStringLiteral("/frag.bin"), v.deletedFragment) &&
             put(m + QStringLiteral("/gone.bin"), content(100003, 3000000)) && QFile::remove(m + QStringLiteral("/ballast.bin"));
        ok = ok && QDir().mkpath(m + QStringLiteral("/named"));
        for (int i = 0; i < 5 && ok; ++i)
            ok = put(QStringLiteral("%1/named/a%2.txt").arg(m).arg(i), content(30000 + i, 5000 + i));
        ok = ok && setStreams(m + QStringLiteral("/named"), 8, 'x') && put(m + QStringLiteral("/streams.bin"), content(40000, 20000)) &&
             setStreams(m + QStringLiteral("/streams.bin"), 4, 'y') && QFile::remove(m + QStringLiteral("/gone.bin"));
        if (!ok) {
            failure = QStringLiteral("writing through ntfs-3g failed");
            *why = failure;
            return nullptr;
        }
    }
    for (int i = 0; i < 4000; ++i)
        if (i % 4 < 2)
            v.files[QStringLiteral("fill/f%1.bin").arg(i, 5, 10, QLatin1Char('0'))] = content(i, 4096);
    v.files[QStringLiteral("frag.bin")] = v.deletedFragment;
    for (int i = 0; i < 5; ++i)
        v.files[QStringLiteral("named/a%1.txt").arg(i)] = content(30000 + i, 5000 + i);
    v.files[QStringLiteral("streams.bin")] = content(40000, 20000);

    v.clusterBytes = QRegularExpression(QStringLiteral("Cluster Size: (\\d+)"))
                         .match(tool(QStringLiteral("fsstat"), {v.image}))
                         .captured(1)
                         .toUInt();
    const QString mft = tool(QStringLiteral("istat"), {v.image, QStringLiteral("0")});
    const qsizetype data = mft.indexOf(QLatin1String("Type: $DATA"));
    for (const QString& word : mft.mid(mft.indexOf(u'\n', data) + 1).section(QLatin1String("Type:"), 0, 0).split(
             QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        v.mftClusters.push_back(word.toULongLong());
    v.fragRecord = tool(QStringLiteral("ifind"), {QStringLiteral("-n"), QStringLiteral("/frag.bin"), v.image}).trimmed().toUInt();
    v.fillRecord = tool(QStringLiteral("ifind"), {QStringLiteral("-n"), QStringLiteral("/fill"), v.image}).trimmed().toUInt();
    made = std::move(v);
    return &*made;
}

// What fls -r -p lists of the user's files and folders.
struct FlsEntry {
    bool deleted = false;
    QString inode;
};
std::map<QString, FlsEntry> flsListing(const QString& image)
{
    std::map<QString, FlsEntry> out;
    const QRegularExpression line(QStringLiteral("^([-rdv])/([-rdv]) (\\* )?([0-9-]+)(\\(realloc\\))?:\\t(.*)$"));
    for (const QString& l : tool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        const QString path = m.captured(6);
        if (!m.hasMatch() || path.startsWith(u'$') || path.contains(u':'))
            continue;
        out[path] = {!m.captured(3).isEmpty(), m.captured(4)};
    }
    return out;
}

class NtfsAttributeList : public ::testing::Test {
protected:
    const Volume* v = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<NTFileSys> engine;
    RecordingSink sink;

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkntfs");
        QDR_REQUIRE_TOOL("ntfs-3g");
        QDR_REQUIRE_TOOL("fls");
        QDR_REQUIRE_TOOL("icat");
        QDR_REQUIRE_TOOL("istat");
        QDR_REQUIRE_MOUNTS();
        QString why;
        v = usedVolume(&why);
        ASSERT_NE(v, nullptr) << why.toStdString();
    }
    void TearDown() override
    {
        failingReads() = {};
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    }

    void scan(const QString& image, bool deep)
    {
        ntfs_test::attachImageVolume(image);
        ScanState& s = GlobalAppInstance().scan;
        s.RecoverAllTypes = 1;
        s.StopRequested = 0;
        engine = std::make_unique<NTFileSys>();
        sink.entries.clear();
        engine->setSink(&sink);
        engine->setSwitchNoticeDelay(0);
        engine->Reset();
        engine->Init();
        engine->AttachSource(false);
        s.SignatureSearchEnabled = 0;
        if (deep)
            engine->DeepScan();
        else
            engine->QuickScan();
    }

    // Path from the result root -> every entry listed there; system files
    // (a name beginning with '$') are left out, as from fls's listing.
    std::map<QString, std::vector<const Found*>> paths() const
    {
        QHash<std::uint32_t, const Found*> folders;
        for (const Found& f : sink.entries)
            if (f.record.isFolder())
                folders.insert(f.record.id, &f);
        std::map<QString, std::vector<const Found*>> out;
        for (const Found& f : sink.entries) {
            QString path = f.name;
            bool system = f.name.startsWith(u'$');
            for (std::uint32_t p = f.record.parentId, depth = 0; p != 5 && depth < 64; ++depth) {
                const Found* parent = folders.value(p);
                if (!parent) {
                    path.prepend(QStringLiteral("?%1/").arg(p));
                    break;
                }
                system = system || parent->name.startsWith(u'$');
                path.prepend(parent->name + u'/');
                p = parent->record.parentId;
            }
            if (!system)
                out[path].push_back(&f);
        }
        return out;
    }

    FileDataStatus read(const Found& f, QByteArray& data)
    {
        FoundEntryRecord entry = f.record;
        data.clear();
        return engine->StreamFoundFile(entry, [&data](const std::uint8_t* d, std::size_t n) {
            data.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            return true;
        });
    }

    // The listing equals fls's, entry by entry, each once with fls's
    // deleted state; files flagged partly unreadable are those `flagged`
    // names; every live file reads back whole as written (`damaged` files
    // excepted: their reads must say they failed), with `icatEvery` every
    // so many deleted ones as icat reads them.
    void expectListing(const std::set<QString>& flagged = {}, const std::set<QString>& damaged = {}, int icatEvery = 0)
    {
        const QString& image = v->image;
        const std::map<QString, std::vector<const Found*>> listed = paths();
        static const std::map<QString, FlsEntry> fls = flsListing(image);
        ASSERT_GT(fls.size(), 2000u);
        for (const auto& [path, f] : fls) {
            SCOPED_TRACE(path.toStdString());
            const auto it = listed.find(path);
            ASSERT_NE(it, listed.end()) << "not listed";
            ASSERT_EQ(it->second.size(), 1u) << "listed more than once";
            EXPECT_EQ(it->second.front()->record.isDeleted(), f.deleted);
        }
        for (const auto& [path, entries] : listed) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_TRUE(fls.count(path)) << "listed, though fls lists nothing there";
            for (const Found* f : entries)
                EXPECT_EQ((f->record.flags & kEntryPartlyUnreadable) != 0, flagged.count(path) != 0);
        }
        int deletedSeen = 0;
        for (const auto& [path, entries] : listed) {
            if (entries.front()->record.isFolder() || !fls.count(path))
                continue;
            SCOPED_TRACE(path.toStdString());
            QByteArray data;
            const FileDataStatus status = read(*entries.front(), data);
            const auto written = v->files.find(path);
            if (damaged.count(path)) {
                EXPECT_FALSE(status.complete()) << "a failed read passed off as the file";
            } else if (written != v->files.end() && !fls.at(path).deleted) {
                EXPECT_TRUE(status.complete());
                EXPECT_TRUE(data == written->second) << "read back " << data.size() << " bytes, unlike what was written";
            } else if (fls.at(path).deleted && icatEvery != 0 && deletedSeen++ % icatEvery == 0) {
                QByteArray icat;
                ASSERT_EQ(testutil::run(QStringLiteral("icat"), {image, fls.at(path).inode}, &icat), 0);
                EXPECT_TRUE(data == icat) << "unlike what icat reads";
            }
        }
    }
};

} // namespace

// The volume keeps what the test is about: a folder, a fragmented file and
// a folder with named streams whose records keep attribute lists, with
// names and data pieces in extension records.
TEST_F(NtfsAttributeList, TheVolumeKeepsAttributeListsWhereTheTestNeedsThem)
{
    const std::vector<ListEntry> frag = v->attributeList(v->fragRecord);
    int pieces = 0;
    bool nameElsewhere = false;
    for (const ListEntry& e : frag) {
        pieces += e.type == 128;
        nameElsewhere = nameElsewhere || (e.type == 48 && e.record != v->fragRecord);
    }
    EXPECT_GE(pieces, 3) << "frag.bin's data in fewer pieces than meant";
    EXPECT_TRUE(nameElsewhere) << "frag.bin's name in its base record";
    bool indexPieces = false;
    for (const ListEntry& e : v->attributeList(v->fillRecord))
        indexPieces = indexPieces || (e.type == 160 && e.vcn > 0 && e.record != v->fillRecord);
    EXPECT_TRUE(indexPieces) << "fill's index in one record";
    const std::uint32_t named = tool(QStringLiteral("ifind"), {QStringLiteral("-n"), QStringLiteral("/named"), v->image}).trimmed().toUInt();
    EXPECT_FALSE(v->attributeList(named).empty()) << "named keeps no attribute list";
}

TEST_F(NtfsAttributeList, BothScansListWhatFlsListsAndReadItBack)
{
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        scan(v->image, deep);
        expectListing({}, {}, 50);
        const std::map<QString, std::vector<const Found*>> listed = paths();
        EXPECT_EQ(listed.at(QStringLiteral("frag.bin")).front()->record.size, 4000000u);
        for (const auto& [path, entries] : listed)
            EXPECT_FALSE(path.contains(QLatin1String("Lost Folders")) || path.startsWith(u'?')) << path.toStdString();
    }
}

// frag.bin deleted as Windows leaves a deleted file: its base and extension
// records no longer in use, all else kept. Both scans list it deleted, under
// its name from the extension record, and read it back whole.
TEST_F(NtfsAttributeList, ADeletedFileWithAnAttributeListIsListedWhole)
{
    const QString copy = dir.filePath(QStringLiteral("deleted.img"));
    ASSERT_TRUE(QFile::copy(v->image, copy));
    std::vector<std::uint32_t> records{v->fragRecord};
    for (const ListEntry& e : v->attributeList(v->fragRecord))
        if (std::find(records.begin(), records.end(), e.record) == records.end())
            records.push_back(e.record);
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (const std::uint32_t r : records) {
            const qint64 flags = static_cast<qint64>(v->recordSector(r)) * 512 + 0x16;
            ASSERT_TRUE(f.seek(flags));
            char byte = 0;
            ASSERT_TRUE(f.getChar(&byte));
            ASSERT_EQ(byte & 1, 1) << "record " << r << " not in use";
            ASSERT_TRUE(f.seek(flags));
            ASSERT_TRUE(f.putChar(static_cast<char>(byte & ~1)));
        }
    }
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        scan(copy, deep);
        const std::map<QString, std::vector<const Found*>> listed = paths();
        const auto it = listed.find(QStringLiteral("frag.bin"));
        ASSERT_NE(it, listed.end());
        ASSERT_EQ(it->second.size(), 1u);
        const Found& frag = *it->second.front();
        EXPECT_TRUE(frag.record.isDeleted());
        EXPECT_FALSE(frag.record.flags & kEntryPartlyUnreadable);
        EXPECT_EQ(frag.record.size, 4000000u);
        QByteArray data;
        EXPECT_TRUE(read(frag, data).complete());
        EXPECT_TRUE(data == v->deletedFragment);
        EXPECT_EQ(listed.count(QStringLiteral("fill/f00001.bin")), 1u);
    }
}

// One extension record made unreadable (both its sectors) costs what it
// holds: frag.bin's last data piece (frag.bin listed flagged, its read
// reports the failure), frag.bin's name (listed flagged under the name its
// folder's index holds, its data whole) or the second piece of fill's index
// (fill flagged; its files come from their own records). Every other file
// is listed and read back as on the healthy volume.
TEST_F(NtfsAttributeList, AnUnreadableExtensionRecordCostsWhatItHolds)
{
    std::uint32_t lastPiece = 0;
    std::uint64_t lastVcn = 0;
    std::uint32_t nameRecord = 0;
    for (const ListEntry& e : v->attributeList(v->fragRecord)) {
        if (e.type == 128 && e.vcn >= lastVcn && e.record != v->fragRecord) {
            lastVcn = e.vcn;
            lastPiece = e.record;
        }
        if (e.type == 48)
            nameRecord = e.record;
    }
    std::uint32_t indexPiece = 0;
    for (const ListEntry& e : v->attributeList(v->fillRecord))
        if (e.type == 160 && e.vcn > 0)
            indexPiece = e.record;
    ASSERT_NE(lastPiece, 0u);
    ASSERT_NE(nameRecord, v->fragRecord);
    ASSERT_NE(indexPiece, 0u);
    struct Case {
        const char* what;
        std::uint32_t record;
        std::set<QString> flagged;
        std::set<QString> damaged;
    };
    const Case cases[] = {
        {"frag.bin's last data piece", lastPiece, {QStringLiteral("frag.bin")}, {QStringLiteral("frag.bin")}},
        {"frag.bin's name", nameRecord, {QStringLiteral("frag.bin")}, {}},
        {"the second piece of fill's index", indexPiece, {QStringLiteral("fill")}, {}},
    };
    for (const Case& c : cases) {
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (deep ? ", deep" : ", quick"));
            failingReads() = {};
            failingReads().failSectors(v->recordSector(c.record), 2);
            UnreadableRanges ranges;
            {
                const UnreadableRangeScope scope(&ranges);
                scan(v->image, deep);
                expectListing(c.flagged, c.damaged);
            }
            EXPECT_FALSE(ranges.ranges().empty()) << "the failed record is not listed as unreadable";
        }
    }
}
