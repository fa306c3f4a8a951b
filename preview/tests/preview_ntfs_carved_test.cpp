// A picture carved by the NTFS deep scan whose clusters are split by a live
// file: the preview copy holds the same bytes as the file the saving thread
// writes, and both are the picture, not the live file's clusters.
#include "preview/tests/preview_ntfs_fixture.h"

#include "core/signature_file.h"
#include "preview/tests/preview_ntfs_saving.h"

#include <QDirIterator>
#include <QFileInfo>
#include <set>

namespace {

constexpr std::uint64_t kCluster = 4096;

class PreviewNtfsCarved : public PreviewNtfs {
protected:
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        engine.setSink(nullptr);
        app.pages.NtfsScanner.reset();
        app.store.FoundEntries.reset();
        app.scan.SignatureSearchEnabled = 0;
        app.scan.ScanInProgress = 0;
        PreviewNtfs::TearDown();
    }

    // The image is disk 0 and the volume its whole, so that the carve
    // routines read the bytes the engine reads.
    void attachAsDisk()
    {
        provider->setPhysicalDisk(0, image);
        presentVolume(0x80);
    }

    // The clusters sleuthkit's blkls lists as free.
    std::set<std::uint64_t> freeClusters()
    {
        QByteArray listing;
        EXPECT_EQ(testutil::run(QStringLiteral("blkls"), {QStringLiteral("-l"), image}, &listing), 0);
        std::set<std::uint64_t> out;
        for (const QByteArray& line : listing.split('\n'))
            if (line.endsWith("|f"))
                out.insert(line.left(line.indexOf('|')).toULongLong());
        return out;
    }

    void writeAt(std::uint64_t offset, const QByteArray& bytes)
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(offset)));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(PreviewNtfsCarved, APictureSplitByALiveFilePreviewsAsItIsSaved)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("blkls");
    GlobalApp& app = GlobalAppInstance();
    ASSERT_NO_FATAL_FAILURE(makeVolume(QStringLiteral("n.img"), qint64{48} * MiB));
    // A file of eight clusters, a live file right after it, and the first
    // file cut to one byte: the seven clusters before the live file are free.
    const QByteArray live = randomBytes(16 * kCluster, 11);
    ASSERT_TRUE(ntfscp(QStringLiteral("shrunk"), randomBytes(8 * kCluster, 12), QStringLiteral("/shrunk.bin")));
    ASSERT_TRUE(ntfscp(QStringLiteral("live"), live, QStringLiteral("/live.bin")));
    ASSERT_TRUE(ntfscp(QStringLiteral("shrunk"), QByteArray(1, 's'), QStringLiteral("/shrunk.bin")));
    const QString bmp = path(QStringLiteral("p.bmp"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("200x150"),
                                                        QStringLiteral("plasma:fractal"), QStringLiteral("bmp3:") + bmp},
                            &out),
              0)
        << out.constData();
    const QByteArray picture = testutil::readFile(bmp);
    ASSERT_GT(picture.size(), qsizetype{8 * kCluster});

    // The picture's first four clusters lie right before the live file's
    // clusters, the rest right after them: deleted data around a live file.
    const qsizetype liveAt = testutil::readFile(image).indexOf(live);
    ASSERT_GT(liveAt, 0);
    ASSERT_EQ(liveAt % kCluster, 0);
    const std::uint64_t liveCluster = static_cast<std::uint64_t>(liveAt) / kCluster;
    const std::uint64_t pictureClusters = (static_cast<std::uint64_t>(picture.size()) + kCluster - 1) / kCluster;
    constexpr std::uint64_t kBefore = 4;
    const std::set<std::uint64_t> free = freeClusters();
    for (std::uint64_t c = liveCluster - kBefore; c < liveCluster; ++c)
        ASSERT_EQ(free.count(c), 1u) << "cluster " << c << " before the live file is in use";
    for (std::uint64_t c = liveCluster; c < liveCluster + 16; ++c)
        ASSERT_EQ(free.count(c), 0u) << "cluster " << c << " of the live file is free";
    for (std::uint64_t c = liveCluster + 16; c < liveCluster + 16 + pictureClusters - kBefore; ++c)
        ASSERT_EQ(free.count(c), 1u) << "cluster " << c << " after the live file is in use";
    const qsizetype head = static_cast<qsizetype>(kBefore * kCluster);
    ASSERT_NO_FATAL_FAILURE(writeAt((liveCluster - kBefore) * kCluster, picture.left(head)));
    ASSERT_NO_FATAL_FAILURE(writeAt((liveCluster + 16) * kCluster, picture.mid(head)));

    // The deep scan carves it into the store.
    ASSERT_NO_FATAL_FAILURE(attachAsDisk());
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);
    app.store.FoundEntries.reset();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    engine.setSink(store.get());
    engine.setSwitchNoticeDelay(0);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    app.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    app.scan.ScanInProgress = 0;
    ntfs_saving::takeScan(*store, engine);

    std::optional<FoundEntrySnapshot> carved;
    std::uint32_t marked = 0;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
        if (r.isFolder()) {
            h->record.treeMark = kPartlyMarked;
        } else if ((r.flags & kEntryCarved) && r.startLocation == liveCluster - kBefore) {
            h->record.treeMark = kMarked;
            carved = FoundEntrySnapshot{r, h->name()};
            ++marked;
        }
    });
    ASSERT_TRUE(carved) << "the picture was not carved";
    ASSERT_EQ(carved->record.size, static_cast<std::uint64_t>(picture.size()));
    ASSERT_EQ(marked, 1u);

    preview::ReaderHooks hooks;
    hooks.folder = path(QStringLiteral("preview"));
    QDir().mkpath(hooks.folder);
    const preview::Extraction x =
        preview::ExtractFoundFile(engine, {carved->record, carved->name}, carved->record.size, counter, hooks);
    const QByteArray previewed = testutil::readFile(x.path);
    QFile::remove(x.path);
    EXPECT_TRUE(x.complete);

    const QString destination = path(QStringLiteral("saved"));
    ntfs_saving::Pass pass;
    pass.start(*store, marked, destination);
    ASSERT_TRUE(testutil::spinUntil([&] { return pass.thread.isFinished(); }, 120000));
    pass.thread.wait();
    // The folders were marked partly: their other files come along.
    QStringList savedFiles;
    QDirIterator it(destination, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString p = it.next(); QFileInfo(p).fileName() == carved->name)
            savedFiles << p;
    ASSERT_EQ(savedFiles.size(), 1) << carved->name.toStdString();
    const QByteArray saved = testutil::readFile(savedFiles.first());

    EXPECT_TRUE(saved == picture) << "saved " << saved.size() << " bytes";
    EXPECT_EQ(previewed.size(), saved.size());
    EXPECT_TRUE(previewed == saved) << "the preview differs from the saved file";
    EXPECT_FALSE(previewed.contains(live.left(4096))) << "the preview holds the live file's clusters";
}

} // namespace
