// A quick scan of an HFS+ volume into the real found-entry store: files and
// folders in the store's tree, and the small photos handed to the running
// preview as copies while the scan goes on.
#include "engines/hfs/tests/hfs_test_support.h"

#include "found/tests/store_test_support.h"

#include <atomic>
#include <mutex>

using hfstest::CurrentVolume;
using hfstest::ScanKind;

namespace {

struct Request {
    FoundEntrySnapshot entry;
    int mode = 0;
};

std::vector<Request> scanWithPreview(const QString& image, bool previewOn, FoundEntryStore& store)
{
    platform::settings().setProductValue(QStringLiteral("PreviewCount"), 1);
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), previewOn);
    // A second passes with every entry stored: every photo is due.
    auto clock = std::make_shared<std::atomic<int>>(0);
    store.setClock([clock] { return clock->fetch_add(1000) % 3'000'000; });
    std::vector<Request> requests;
    std::mutex mutex;
    QObject::connect(
        &store, &FoundEntryStore::previewRequested, &store,
        [&](const FoundEntrySnapshot& entry, int mode) {
            std::lock_guard lock(mutex);
            requests.push_back({entry, mode});
        },
        Qt::DirectConnection);
    MacFileSys engine;
    engine.setSink(&store);
    ScanKind quick(false);
    CurrentVolume volume(engine, image, kFamilyHfsPlus);
    engine.QuickScan();
    store.flushPending();
    QObject::disconnect(&store, &FoundEntryStore::previewRequested, &store, nullptr);
    return requests;
}

} // namespace

TEST(HfsStore, PhotosReachTheRunningPreviewAsCopiesAndFoldersTheTree)
{
    HFS_FIXTURES_OR_SKIP(f);
    storetest::ScratchSettings settings;
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    FoundEntryStore store(app);
    const std::vector<Request> requests = scanWithPreview(f->path("names.img"), true, store);

    ASSERT_FALSE(requests.empty());
    for (const Request& r : requests) {
        SCOPED_TRACE(r.entry.name.toStdString());
        EXPECT_EQ(r.mode, kScannerHfs);
        EXPECT_TRUE(r.entry.name.endsWith(QLatin1String(".jpg")) || r.entry.name.endsWith(QLatin1String(".png")));
        EXPECT_EQ(r.entry.record.fsCode, kEntryHfs);
        ASSERT_TRUE(r.entry.record.hfsForkBlock);
        // The copy holds what the store keeps for that entry.
        const FoundEntryHandle* h = store.entryById(r.entry.record.id, kEntryHfs);
        ASSERT_NE(h, nullptr);
        const FoundEntryRecord kept = store.listRecord(h);
        EXPECT_EQ(r.entry.record.size, kept.size);
        EXPECT_EQ(*r.entry.record.hfsForkBlock, *kept.hfsForkBlock);
    }
    EXPECT_EQ(app.scan.FoundFileCount.load(), 200u);
    // The folders are in the tree below the root, each under its parent.
    QStringList top;
    for (const FoundEntryHandle* h : store.childrenOf(ReservedFolderId::kRootHfs))
        if (h->record.isFolder())
            top << store.nameOf(h).normalized(QString::NormalizationForm_C);
    top.sort();
    EXPECT_EQ(top, (QStringList{QStringLiteral("Café"), QStringLiteral("plain"), QStringLiteral("日本語")}));
    for (const FoundEntryHandle* h : store.childrenOf(ReservedFolderId::kRootHfs))
        if (h->record.isFolder()) {
            EXPECT_TRUE(h->hasTreeItem()) << store.nameOf(h).toStdString();
        }
    app.scan.RecoverAllTypes = 0;
}

TEST(HfsStore, WithThePreviewSwitchOffNothingIsRequested)
{
    HFS_FIXTURES_OR_SKIP(f);
    storetest::ScratchSettings settings;
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    FoundEntryStore store(app);
    EXPECT_TRUE(scanWithPreview(f->path("names.img"), false, store).empty());
    EXPECT_EQ(app.scan.FoundFileCount.load(), 200u);
    app.scan.RecoverAllTypes = 0;
}
