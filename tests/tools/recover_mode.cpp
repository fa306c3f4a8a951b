#include "tests/tools/recover_mode.h"

#include "core/global_app.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/fat/dos_partition.h"
#include "engines/ntfs/ntfs_engine.h"
#include "results/store/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"

#include <QCoreApplication>
#include <cstdio>

namespace scanprobe {

namespace {

// The default answers, counting the name questions (a saved name that
// already exists in the destination).
class CountingAnswers : public DefaultSavingAnswers {
public:
    int nameQuestions = 0;
    void askFileExists(const QString& existing, QString& proposal, std::array<std::uint8_t, 6>& choice) override
    {
        ++nameQuestions;
        DefaultSavingAnswers::askFileExists(existing, proposal, choice);
    }
};

} // namespace

int recoverFound(ScanEngine& engine, const RecoverOptions& options)
{
    GlobalApp& app = GlobalAppInstance();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    store->flushPending();
    store->takeTreeBatches();

    // The saving thread reads through the engine the scan used.
    if (auto* fat = qobject_cast<CDosPartition*>(&engine))
        app.pages.FatScanner.set(fat);
    else if (auto* exfat = qobject_cast<CexFAT*>(&engine))
        app.pages.ExFatScanner.set(exfat);
    else if (auto* ntfs = qobject_cast<NTFileSys*>(&engine))
        app.pages.NtfsScanner.set(ntfs);

    // Every entry marked in the folder view, as "select all" does.
    app.ui.ResultViewMode = 1;
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
        h->record.treeMark = kMarked;
        if (!h->record.isFolder()) {
            ++files;
            bytes += h->record.size;
        }
    });
    app.scan.MarkedFileCount = files;
    app.scan.MarkedBytes = bytes;

    SaveRequest request;
    request.Destination = options.destination;
    request.ZipOutput = options.zipAll || options.zipEach;
    request.ZipSingleArchive = options.zipAll;
    request.AllMarked = 0;
    request.DeletedFilesFilter = 1;
    request.FirstEntry = store->handle(store->resultRootNode());
    request.ItemCount = files;

    CountingAnswers answers;
    QSavingFilesThread thread(app);
    thread.setQuestions(&answers);
    QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    thread.SetRequest(request);
    QCoreApplication::exec();
    thread.wait();

    const SavingSummary summary = thread.summary();
    std::printf("saved %u\nfailed %lld\nname questions %d\n", summary.saved,
                static_cast<long long>(summary.failed.size()), answers.nameQuestions);
    for (const QString& line : summary.failed)
        std::printf("failed: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
    app.pages.FatScanner.reset();
    app.pages.ExFatScanner.reset();
    app.pages.NtfsScanner.reset();
    return summary.failed.isEmpty() ? 0 : 1;
}

} // namespace scanprobe
