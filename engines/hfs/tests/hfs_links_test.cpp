// HFS+ hard links and the folder tree on hand-built catalog records (no
// Debian tool writes HFS+ hard links): files of a folder that was never
// found, file links of an iNode, a directory linked twice, a directory link
// inside its own directory; every entry keeps its own id.
#include "engines/hfs/tests/hfs_test_support.h"

#include "core/limits.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr std::uint32_t kLostFolders = 0x7FFFFFFF;

class TreeSink : public hfstest::RecordingSink {
public:
    // "/"-joined path from the root (id 2); folders end with "/". A parent
    // that is not listed before the entry shows as "?".
    QString pathOf(std::uint32_t parent, const QString& name, std::size_t before) const
    {
        QString path = name;
        for (int depth = 0; parent != ReservedFolderId::kRootHfs; ++depth) {
            if (depth > 64)
                return QStringLiteral("(cycle)/") + path;
            std::size_t k = 0;
            while (k < before && folders[k].first.id != parent)
                ++k;
            if (k == before)
                return QStringLiteral("?/") + path;
            path = folders[k].second + u'/' + path;
            parent = folders[k].first.parentId;
            before = k;   // a parent is always listed before its children
        }
        return path;
    }
    QStringList listing() const
    {
        QStringList out;
        for (std::size_t k = 0; k < folders.size(); ++k)
            out << pathOf(folders[k].first.parentId, folders[k].second, k) + u'/';
        for (const auto& [r, name] : files)
            out << pathOf(r.parentId, name, folders.size()) + QStringLiteral(" %1").arg(r.size);
        out.sort();
        return out;
    }
};

struct FolderSpec {
    std::uint32_t id, parent;
    const char16_t* name;
    std::uint32_t linkNumber = 0;   // a directory hard link: its directory's id
};
struct FileSpec {
    std::uint32_t id, parent;
    const char16_t* name;
    std::uint64_t size = 0;
    std::uint32_t firstBlock = 0;   // one data extent of `size` rounded up to blocks
    std::uint32_t linkTarget = 0;   // a file hard link: its iNode number
};

void put32(HfsForkBlock& block, std::size_t at, std::uint32_t v) { std::memcpy(block.bytes.data() + at, &v, 4); }

class HfsLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.NextSyntheticFolderId = -16;
        app.scan.RecoverAllTypes = 1;
        app.scan.DeepScanFlag = 0;
        app.scan.StopRequested = 0;
        app.scan.FoundEntryCount = 0;
        app.scan.FoundFolderCount = 0;
        app.scan.FoundFileCount = 0;
        app.scan.FoundBytes = 0;
        sink = TreeSink();
        // Each catalog on an engine of its own.
        engine = std::make_unique<MacFileSys>();
        engine->setSink(&sink);
        engine->VolumeCode = kFamilyHfsPlus;
        engine->VolumeSectorCount = 1 << 20;
        engine->BlockSize = 4096;
        engine->SectorsPerBlock = 8;
    }
    void TearDown() override { GlobalAppInstance().scan.RecoverAllTypes = 0; }
    void gather(const std::vector<FolderSpec>& folders, const std::vector<FileSpec>& files)
    {
        // Starts the per-scan tables (the engine has no catalog to read).
        engine->GatherCatalog();
        // The volume's root folder record and the private folder of the
        // file iNodes come first, as on disk.
        std::vector<FolderSpec> all = {{2, 1, u"volume"}, {18, 2, u"private"}};
        all.insert(all.end(), folders.begin(), folders.end());
        for (const FolderSpec& s : all) {
            hfs::CatalogFolder f;
            f.id = s.id;
            f.parentId = s.parent;
            f.createDate = 3000000000u + s.id;
            f.name = QString::fromUtf16(s.name);
            f.linkNumber = s.linkNumber;
            engine->GatherFolderRecord(f);
        }
        for (const FileSpec& s : files) {
            hfs::CatalogFile f;
            f.id = s.id;
            f.parentId = s.parent;
            f.size = s.size;
            f.modifyDate = 3000000000u;
            f.name = QString::fromUtf16(s.name);
            if (s.firstBlock != 0) {
                put32(f.fork, 40, s.firstBlock);
                put32(f.fork, 44, static_cast<std::uint32_t>((s.size + 4095) / 4096));
            }
            f.fileLink = s.linkTarget != 0;
            f.linkTarget = s.linkTarget;
            engine->GatherFileRecord(f);
        }
        engine->FinishGather();
        engine->BuildFolderTree();
        engine->AddLostFolders();
    }
    const FoundEntryRecord* fileNamed(const QString& name) const
    {
        for (const auto& [r, n] : sink.files)
            if (n == name)
                return &r;
        return nullptr;
    }
    std::unique_ptr<MacFileSys> engine;
    TreeSink sink;
};

} // namespace

TEST_F(HfsLinks, CatalogsWithMissingParentsAndHardLinks)
{
    struct Case {
        const char* what;
        std::vector<FolderSpec> folders;
        std::vector<FileSpec> files;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"an intact tree has no Lost Folders",
         {{30, 2, u"a"}, {31, 30, u"b"}},
         {{40, 31, u"x.txt", 10}},
         {QStringLiteral("a/"), QStringLiteral("a/b/"), QStringLiteral("a/b/x.txt 10"), QStringLiteral("private/")}},
        {"files and folders whose parent was never found",
         {{30, 2, u"a"}, {50, 98, u"orphan"}, {51, 50, u"sub"}, {52, 98, u"orphan2"}},
         {{40, 99, u"x.txt", 1}, {41, 99, u"y.txt", 2}, {42, 51, u"z.txt", 3}},
         {QStringLiteral("Lost Folders/"), QStringLiteral("Lost Folders/Folder 98/"),
          QStringLiteral("Lost Folders/Folder 98/orphan/"), QStringLiteral("Lost Folders/Folder 98/orphan/sub/"),
          QStringLiteral("Lost Folders/Folder 98/orphan/sub/z.txt 3"), QStringLiteral("Lost Folders/Folder 98/orphan2/"),
          QStringLiteral("Lost Folders/Folder 99/"), QStringLiteral("Lost Folders/Folder 99/x.txt 1"),
          QStringLiteral("Lost Folders/Folder 99/y.txt 2"), QStringLiteral("a/"), QStringLiteral("private/")}},
        {"a folder listed before its parent",
         {{31, 30, u"b"}, {30, 2, u"a"}},
         {},
         {QStringLiteral("a/"), QStringLiteral("a/b/"), QStringLiteral("private/")}},
        {"a file hard link: both links show the iNode's data",
         {{30, 2, u"a"}},
         {{77, 18, u"iNode77", 5000, 9}, {41, 2, u"one.txt", 0, 0, 77}, {42, 30, u"two.txt", 0, 0, 77},
          {43, 2, u"dangling.txt", 0, 0, 555}},
         {QStringLiteral("a/"), QStringLiteral("a/two.txt 5000"), QStringLiteral("dangling.txt 0"),
          QStringLiteral("one.txt 5000"), QStringLiteral("private/"), QStringLiteral("private/iNode77 5000")}},
        {"a directory linked twice: moved under the first link, copied under the second",
         {{17, 2, u"dirs"}, {60, 17, u"dir_60"}, {61, 60, u"inner"}, {30, 2, u"a"}, {70, 2, u"first", 60},
          {71, 30, u"second", 60}},
         {{62, 60, u"in.txt", 7}, {63, 61, u"deep.txt", 8}},
         {QStringLiteral("a/"), QStringLiteral("a/second/"), QStringLiteral("a/second/in.txt 7"),
          QStringLiteral("a/second/inner/"), QStringLiteral("a/second/inner/deep.txt 8"), QStringLiteral("dirs/"),
          QStringLiteral("dirs/dir_60/"), QStringLiteral("first/"), QStringLiteral("first/in.txt 7"),
          QStringLiteral("first/inner/"), QStringLiteral("first/inner/deep.txt 8"), QStringLiteral("private/")}},
        {"a directory link inside its own directory ends",
         {{17, 2, u"dirs"}, {60, 17, u"dir_60"}, {61, 60, u"inner"}, {70, 61, u"loop", 60}, {71, 2, u"again", 60}},
         {{62, 60, u"in.txt", 7}},
         {QStringLiteral("Lost Folders/"), QStringLiteral("Lost Folders/loop/"), QStringLiteral("Lost Folders/loop/in.txt 7"),
          QStringLiteral("Lost Folders/loop/inner/"), QStringLiteral("again/"), QStringLiteral("again/in.txt 7"),
          QStringLiteral("again/inner/"), QStringLiteral("dirs/"), QStringLiteral("dirs/dir_60/"),
          QStringLiteral("private/")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        gather(c.folders, c.files);
        EXPECT_EQ(sink.listing(), c.expected);
        EXPECT_EQ(sink.roots, 1);
        // No two entries share an id.
        std::set<std::uint32_t> ids;
        for (const auto* list : {&sink.folders, &sink.files})
            for (const auto& [r, name] : *list)
                EXPECT_TRUE(ids.insert(r.id).second) << name.toStdString() << " " << r.id;
    }
}

TEST_F(HfsLinks, EveryLinkFileGetsTheINodeExtentsAndCopiesTakeFreshIds)
{
    gather({{17, 2, u"dirs"}, {60, 17, u"dir_60"}, {61, 60, u"inner"}, {30, 2, u"a"}, {70, 2, u"first", 60},
            {71, 30, u"second", 60}},
           {{77, 18, u"iNode77", 5000, 9}, {41, 2, u"one.txt", 0, 0, 77}, {42, 30, u"two.txt", 0, 0, 77},
            {63, 61, u"deep.txt", 8}});
    for (const char* name : {"one.txt", "two.txt"}) {
        SCOPED_TRACE(name);
        const FoundEntryRecord* link = fileNamed(QString::fromLatin1(name));
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->hfsForkBlock);
        EXPECT_EQ(link->size, 5000u);
        EXPECT_EQ(hfs::ForkStartBlock(*link->hfsForkBlock, 0, 0), 9u);
        EXPECT_EQ(hfs::ForkBlockCount(*link->hfsForkBlock, 0, 0), 2u);
    }
    EXPECT_EQ(GlobalAppInstance().scan.FoundBytes.load(), 3u * 5000u + 2u * 8u);
    // The copies under the second link: a folder, then its file, with ids
    // after every gathered one.
    std::vector<std::uint32_t> copies;
    for (const auto* list : {&sink.folders, &sink.files})
        for (const auto& [r, name] : *list)
            if (r.id >= 2000000000u && r.id != kLostFolders)
                copies.push_back(r.id);
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::uint32_t>{2000000000u, 2000000001u}));
}

TEST_F(HfsLinks, CopiesOfADirectoryLinkedManyTimesStopAtTheCap)
{
    // A directory of 200 folders and a file, linked 200 times: the further
    // links ask for 199 x 200 folder copies, more than the cap of 64 per
    // gathered folder allows.
    constexpr std::uint32_t kSubfolders = 200;
    constexpr std::uint32_t kLinks = 200;
    std::vector<std::u16string> names;
    names.reserve(kSubfolders + kLinks);
    std::vector<FolderSpec> folders = {{17, 2, u"dirs"}, {60, 17, u"dir_60"}};
    for (std::uint32_t i = 0; i < kSubfolders; ++i) {
        names.push_back(u"sub" + QString::number(i).toStdU16String());
        folders.push_back({1000 + i, 60, names.back().c_str()});
    }
    for (std::uint32_t i = 0; i < kLinks; ++i) {
        names.push_back(u"link" + QString::number(i).toStdU16String());
        folders.push_back({5000 + i, 2, names.back().c_str(), 60});
    }
    gather(folders, {{62, 60, u"in.txt", 7}});

    // Gathered: the root, the private folder and the folders above.
    const std::uint64_t cap = (folders.size() + 2) * limits::kHfsLinkCopiesPerFolder;
    ASSERT_LT(cap, std::uint64_t{kLinks - 1} * kSubfolders);
    ASSERT_LT(cap, limits::kMaxHfsLinkFolderCopies);
    std::uint64_t copies = 0;
    std::set<std::uint32_t> placed = {ReservedFolderId::kRootHfs};
    for (const auto& [r, name] : sink.folders) {
        if (r.id >= 2000000000u) {
            ++copies;
            EXPECT_LT(r.id, kLostFolders);
        }
        // Every folder comes after its parent and has an id of its own.
        EXPECT_TRUE(placed.count(r.parentId)) << name.toStdString();
        EXPECT_TRUE(placed.insert(r.id).second) << name.toStdString();
    }
    EXPECT_EQ(copies, cap);
    // The gathered folders other than the root, and the copies.
    EXPECT_EQ(sink.folders.size(), folders.size() + 1 + cap);
    // The file shows under every link: the first link's own, a copy under
    // each further one.
    ASSERT_EQ(sink.files.size(), std::size_t{kLinks});
    for (const auto& [r, name] : sink.files) {
        EXPECT_EQ(name, QStringLiteral("in.txt"));
        EXPECT_TRUE(placed.count(r.parentId));
        EXPECT_TRUE(placed.insert(r.id).second);
    }
}

TEST_F(HfsLinks, AFolderCycleWithoutLinksGoesUnderLostFolders)
{
    // 30 and 31 name each other as parent; 32 lies below 31. The climb from
    // 30 meets 30 again above 31, so 31 is cut from its parent.
    gather({{30, 31, u"x"}, {31, 30, u"y"}, {32, 31, u"z"}}, {{40, 32, u"f.txt", 1}});
    EXPECT_EQ(sink.listing(), (QStringList{QStringLiteral("Lost Folders/"), QStringLiteral("Lost Folders/y/"),
                                           QStringLiteral("Lost Folders/y/x/"), QStringLiteral("Lost Folders/y/z/"),
                                           QStringLiteral("Lost Folders/y/z/f.txt 1"), QStringLiteral("private/")}))
        << sink.listing().join(u'|').toStdString();
}

TEST_F(HfsLinks, WithOnlyPhotosChosenALinkedPhotoStillGetsItsINodeData)
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 0;
    app.scan.RecoverPhotos = 1;
    const RecoveryExtensionSet extensions = app.store.RecoveryExtensionList;
    app.store.RecoveryExtensionList.append(QStringLiteral("JPG"));
    gather({{30, 2, u"photos"}, {31, 2, u"texts"}},
           {{77, 18, u"iNode77", 5000, 9}, {41, 30, u"p.jpg", 0, 0, 77}, {42, 31, u"t.txt", 3}});
    app.scan.RecoverPhotos = 0;
    app.store.RecoveryExtensionList = extensions;
    // The iNode itself and the private folder are not listed.
    EXPECT_EQ(sink.listing(), (QStringList{QStringLiteral("photos/"), QStringLiteral("photos/p.jpg 5000")}))
        << sink.listing().join(u'|').toStdString();
}
