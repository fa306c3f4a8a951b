// Gathering the catalog of HFS+ and classic HFS volumes made by xorriso and
// hfsutils, against what sleuthkit's fls and hfsutils' hls list; the record
// checks on hand-built leaf nodes; the category filter; the switch to the
// deep scan.
#include "engines/hfs/tests/hfs_test_support.h"

#include "core/byte_order.h"
#include "core/date_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <cstring>
#include <map>
#include <set>

using hfstest::CurrentVolume;
using hfstest::ScanKind;

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr std::int64_t kHfsEpochOffset = 2082844800;

// Adds path rebuilding to the shared sink, whose `folders` and `files` hold pairs of a record and
// its name. The tools list paths while the engine reports parent ids, so the tests need this to
// compare the two.
class RecordingSink : public hfstest::RecordingSink {
public:
    // "/"-joined path of an entry from the root (id 2).
    QString pathOf(std::uint32_t parent, const QString& name) const
    {
        QString path = name;
        // Climbs from parent to parent through the recorded folders, putting each name in front.
        // The limit of 64 steps ends the walk if damaged parent ids form a loop.
        for (int depth = 0; parent != ReservedFolderId::kRootHfs && depth < 64; ++depth) {
            const auto it = std::find_if(folders.begin(), folders.end(),
                                         [parent](const auto& f) { return f.first.id == parent; });
            // A parent that was not recorded gives a path starting with "?/", which the tool's
            // list will not contain, so the failed lookup prints where the chain broke.
            if (it == folders.end())
                return QStringLiteral("?/") + path;
            path = it->second + u'/' + path;
            parent = it->first.parentId;
        }
        return path;
    }
};

// One entry as an outside tool lists it. The times are Unix seconds and are filled by flsEntries
// only; hlsEntries leaves them 0.
struct ToolEntry {
    bool folder = false;
    std::uint32_t id = 0;
    std::uint64_t size = 0;
    std::int64_t atime = 0, mtime = 0, crtime = 0;
};

// fls -r -m: path -> entry (the volume's own metadata files left out).
std::map<QString, ToolEntry> flsEntries(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"),
                                                    QStringLiteral("-m"), QStringLiteral("/"), image},
                            &out),
              0)
        << out.constData();
    std::map<QString, ToolEntry> entries;
    for (const QByteArray& line : out.split('\n')) {
        // The body format has eleven fields split by '|': 1 is the path, 2 the id, 3 the mode, 6
        // the size, 7 the access time, 8 the modification time and 10 the creation time. Shorter
        // lines, such as the empty one after the last newline, are passed over.
        const QStringList f = QString::fromUtf8(line).split(u'|');
        if (f.size() < 11 || f[1].startsWith(QStringLiteral("/$")))
            continue;
        ToolEntry e;
        e.folder = f[3].startsWith(u'd');
        e.id = f[2].toUInt();
        e.size = f[6].toULongLong();
        e.atime = f[7].toLongLong();
        e.mtime = f[8].toLongLong();
        e.crtime = f[10].toLongLong();
        // Dropping the leading '/' gives the form pathOf returns.
        entries.emplace(f[1].mid(1), e);
    }
    return entries;
}

// hls -a -i -l -R of a classic volume: path -> entry.
std::map<QString, ToolEntry> hlsEntries(const QString& image)
{
    // hmount keeps its state under HOME. A temporary HOME keeps this run from touching the user's
    // own state or that of another run. The script saves the status of the listing before humount
    // can replace it.
    QTemporaryDir home;
    QByteArray out;
    const QString script = QStringLiteral("export HOME='%1'; hmount '%2' >/dev/null && hls -a -i -l -R; rc=$?; "
                                          "humount >/dev/null 2>&1; exit $rc")
                               .arg(home.path(), image);
    EXPECT_EQ(testutil::run(QStringLiteral("bash"), {QStringLiteral("-c"), script}, &out), 0) << out.constData();
    // Captures the id, the kind, the second of a file's two sizes and the name. A folder row has
    // an item count instead of sizes, so its third capture is empty and its size reads as 0. Just
    // one space is taken before the name, which keeps a name's own leading spaces.
    static const QRegularExpression row(
        QStringLiteral(R"(^\s*(\d+)\s+([fd])\s+(?:\S+\s+\d+\s+(\d+)|\d+ items?)\s+\w{3}\s+\d+\s+[\d:]+\s(.*)$)"));
    std::map<QString, ToolEntry> entries;
    QString folder;
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromLatin1(raw);
        // A heading names the folder of the rows after it: ":a:b:" becomes "a/b". The root's
        // heading is a lone ":" and gives an empty folder, so root entries are keyed by their bare
        // name.
        if (line.endsWith(u':') && line.startsWith(u':')) {
            folder = line.mid(1, line.size() - 2).replace(u':', u'/');
            continue;
        }
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        ToolEntry e;
        e.id = m.captured(1).toUInt();
        e.folder = m.captured(2) == QLatin1String("d");
        e.size = m.captured(3).toULongLong();
        entries.emplace(folder.isEmpty() ? m.captured(4) : folder + u'/' + m.captured(4), e);
    }
    return entries;
}

// Runs whole scans on image files with a fresh engine and sink for each test. The scan settings
// live in the process-wide GlobalApp, so SetUp gives them known values and TearDown puts back
// those that would change what later tests in the program gather.
class HfsCatalog : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.RecoverAllTypes = 1;
        app.scan.RecoverPhotos = 0;
        app.scan.NextSyntheticFolderId = -16;
        app.scan.StopRequested = 0;
        app.scan.SignatureSearchEnabled = 0;
        app.store.RecoveryExtensionList.clear();
        engine.setSink(&sink);
        // The deep-scan test passes through this pause, so it is kept short here.
        engine.setSwitchNoticeDelay(10);
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.RecoverAllTypes = 0;
        app.scan.RecoverPhotos = 0;
        app.scan.StopRequested = 0;
        app.store.RecoveryExtensionList.clear();
    }
    // Every gathered folder and file has the path, id and kind the tool
    // listed, and every file its size; `eachFile` checks the rest. Returns
    // the number of entries matched.
    std::size_t matchTool(const std::map<QString, ToolEntry>& expected,
                          const std::function<void(const FoundEntryRecord&, const ToolEntry&, const QString&)>& eachFile)
    {
        // An entry the tool did not list fails in the loop. An entry the scan missed shows only in
        // the returned count, so the caller has to compare that count with the size of the tool's
        // list.
        std::size_t matched = 0;
        for (const auto* list : {&sink.folders, &sink.files}) {
            for (const auto& [r, name] : *list) {
                const QString path = sink.pathOf(r.parentId, name);
                const auto it = expected.find(path);
                EXPECT_NE(it, expected.end()) << path.toStdString();
                // The expectation above does not stop the test, so the end iterator must be
                // skipped before it is read.
                if (it == expected.end())
                    continue;
                EXPECT_EQ(r.id, it->second.id) << path.toStdString();
                EXPECT_EQ(r.isFolder(), it->second.folder) << path.toStdString();
                EXPECT_EQ(r.fsCode, kEntryHfs);
                ++matched;
                if (r.isFolder())
                    continue;
                EXPECT_EQ(r.size, it->second.size) << path.toStdString();
                EXPECT_TRUE(r.hfsForkBlock);
                eachFile(r, it->second, path);
            }
        }
        return matched;
    }
    MacFileSys engine;
    RecordingSink sink;
};

} // namespace

TEST_F(HfsCatalog, HfsPlusRecordsEqualWhatFlsLists)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("names.img");
    const std::map<QString, ToolEntry> expected = flsEntries(image);
    // Checks the parsing of the tool's output first: 200 files and 9 folders. Otherwise a lost
    // line would look like a fault of the scan.
    ASSERT_EQ(expected.size(), 200u + 9u);
    ScanKind quick(false);
    CurrentVolume volume(engine, image, kFamilyHfsPlus);
    engine.QuickScan();

    ASSERT_EQ(sink.files.size(), 200u);
    EXPECT_EQ(sink.folders.size(), 9u);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 200u);
    EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 0) << "a quick scan that found files stays quick";
    const std::size_t matched = matchTool(expected, [](const FoundEntryRecord& r, const ToolEntry& e,
                                                        const QString& path) {
        // The raw HFS dates: modification in both halves of modifyTime,
        // creation and access in createTime.
        const auto mod = static_cast<std::uint32_t>(r.modifyTime);
        EXPECT_EQ(static_cast<std::uint32_t>(r.modifyTime >> 32), mod);
        // HFS counts unsigned seconds from 1904, so 3000000000 becomes 3000000000 - 2082844800 =
        // 917155200, in January 1999. The offset is a signed 64-bit value, so a date before 1970
        // turns negative instead of wrapping.
        EXPECT_EQ(mod - kHfsEpochOffset, e.mtime) << path.toStdString();
        EXPECT_EQ(static_cast<std::uint32_t>(r.createTime) - kHfsEpochOffset, e.crtime);
        EXPECT_EQ(static_cast<std::uint32_t>(r.createTime >> 32) - kHfsEpochOffset, e.atime);
        // The date the file list shows from the low half is fls's.
        SystemTime shown;
        // Converts the raw date the way the file list does and compares calendar fields, both
        // sides in UTC, so the machine's time zone has no effect.
        HfsTimeToSystemTime(shown, mod);
        EXPECT_EQ(QDateTime(QDate(shown.wYear, shown.wMonth, shown.wDay),
                            QTime(shown.wHour, shown.wMinute, shown.wSecond), QTimeZone::utc()),
                  QDateTime::fromSecsSinceEpoch(e.mtime, QTimeZone::utc()))
            << path.toStdString();
    });
    EXPECT_EQ(matched, expected.size());
    // The per-scan tables are those of this scan only.
    EXPECT_EQ(engine.HfsSeenFiles.size(), 200u);
    // Scans the same volume again with the same engine. A seen-file table left over from the first
    // scan would make each file a duplicate of itself, and nothing would be listed. The sink only
    // collects, so its lists are emptied by hand.
    engine.Init();
    engine.AttachSource(true);
    sink.files.clear();
    sink.folders.clear();
    engine.QuickScan();
    EXPECT_EQ(sink.files.size(), 200u);
    EXPECT_EQ(engine.HfsSeenFiles.size(), 200u);
}

TEST_F(HfsCatalog, ClassicRecordsEqualWhatHlsLists)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("classic-tree.img");
    const std::map<QString, ToolEntry> expected = hlsEntries(image);
    ASSERT_EQ(expected.size(), 60u + 3u);
    ScanKind quick(false);
    CurrentVolume volume(engine, image, kFamilyHfs);
    engine.QuickScan();
    ASSERT_EQ(sink.files.size(), 60u);
    EXPECT_EQ(sink.folders.size(), 3u);
    // hlsEntries reads no dates, so the dates are checked only against each other and for not
    // being zero. Paths, ids, kinds and sizes are still compared with the tool's.
    const std::size_t matched = matchTool(expected, [](const FoundEntryRecord& r, const ToolEntry&, const QString&) {
        // Classic HFS keeps the modification date in the high half of
        // createTime too.
        EXPECT_EQ(static_cast<std::uint32_t>(r.createTime >> 32), static_cast<std::uint32_t>(r.modifyTime));
        EXPECT_NE(static_cast<std::uint32_t>(r.modifyTime), 0u);
    });
    EXPECT_EQ(matched, expected.size());
}

TEST_F(HfsCatalog, WithOnlyPhotosChosenOnlyPhotosAndTheirAncestorsAreListed)
{
    HFS_FIXTURES_OR_SKIP(f);
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 0;
    app.scan.RecoverPhotos = 1;
    // The extensions are listed in upper case while the names on the volume end in lower case, so
    // this also covers matching without regard to case.
    for (const char* ext : {"JPG", "JPEG", "PNG"})
        app.store.RecoveryExtensionList.append(QString::fromLatin1(ext));
    ScanKind quick(false);
    CurrentVolume volume(engine, f->path("names.img"), kFamilyHfsPlus);
    engine.QuickScan();
    ASSERT_EQ(sink.files.size(), 100u);
    for (const auto& [r, name] : sink.files)
        EXPECT_TRUE(name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".png"))) << name.toStdString();
    QStringList folders;
    // HFS+ stores accented letters decomposed. The paths are composed before the comparison so
    // that they equal the literals below, and sorted so that the order of gathering does not
    // matter.
    for (const auto& [r, name] : sink.folders)
        folders << sink.pathOf(r.parentId, name).normalized(QString::NormalizationForm_C);
    folders.sort();
    // Five of the volume's nine folders lead to a photo; the other four must be missing.
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Café"), QStringLiteral("Café/Straße"),
                                    QStringLiteral("Café/Straße/写真"), QStringLiteral("日本語"),
                                    QStringLiteral("日本語/ÉtéßÅ")}));
}

TEST_F(HfsCatalog, AVolumeWithoutHeaderSwitchesToTheDeepScan)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("noheader.img"));
    ASSERT_TRUE(hfstest::copyFile(f->path("names.img"), image));
    const qint64 bytes = QFileInfo(image).size();
    // The volume header lies at byte 1024 and its alternate copy 1024 bytes before the end.
    // Zeroing that sector and the last 4096 bytes removes both.
    hfstest::patchFile(image, 1024, QByteArray(512, '\0'));
    hfstest::patchFile(image, bytes - 8 * 512, QByteArray(8 * 512, '\0'));

    for (const bool stopDuringPause : {false, true}) {
        SCOPED_TRACE(stopDuringPause ? "stopped during the pause" : "not stopped");
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        app.scan.SignatureSearchEnabled = 0;
        ScanKind quick(false);
        CurrentVolume volume(engine, image, kFamilyHfsPlus);
        std::vector<QString> order;
        // The connections belong to `guard` and end with it on each pass. The engine outlives the
        // loop body, so without this the first pass's handlers would still run in the second, with
        // references to an `order` that is gone.
        QObject guard;
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, &guard, [&] {
            order.push_back(QStringLiteral("show"));
            // The stop is raised from inside the notice's own signal, so it is already set while
            // the notice is showing.
            if (stopDuringPause)
                GlobalAppInstance().scan.StopRequested = 1;
        });
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanModeClose, &guard,
                         [&] { order.push_back(QStringLiteral("close")); });
        // In the stopped case the pause is set very long: the test finishes quickly only if the
        // stop cuts it short.
        engine.setSwitchNoticeDelay(stopDuringPause ? 60000 : 10);
        engine.QuickScan();
        // The notice must be closed once in both cases, also when the scan is stopped while it
        // shows.
        EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("show"), QStringLiteral("close")}));
        EXPECT_EQ(app.scan.DeepScanFlag.load(), 1);
        EXPECT_EQ(app.scan.QuickScanFlag.load(), 0);
        // The deep scan starts with the signature search on, unless the
        // stop cancelled it.
        EXPECT_EQ(app.scan.SignatureSearchEnabled.load(), stopDuringPause ? 0u : 1u);
        EXPECT_TRUE(sink.files.empty());
    }
    GlobalAppInstance().scan.StopRequested = 0;
}

// ---- hand-built records ----------------------------------------------------------------------

namespace {

// An HFS+ leaf node of `size` bytes with the given records (key+data each).
struct NodeBuilder {
    // Byte 8 is the node kind, where 0xFF (-1) means a leaf, and byte 9 is the height, 1 for
    // leaves. The bytes before them, the links to the neighbouring nodes, stay 0.
    explicit NodeBuilder(std::size_t size = 4096) : bytes(size, 0)
    {
        bytes[8] = 0xFF;
        bytes[9] = 0x01;
    }
    // Volumes store numbers big-endian. put32 and put64 are built on this one, so the byte order
    // is decided here alone.
    void put16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = static_cast<std::uint8_t>(v >> 8);
        bytes[at + 1] = static_cast<std::uint8_t>(v);
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        put16(at, static_cast<std::uint16_t>(v >> 16));
        put16(at + 2, static_cast<std::uint16_t>(v));
    }
    void put64(std::size_t at, std::uint64_t v)
    {
        put32(at, static_cast<std::uint32_t>(v >> 32));
        put32(at + 4, static_cast<std::uint32_t>(v));
    }
    // Appends a record; returns the offset of its data.
    std::size_t add(std::uint32_t parent, const std::u16string& name, std::uint16_t type, std::size_t dataBytes)
    {
        // Lays out the key, then the data, then the offsets entry. Nothing checks the bounds, so
        // the caller must pick a node size that holds what is written.
        const std::size_t offset = next;
        // The key length leaves out its own two bytes: 4 for the parent, 2 for the name length and
        // 2 for each character. For "a.txt" it is 16, so a first record at 14 has its data at 14 +
        // 16 + 2 = 32.
        const std::size_t keyLength = 6 + 2 * name.size();
        put16(offset, static_cast<std::uint16_t>(keyLength));
        put32(offset + 2, parent);
        put16(offset + 6, static_cast<std::uint16_t>(name.size()));
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(offset + 8 + 2 * i, name[i]);
        std::size_t data = offset + keyLength + 2;
        data += data & 1;
        put16(data, type);
        next = data + dataBytes;
        // The offsets table grows backwards from the end of the node: record 0 is in the last two
        // bytes, record 1 in the two before them. `count` must therefore be raised after this
        // line.
        put16(bytes.size() - 2 - 2 * count, static_cast<std::uint16_t>(offset));
        ++count;
        put16(10, count);
        return data;
    }
    std::size_t file(std::uint32_t parent, const std::u16string& name, std::uint32_t id, std::uint64_t size,
                     std::uint32_t modified)
    {
        // Type 2 is a file record. The data holds the id at 8, the three dates at 12, 16 and 24,
        // and the data fork's size at 88. The dates lie 100 seconds apart so that a reader mixing
        // up two fields is noticed.
        const std::size_t d = add(parent, name, 2, hfs::kPlusFileRecordBytes);
        put32(d + 8, id);
        put32(d + 12, modified - 100);
        put32(d + 16, modified);
        put32(d + 24, modified + 100);
        put64(d + 88, size);
        return d;
    }
    std::size_t folder(std::uint32_t parent, const std::u16string& name, std::uint32_t id)
    {
        const std::size_t d = add(parent, name, 1, hfs::kPlusFolderRecordBytes);
        put32(d + 8, id);
        return d;
    }
    // A folder's thread record: keyed by the folder's id, its parent and
    // name in the data.
    std::size_t thread(std::uint32_t id, std::uint32_t parent, const std::u16string& name)
    {
        // Type 3 is a folder's thread. For "Docs" the key takes 8 bytes and the data 10 + 8, which
        // is 26 in all.
        const std::size_t d = add(id, u"", 3, 10 + 2 * name.size());
        put32(d + 4, parent);
        put16(d + 8, static_cast<std::uint16_t>(name.size()));
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(d + 10 + 2 * i, name[i]);
        return d;
    }
    std::vector<std::uint8_t> bytes;
    // Records start right after the 14-byte node descriptor.
    std::size_t next = 14;
    std::uint16_t count = 0;
};

struct Leaf {
    std::vector<hfs::CatalogFolder> folders;
    std::vector<hfs::CatalogFile> files;
};

// Runs the real leaf reader and collects what it reports. The third handler is left empty, so only
// folders and files are seen here.
Leaf readLeaf(const NodeBuilder& n, bool classic = false)
{
    Leaf leaf;
    hfs::ReadCatalogLeaf(n.bytes.data(), n.bytes.size(), classic,
                         {[&](const hfs::CatalogFolder& f) { leaf.folders.push_back(f); },
                          [&](const hfs::CatalogFile& f) { leaf.files.push_back(f); },
                          {}});
    return leaf;
}

} // namespace

TEST(HfsCatalogRecords, RecordsThatDoNotFitTheirNodeEndIt)
{
    // Two files in a 600-byte node; `second` is the offset of the second one.
    struct Case {
        const char* what;
        std::function<void(NodeBuilder&, std::size_t second)> damage;
        std::size_t files;
    };
    // Offsets are relative to the second record: its name length is at +6, and its type at +18,
    // since the key of "b.txt" takes 2 + 4 + 2 + 10 bytes. Damage to that record must leave the
    // first file readable, while damage to the node's kind or to its first offset loses both.
    const std::vector<Case> cases = {
        {"intact", [](NodeBuilder&, std::size_t) {}, 2},
        {"a name reaching past the node", [](NodeBuilder& n, std::size_t s) { n.put16(s + 6, 250); }, 1},
        {"a name length above 260", [](NodeBuilder& n, std::size_t s) { n.put16(s + 6, 261); }, 1},
        {"a record offset past the node", [](NodeBuilder& n, std::size_t) { n.put16(n.bytes.size() - 4, 0xF000); }, 1},
        {"an unknown record type", [](NodeBuilder& n, std::size_t s) { n.put16(s + 18, 9); }, 1},
        {"a record count past the offsets", [](NodeBuilder& n, std::size_t) { n.put16(10, 600); }, 2},
        {"an index node", [](NodeBuilder& n, std::size_t) { n.bytes[8] = 0; }, 0},
        {"a first record not at 14", [](NodeBuilder& n, std::size_t) { n.put16(n.bytes.size() - 2, 16); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first file takes bytes 14 to 280 and the second 280 to 546, so both fit before the
        // offsets at the end. A name of 250 characters would run to 280 + 8 + 500 = 788, past the
        // node.
        NodeBuilder n(600);
        n.file(2, u"a.txt", 20, 5, 3000000000u);
        // Must be taken before the second file is added, because adding it moves `next` past that
        // record.
        const std::size_t second = n.next;
        n.file(2, u"b.txt", 21, 6, 3000000000u);
        c.damage(n, second);
        EXPECT_EQ(readLeaf(n).files.size(), c.files);
    }
}

// A leaf whose last sector (its offsets table) could not be read: its
// records are placed by walking their keys from the first, as far as they
// lie whole in sectors read and read as records; the rest of the count is
// lost. The rebuilt leaf reads as the placed records did in the whole one.
TEST(HfsCatalogRecords, ALeafWithoutItsOffsetsTableIsReadByItsKeys)
{
    // The folder's record takes bytes 14..118, its thread 118..144, and
    // file i 144 + 268 i .. 144 + 268 (i + 1).
    const auto build = [](std::size_t files) {
        NodeBuilder n(4096);
        n.folder(2, u"Docs", 30);
        n.thread(30, 2, u"Docs");
        for (std::size_t i = 0; i < files; ++i)
            n.file(30, u"file " + std::u16string(1, static_cast<char16_t>(u'a' + i)), 40 + static_cast<std::uint32_t>(i),
                   100, 3000000000u);
        return n;
    };
    // The folder takes 16 bytes of key and 88 of data, the thread 26 more: 14 + 104 + 26 = 144.
    constexpr std::size_t firstFile = 144;
    struct Case {
        const char* what;
        std::size_t files;                                   // file records built
        std::function<void(NodeBuilder&)> damage;            // applied to the node read
        std::vector<std::uint8_t> bad;                       // per sector
        // Counts the folder and its thread as well as the files, hence the "2 +" in the cases
        // below.
        std::optional<std::size_t> placed;                   // nothing: no walk
        std::size_t lost;
        // True where unread sectors are the only damage, false where the walk stops on bytes that
        // were read. It is not checked where no walk is expected.
        bool endedAtUnread;
    };
    // One flag for each 512-byte sector of the 4096-byte node; the last one holds the offsets
    // table.
    const std::vector<std::uint8_t> lastBad{0, 0, 0, 0, 0, 0, 0, 1};
    const auto none = [](NodeBuilder&) {};
    // With 14 files, file 12 runs from 3360 to 3628 and crosses into the last sector at 3584, so
    // files 0 to 11 are placed and two are lost. With sector 3 (1536 to 2048) unread too, file 5,
    // from 1484 to 1752, is the first not whole, which leaves five files and loses nine.
    const std::vector<Case> cases = {
        {"records end before the last sector", 6, none, lastBad, 8, 0, true},
        {"records run into the last sector", 14, none, lastBad, 2 + 12, 2, true},
        {"a sector in the middle lost too", 14, none, {0, 0, 0, 1, 0, 0, 0, 1}, 2 + 5, 9, true},
        {"the descriptor lost too", 6, none, {1, 0, 0, 0, 0, 0, 0, 1}, std::nullopt, 0, false},
        {"an index node", 6, [](NodeBuilder& n) { n.bytes[8] = 0; }, lastBad, std::nullopt, 0, false},
        {"a key whose length is not its name's", 6, [](NodeBuilder& n) { n.put16(firstFile, 20); }, lastBad, 2, 6, false},
        {"an unknown record type", 6, [](NodeBuilder& n) { n.put16(firstFile + 20, 9); }, lastBad, 2, 6, false},
        {"parent ids that fall", 6, [](NodeBuilder& n) { n.put32(firstFile + 2, 3); }, lastBad, 2, 6, false},
        {"a count the records cannot fill", 6, [](NodeBuilder& n) { n.put16(10, 12); }, lastBad, 8, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeBuilder n = build(c.files);
        // Read before the damage, as the reference for the ids and names of the records that
        // survive.
        const Leaf intact = readLeaf(n);
        c.damage(n);
        // What could not be read is zeros.
        for (std::size_t k = 0; k < c.bad.size(); ++k)
            if (c.bad[k])
                std::fill_n(n.bytes.begin() + static_cast<std::ptrdiff_t>(512 * k), 512, std::uint8_t{0});
        const std::optional<hfs::WalkedLeaf> w = hfs::LeafWithRebuiltOffsets(n.bytes.data(), n.bytes.size(), c.bad);
        ASSERT_EQ(w.has_value(), c.placed.has_value());
        if (!w)
            continue;
        EXPECT_EQ(w->placed, *c.placed);
        EXPECT_EQ(w->lost, c.lost);
        EXPECT_EQ(w->endedAtUnread, c.endedAtUnread);
        ASSERT_EQ(w->node.size(), n.bytes.size());
        // Passes the rebuilt node through the ordinary reader, which finds records only by the
        // offsets table. This shows that the new table is usable, beyond the counts being right.
        NodeBuilder rebuilt(4096);
        rebuilt.bytes = w->node;
        const Leaf read = readLeaf(rebuilt);
        ASSERT_EQ(read.folders.size(), 1u);
        EXPECT_EQ(read.folders[0].name, QStringLiteral("Docs"));
        // Two of the placed records are the folder and its thread, and neither is reported as a
        // file.
        ASSERT_EQ(read.files.size(), *c.placed - 2);
        for (std::size_t i = 0; i < read.files.size(); ++i) {
            EXPECT_EQ(read.files[i].id, intact.files[i].id);
            EXPECT_EQ(read.files[i].name, intact.files[i].name);
        }
        // The thread is keyed by the folder's own id, so the last parent is 30 as soon as two
        // records are placed, even if no file is.
        EXPECT_EQ(w->lastParent, std::optional<std::uint32_t>(*c.placed > 1 ? 30u : 2u));
    }
}

TEST(HfsCatalogRecords, AFileRecordReachingPastTheNodeEndsIt)
{
    // Only the record's nominal end passes the node. The last byte written for "b" is at 282 + 95
    // = 377, so the builder itself stays within its 512 bytes.
    NodeBuilder n(512);
    n.file(2, u"a", 20, 1, 3000000000u);   // 14 + 10 + 248 = 272 bytes: fits
    n.file(2, u"b", 21, 1, 3000000000u);   // ends at 530: does not
    const Leaf leaf = readLeaf(n);
    ASSERT_EQ(leaf.files.size(), 1u);
    EXPECT_EQ(leaf.files[0].id, 20u);
}

TEST(HfsCatalogRecords, FieldsOfFolderAndFileRecords)
{
    NodeBuilder n;
    // The name starts with four NUL characters, so its length of 21 has to be given; without it
    // the string would end at once. The reader is expected to return the folder's id, "18", as the
    // name.
    const std::size_t private_ = n.folder(1, std::u16string(u"\0\0\0\0HFS+ Private Data", 21), 18);
    n.put32(private_ + 12, 1234);
    n.folder(2, u"a/b", 30);   // '/' is a legal HFS+ character: kept as read
    const std::size_t d = n.file(30, u"x.jpg", 40, 0, 3000000000u);
    // The data fork starts at 88 and has its first extent 16 bytes in, at 104. A fork takes 80
    // bytes, so the resource fork's size is at 168.
    n.put32(d + 104, 7);   // data extent 7+3
    n.put32(d + 108, 3);
    n.put64(d + 168, 999);
    // The type and creator codes at 48 must arrive as the first eight bytes of the fork block.
    std::memcpy(n.bytes.data() + d + 48, "JPEGprvw", 8);
    const std::size_t link = n.file(2, u"link", 41, 0, 3000000000u);
    // A type of "hlnk" with the creator "hfs+" marks a hard link to a file; the number of its
    // target is at 44.
    std::memcpy(n.bytes.data() + link + 48, "hlnkhfs+", 8);
    n.put32(link + 44, 77);
    n.add(2, u"", 3, 20);   // a thread record is passed over

    const Leaf leaf = readLeaf(n);
    ASSERT_EQ(leaf.folders.size(), 2u);
    EXPECT_EQ(leaf.folders[0].name, QStringLiteral("18"));
    EXPECT_EQ(leaf.folders[0].createDate, 1234u);
    EXPECT_EQ(leaf.folders[1].name, QStringLiteral("a/b"));
    ASSERT_EQ(leaf.files.size(), 2u);
    const hfs::CatalogFile& x = leaf.files[0];
    EXPECT_EQ(x.parentId, 30u);
    EXPECT_EQ(x.createDate, 3000000000u - 100);
    EXPECT_EQ(x.modifyDate, 3000000000u);
    EXPECT_EQ(x.secondDate, 3000000000u + 100);
    EXPECT_EQ(x.resourceSize, 999u);
    EXPECT_EQ(hfs::ForkStartBlock(x.fork, 0, 0), 7u);
    EXPECT_EQ(hfs::ForkBlockCount(x.fork, 0, 0), 3u);
    EXPECT_EQ(std::memcmp(x.fork.bytes.data(), "JPEGprvw", 8), 0);
    EXPECT_TRUE(leaf.files[1].fileLink);
    EXPECT_EQ(leaf.files[1].linkTarget, 77u);
    // A directory hard link is a folder record with its link number.
    NodeBuilder dirLink;
    // Built as a file record whose type and creator mark it as a link to a directory. The reader
    // must hand it to the folder handler and not to the file handler.
    const std::size_t dl = dirLink.file(2, u"linked", 50, 0, 1);
    std::memcpy(dirLink.bytes.data() + dl + 48, "fdrpMACS", 8);
    dirLink.put32(dl + 44, 60);
    const Leaf links = readLeaf(dirLink);
    ASSERT_EQ(links.folders.size(), 1u);
    EXPECT_EQ(links.folders[0].linkNumber, 60u);
    EXPECT_TRUE(links.files.empty());
}

TEST(HfsCatalogRecords, LongNamesAreShortened)
{
    // The name has 255 characters. What remains is the first ten, "--" and the last ten, so the
    // extension survives. A name of 250 characters is left whole;
    // SizesFromExtentsAndTheRecordsThatAreDropped shows 251 being cut.
    const QString name = QString(240, u'a') + QStringLiteral("0123456789.jpeg");
    EXPECT_EQ(hfs::ShortenCatalogName(name), QString(10, u'a') + QStringLiteral("--56789.jpeg"));
    EXPECT_EQ(hfs::ShortenCatalogName(QString(250, u'b')), QString(250, u'b'));
}

// Feeds single records to the engine without an image. The geometry that opening a volume would
// supply is set by hand, and RecoverAllTypes keeps the ".txt" names from being filtered out.
class HfsGatherRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.NextSyntheticFolderId = -16;
        app.scan.RecoverAllTypes = 1;
        engine.setSink(&sink);
        engine.VolumeCode = kFamilyHfsPlus;
        // 1048576 sectors of 512 bytes, or 512 MiB: the limit against which file sizes are judged.
        engine.VolumeSectorCount = 1 << 20;
        engine.BlockSize = 4096;
        engine.SectorsPerBlock = 8;
    }
    void TearDown() override { GlobalAppInstance().scan.RecoverAllTypes = 0; }
    hfs::CatalogFile file(std::uint32_t id, std::uint64_t size, std::uint32_t date, std::uint32_t parent = 2)
    {
        hfs::CatalogFile f;
        f.id = id;
        f.parentId = parent;
        f.size = size;
        f.modifyDate = date;
        f.name = QStringLiteral("f%1.txt").arg(id);
        return f;
    }
    MacFileSys engine;
    RecordingSink sink;
};

TEST_F(HfsGatherRecords, DuplicatesAreListedOnceAndOtherRecordsOfAnIdGetFreshIds)
{
    engine.GatherFileRecord(file(20, 100, 5000));
    engine.GatherFileRecord(file(20, 100, 5000));   // the same record again
    engine.GatherFileRecord(file(20, 200, 5000));   // another size
    engine.GatherFileRecord(file(20, 100, 6000));   // another date
    engine.FinishGather();
    ASSERT_EQ(sink.files.size(), 3u);
    EXPECT_EQ(sink.files[0].first.id, 20u);
    // The counter is lowered before use, so with a start of -16 the first fresh id is -17. Ids are
    // unsigned, which makes it 4294967279, far above ordinary catalog ids.
    EXPECT_EQ(sink.files[1].first.id, static_cast<std::uint32_t>(-17));
    EXPECT_EQ(sink.files[2].first.id, static_cast<std::uint32_t>(-18));
    EXPECT_EQ(GlobalAppInstance().scan.NextSyntheticFolderId, -18);
}

TEST_F(HfsGatherRecords, DuplicatesAreFoundAmongRecordsMetBeforeTheFirstRepeat)
{
    // The records of each id are indexed only once an id repeats: the
    // records met before must still count.
    engine.GatherFileRecord(file(40, 1, 7));
    engine.GatherFileRecord(file(41, 2, 8));
    engine.GatherFileRecord(file(42, 3, 9));
    engine.GatherFileRecord(file(41, 2, 8));    // the same record again
    engine.GatherFileRecord(file(40, 1, 7));    // the same record again
    engine.GatherFileRecord(file(42, 3, 10));   // another date: a fresh id
    engine.GatherFileRecord(file(42, 3, 10));   // its size and date were met under 42
    engine.GatherFileRecord(file(43, 4, 11));
    engine.FinishGather();
    ASSERT_EQ(sink.files.size(), 5u);
    EXPECT_EQ(sink.files[0].first.id, 40u);
    EXPECT_EQ(sink.files[1].first.id, 41u);
    EXPECT_EQ(sink.files[2].first.id, 42u);
    EXPECT_EQ(sink.files[3].first.id, static_cast<std::uint32_t>(-17));
    EXPECT_EQ(sink.files[4].first.id, 43u);
    // All eight records handed in are counted, the three repeats included, although only five
    // files are listed.
    EXPECT_EQ(engine.HfsSeenFiles.size(), 8u);
}

TEST_F(HfsGatherRecords, SizesFromExtentsAndTheRecordsThatAreDropped)
{
    hfs::CatalogFile blocks = file(30, 0, 1);
    std::uint32_t v = 9;
    // In the fork block the data extents start at 40, each a start block and a block count in host
    // order. The record's size is 0, so the size is expected from the extent: 2 blocks of 4096
    // bytes, 8192.
    std::memcpy(blocks.fork.bytes.data() + 40, &v, 4);   // extent 9+2
    v = 2;
    std::memcpy(blocks.fork.bytes.data() + 44, &v, 4);
    engine.GatherFileRecord(blocks);
    engine.GatherFileRecord(file(31, 0, 1, 18));             // empty file of the private folder
    engine.GatherFileRecord(file(32, 10, 1, 0x7FFFFFFF));    // below "Lost Folders"
    // 1 TiB against a volume of 512 MiB.
    engine.GatherFileRecord(file(33, 1ull << 40, 1));        // larger than the volume
    // The link is empty too but must be kept, with its target stored under its own id.
    hfs::CatalogFile link = file(34, 0, 1);
    link.fileLink = true;
    link.linkTarget = 99;
    engine.GatherFileRecord(link);
    hfs::CatalogFile longName = file(35, 1, 1);
    longName.name = QString(251, u'n');
    engine.GatherFileRecord(longName);
    engine.FinishGather();

    // Records 30, 34 and 35 remain, in the order they were given.
    ASSERT_EQ(sink.files.size(), 3u);
    EXPECT_EQ(sink.files[0].first.size, 2u * 4096);
    EXPECT_EQ(sink.files[1].first.id, 34u);
    EXPECT_EQ(engine.HfsFileLinks.value(34), 99u);
    EXPECT_EQ(sink.files[2].second, QString(10, u'n') + QStringLiteral("--") + QString(10, u'n'));
}

TEST_F(HfsGatherRecords, TypeGroupsAndAncestorMarks)
{
    // Upper and lower case give the same group, and a name without an extension falls into the
    // same group as a PDF.
    EXPECT_EQ(MacFileSys::GetTypeGroupCode(QStringLiteral("IMG_1.cr2")), 0x800F3B09u);
    EXPECT_EQ(MacFileSys::GetTypeGroupCode(QStringLiteral("scan.TIF")), 0x800F3B09u);
    EXPECT_EQ(MacFileSys::GetTypeGroupCode(QStringLiteral("report.pdf")), 0x800F3B10u);
    EXPECT_EQ(MacFileSys::GetTypeGroupCode(QStringLiteral("README")), 0x800F3B10u);
    const char16_t text[] = u"abc\0def";
    EXPECT_EQ(MacFileSys::NameLength(text), 3u);
    EXPECT_EQ(engine.NextFreeId(), 2000000000u);

    // 2 <- 10 <- 11 <- 12, and 20 <- 21 where 20 is already marked.
    for (const auto& [id, parent] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {10, 2}, {11, 10}, {12, 11}, {20, 2}, {21, 20}}) {
        // The map holds indexes into FolderNodes, so the size has to be read before the node is
        // appended.
        engine.HfsFolderById.insert(id, engine.FolderNodes.size());
        engine.FolderNodes.push_back({id, parent, 0, id == 20, QString::number(id)});
    }
    // Marks 12, 11 and 10. The call for 21 marks 21 and ends at 20, which was marked from the
    // start.
    engine.MarkAncestors(12);
    engine.MarkAncestors(21);
    std::vector<bool> needed;
    for (const auto& f : engine.FolderNodes)
        needed.push_back(f.needed);
    EXPECT_EQ(needed, (std::vector<bool>{true, true, true, true, true}));
    // Ending at a marked folder relies on the ancestors of a marked folder being marked already.
    // Clearing folder 10 by hand breaks that rule, and its mark staying clear proves that the walk
    // did not go on to the root.
    engine.FolderNodes[0].needed = false;
    engine.MarkAncestors(12);   // stops at 11, already marked
    EXPECT_FALSE(engine.FolderNodes[0].needed);
}

// ---- carved files ----------------------------------------------------------------------------

TEST_F(HfsGatherRecords, CarvedFilesGoUnderRawDataInFoldersOf2500)
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.FoundEntryCount = 0;
    app.scan.FoundFileCount = 0;
    // Two full folders of 2500 and one file more, so that a third folder is needed.
    for (int i = 0; i < 5001; ++i) {
        MacFileSys::CarvedFile c;
        c.shortName = QStringLiteral("JPEG");
        c.startSector = 1000 + static_cast<std::uint64_t>(i);
        c.size = (i == 0) ? (5ull << 30) : 4096;   // sizes are not cut to 32 bits
        c.timeHigh = 7;
        c.timeLow = 9;
        engine.CarvedFiles.push_back(c);
    }
    MacFileSys::CarvedFile png;
    png.shortName = QStringLiteral("PNG");
    png.startSector = 123456;
    png.size = 100;
    png.region = {1, 2, 3, 4};
    png.cameraFlag = true;
    png.cameraCode = 5;
    engine.CarvedFiles.push_back(png);
    // The same file with a name of its own and an empty region: the name must replace the one made
    // from the sector, and no preview region may be attached.
    MacFileSys::CarvedFile named = png;
    named.fullName = QStringLiteral("holiday.png");
    named.region = {};
    engine.CarvedFiles.push_back(named);

    engine.AddRawDataEntry();
    EXPECT_TRUE(engine.CarvedFiles.empty());
    EXPECT_EQ(sink.roots, 1);
    // "Raw Data" (-16), JPEG (-17), then the files and folders counting down.
    ASSERT_GE(sink.folders.size(), 5u);
    EXPECT_EQ(sink.folders[0].second, QStringLiteral("Raw Data"));
    EXPECT_EQ(sink.folders[0].first.id, static_cast<std::uint32_t>(-16));
    EXPECT_EQ(sink.folders[0].first.parentId, ReservedFolderId::kRootHfs);
    QStringList names;
    for (const auto& [r, name] : sink.folders) {
        names << name;
        EXPECT_EQ(r.fsCode, kEntryHfs);
        if (name != QLatin1String("Raw Data")) {
            EXPECT_EQ(r.parentId, static_cast<std::uint32_t>(-16));
        }
    }
    // The first folder of a type has the bare type name; the ones after it are numbered from 1.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Raw Data"), QStringLiteral("JPEG"), QStringLiteral("JPEG1"),
                                  QStringLiteral("JPEG2"), QStringLiteral("PNG")}));
    std::map<std::uint32_t, int> perFolder;
    for (const auto& [r, name] : sink.files)
        ++perFolder[r.parentId];
    EXPECT_EQ(perFolder[sink.folders[1].first.id], 2500);
    EXPECT_EQ(perFolder[sink.folders[2].first.id], 2500);
    EXPECT_EQ(perFolder[sink.folders[3].first.id], 1);
    ASSERT_EQ(sink.files.size(), 5003u);
    EXPECT_EQ(sink.files[0].first.size, 5ull << 30);
    // The two time halves are joined as 7 * 2^32 + 9.
    EXPECT_EQ(sink.files[0].first.createTime, (std::uint64_t{7} << 32) | 9);
    EXPECT_EQ(sink.files[0].second, QStringLiteral("1000.JPEG"));
    // The 5001 JPEG files take indexes 0 to 5000, so the first PNG is at 5001.
    const auto& [pngRecord, pngName] = sink.files[5001];
    EXPECT_EQ(pngName, QStringLiteral("123456.PNG"));
    EXPECT_EQ(pngRecord.extraKind, kExtraPreviewRegion);
    ASSERT_TRUE(pngRecord.previewRegion);
    EXPECT_EQ(*pngRecord.previewRegion, (PreviewRegion{1, 2, 3, 4}));
    EXPECT_EQ(pngRecord.kindBits & 0x40, 0x40);
    EXPECT_EQ(pngRecord.cameraCode, 5);
    EXPECT_EQ(sink.files[5002].second, QStringLiteral("holiday.png"));
    EXPECT_FALSE(sink.files[5002].first.previewRegion);
    // Every id is distinct, and the next synthetic id follows the last.
    std::set<std::uint32_t> ids;
    for (const auto* list : {&sink.folders, &sink.files})
        for (const auto& [r, name] : *list)
            EXPECT_TRUE(ids.insert(r.id).second);
    // Five folders and 5003 files use 5008 ids, which leaves the counter at -5024. Here the first
    // id handed out is -16 itself, unlike the fresh ids of repeated catalog records, which begin
    // at -17.
    EXPECT_EQ(app.scan.NextSyntheticFolderId, -16 - static_cast<std::int32_t>(ids.size()));
}

TEST_F(HfsCatalog, TheResourceForkHeaderGivesItsUsedLength)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fork.img"));
    ASSERT_TRUE(hfstest::copyFile(f->path("names.img"), image));
    ScanKind quick(false);
    CurrentVolume volume(engine, image, kFamilyHfsPlus);
    // The volume must be open before BlockSector can place the two headers below.
    ASSERT_TRUE(engine.OpenVolume());
    // A resource fork header at allocation block 3: data at 256 (100
    // bytes), map right after it (50 bytes); a second one whose map does
    // not follow its data.
    const auto header = [](std::uint32_t dataOffset, std::uint32_t mapOffset, std::uint32_t dataLength,
                           std::uint32_t mapLength) {
        // Four big-endian u32: data offset, map offset, data length and map length.
        QByteArray h(16, '\0');
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t v = std::array<std::uint32_t, 4>{dataOffset, mapOffset, dataLength, mapLength}[i];
            h[4 * i] = static_cast<char>(v >> 24);
            h[4 * i + 1] = static_cast<char>(v >> 16);
            h[4 * i + 2] = static_cast<char>(v >> 8);
            h[4 * i + 3] = static_cast<char>(v);
        }
        return h;
    };
    hfstest::patchFile(image, static_cast<qint64>(engine.BlockSector(3)) * 512, header(256, 356, 100, 50));
    hfstest::patchFile(image, static_cast<qint64>(engine.BlockSector(4)) * 512, header(256, 999, 100, 50));
    // For block 3 the map starts where the data ends, 256 + 100 = 356, so the used length is 356 +
    // 50 = 406. For block 4 the map offset 999 does not fit, and the catalog's own size of 5000
    // must stay.
    for (const auto& [block, expected] : std::vector<std::pair<std::uint32_t, std::uint64_t>>{{3, 406}, {4, 5000}}) {
        hfs::CatalogFile file;
        // Each record gets its own id, so the second is not taken for a duplicate of the first.
        file.id = 500 + block;
        file.parentId = 2;
        file.size = 10;
        file.resourceSize = 5000;
        file.name = QStringLiteral("with fork");
        // The resource extents start at 104 in the fork block, after eight data extents of 8 bytes
        // from 40. The resource size, read back below, is at 32.
        std::memcpy(file.fork.bytes.data() + 104, &block, 4);
        const std::uint32_t one = 1;
        std::memcpy(file.fork.bytes.data() + 108, &one, 4);
        engine.GatherFileRecord(file);
        engine.FinishGather();
        ASSERT_FALSE(sink.files.empty());
        std::uint64_t resource = 0;
        std::memcpy(&resource, sink.files.back().first.hfsForkBlock->bytes.data() + 32, 8);
        EXPECT_EQ(resource, expected) << "block " << block;
    }
}
