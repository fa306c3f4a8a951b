// Previews of NTFS files on the GUI thread while the saving thread saves
// the same files through the same engine: every preview and every saved
// file equals its source. Built with the tsan preset, this is the check
// that the two readers share no state.
#include "preview/preview_readers.h"

#include "core/global_app.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"
#include "results/store/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "tests/support/test_util.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

QByteArray randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(static_cast<qsizetype>(n), '\0');
    for (auto& c : b)
        c = static_cast<char>(rng());
    return b;
}

TEST(PreviewNtfsWhileSaving, PreviewsAndSavedFilesEqualTheirSources)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir out;
    // The image lies on another file system than the destination.
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-preview-XXXXXX")};
    ASSERT_TRUE(imageDir.isValid()) << "no tmpfs at /dev/shm for the image";
    const QString image = imageDir.filePath(QStringLiteral("n.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{32} << 20));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image},
                            &log),
              0)
        << log.constData();
    const std::map<QString, QByteArray> files = {{QStringLiteral("big.jpg"), randomBytes(12 << 20, 1)},
                                                 {QStringLiteral("note.txt"), randomBytes(100, 2)},
                                                 {QStringLiteral("mid.png"), randomBytes(90000, 3)}};
    for (const auto& [name, data] : files) {
        const QString src = out.filePath(QStringLiteral("src-") + name);
        ASSERT_TRUE(testutil::writeFile(src, data));
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, QLatin1Char('/') + name}, &log), 0) << log.constData();
        QFile::remove(src);
    }

    // The image as a volume read through the sector entry point.
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(3, image);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.diskId = 3;
    v.sectorCount = static_cast<std::uint64_t>(QFile(image).size()) / 512;
    v.endSector = v.sectorCount - 1;
    v.fsCode = kFsNtfs;
    v.fsFamily = kFamilyNtfs;
    node.volume = v;
    app.drives.setCurrentDrive(list, &node);

    app.store.FoundEntries.reset();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    auto engine = std::make_unique<NTFileSys>();
    engine->setSink(store.get());
    engine->setSwitchNoticeDelay(0);
    app.scan.RecoverAllTypes = 1;
    engine->AttachSource(false);
    engine->QuickScan();
    store->flushPending();
    store->takeTreeBatches();
    app.pages.NtfsScanner.set(engine.get());
    app.ui.ResultViewMode = 1;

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
    app.scan.MarkedFileCount = marked;

    SaveRequest request;
    request.Destination = out.filePath(QStringLiteral("saved"));
    QDir().mkpath(request.Destination);
    request.FirstEntry = store->handle(store->resultRootNode());
    request.ItemCount = marked;
    DefaultSavingAnswers answers;
    QSavingFilesThread thread(app);
    thread.setQuestions(&answers);
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    hooks.folder = out.path();
    hooks.pace = [] { QCoreApplication::processEvents(); };
    thread.SetRequest(request);
    int previews = 0;
    // Previews for as long as the pass runs, and at least one round.
    do {
        for (const FoundEntrySnapshot& e : entries) {
            const preview::Extraction x =
                preview::ExtractNtfs(*engine, {e.record, e.name}, e.record.size, counter, hooks);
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
    QDirIterator it(request.Destination, QDir::Files, QDirIterator::Subdirectories);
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

    app.pages.NtfsScanner.reset();
    app.drives.setCurrentDrive(nullptr, nullptr);
    app.store.FoundEntries.reset();
    platform::installBlockDeviceProvider(std::move(previous));
}

} // namespace
