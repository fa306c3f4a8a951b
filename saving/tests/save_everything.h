// What the saving-pass tests share: every entry of the store marked and
// saved through the saving thread, and the files a pass left below a folder.
#pragma once

#include "core/global_app.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace savetest {

// Marks every entry of `store` in the folder-tree view and saves them all
// into `destination` (zipped one archive per file, or into one archive).
inline SavingSummary saveEverything(GlobalApp& app, FoundEntryStore& store, SavingQuestions& answers,
                                    const QString& destination, bool zip = false, bool single = false)
{
    std::uint32_t count = 0;
    store.forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
        h->record.treeMark = kMarked;
        count += h->record.isFolder() ? 0 : 1;
    });
    app.scan.MarkedFileCount = count;
    SaveRequest request;
    request.Destination = destination;
    request.ZipOutput = zip;
    request.ZipSingleArchive = single;
    request.FirstEntry = store.handle(store.resultRootNode());
    request.ItemCount = count;
    QSavingFilesThread thread(app);
    thread.setQuestions(&answers);
    thread.SetRequest(request);
    EXPECT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 300000));
    thread.wait();
    return thread.summary();
}

// Files below `root` (hidden ones included), as sorted relative paths.
inline QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The sources a pass over an image is tried with: the image file, and a
// loop device over it (attached into `loop`) where loop devices can be
// attached (root).
inline QStringList imageAndLoopDevice(const QString& image, std::unique_ptr<testutil::LoopDevice>& loop)
{
    QStringList sources{image};
    if (testutil::whyNoMounts().isEmpty())
        loop = std::make_unique<testutil::LoopDevice>(image);
    if (loop && !loop->path().isEmpty())
        sources << loop->path();
    return sources;
}

} // namespace savetest
