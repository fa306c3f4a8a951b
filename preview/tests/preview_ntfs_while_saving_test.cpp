// Previews of NTFS files on the GUI thread while the saving thread saves
// the same files through the same engine: every preview and every saved
// file equals its source. Built with the tsan preset, this is the check
// that the two readers share no state.
#include "preview/tests/preview_ntfs_fixture.h"
#include "preview/tests/preview_ntfs_saving.h"

#include <QDirIterator>

namespace {

TEST_F(PreviewNtfs, PreviewsWhileTheSavingThreadSavesTheSameFiles)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    GlobalApp& app = GlobalAppInstance();
    // The image lies on another file system than the destination.
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-preview-XXXXXX")};
    ASSERT_TRUE(imageDir.isValid()) << "no tmpfs at /dev/shm for the image";
    ASSERT_NO_FATAL_FAILURE(makeVolume(QStringLiteral("n.img"), qint64{32} * MiB, imageDir.path()));
    const std::map<QString, QByteArray> files = {{QStringLiteral("big.jpg"), randomBytes(12 * MiB, 1)},
                                                 {QStringLiteral("note.txt"), randomBytes(100, 2)},
                                                 {QStringLiteral("mid.png"), randomBytes(90000, 3)}};
    int n = 0;
    for (const auto& [name, data] : files)
        ASSERT_TRUE(ntfscp(QStringLiteral("src%1").arg(n++), data, QLatin1Char('/') + name));
    ASSERT_NO_FATAL_FAILURE(attach());

    app.store.FoundEntries.reset();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    engine.setSink(store.get());
    engine.setSwitchNoticeDelay(0);
    app.scan.RecoverAllTypes = 1;
    engine.QuickScan();
    ntfs_saving::takeScan(*store, engine);

    std::vector<FoundEntrySnapshot> entries;
    std::uint32_t marked = 0;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
        // The folders and the test's files; the volume's own files stay unmarked.
        if (r.isFolder() || files.count(h->name()))
            h->record.treeMark = kMarked;
        if (!r.isFolder() && files.count(h->name())) {
            entries.push_back({r, h->name()});
            ++marked;
        }
    });
    ASSERT_EQ(entries.size(), files.size());

    const QString destination = path(QStringLiteral("saved"));
    ntfs_saving::Pass pass;
    QSavingFilesThread& thread = pass.thread;
    preview::ReaderHooks hooks;
    hooks.folder = dir.path();
    hooks.pace = [] { QCoreApplication::processEvents(); };
    pass.start(*store, marked, destination);
    int previews = 0;
    // Previews for as long as the pass runs, and at least one round.
    do {
        for (const FoundEntrySnapshot& e : entries) {
            const preview::Extraction x =
                preview::ExtractFoundFile(engine, {e.record, e.name}, e.record.size, counter, hooks);
            EXPECT_TRUE(testutil::readFile(x.path) == files.at(e.name)) << e.name.toStdString();
            QFile::remove(x.path);
            ++previews;
        }
        QCoreApplication::processEvents();
    } while (!thread.isFinished() && previews < 100000);
    ASSERT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 300000));
    thread.wait();
    EXPECT_GE(previews, 3);

    int saved = 0;
    QDirIterator it(destination, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString name = QFileInfo(p).fileName();
        // The volume's own files come along with their marked folder.
        if (!files.count(name))
            continue;
        EXPECT_TRUE(testutil::readFile(p) == files.at(name)) << name.toStdString();
        ++saved;
    }
    EXPECT_EQ(saved, static_cast<int>(files.size()));

    engine.setSink(nullptr);
    app.pages.NtfsScanner.reset();
    app.store.FoundEntries.reset();
}

} // namespace
