/*
 * Marks what the found-entry store holds, runs the saving thread over it with default answers and
 * prints the outcome. The engine is put in place as the row's current one for the length of the
 * save, and the calling thread sits in the application's event loop until the saving thread
 * finishes.
 */
#include "tests/tools/recover_mode.h"

#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"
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
        // Counts the question first, then leaves the answer to the base class, so counting does
        // not alter the choice.
        ++nameQuestions;
        DefaultSavingAnswers::askFileExists(existing, proposal, choice);
    }
};

} // namespace

int recoverFound(const engines::EngineRow& row, ScanEngine& engine, const RecoverOptions& options, std::FILE* out)
{
    GlobalApp& app = GlobalAppInstance();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    // Pending entries must be in the store before the walk below, or they would be neither marked
    // nor counted.
    store->flushPending();
    store->takeTreeBatches();

    // The saving thread reads through the engine the scan used.
    ScanEngine* previous = row.engine ? row.engine() : nullptr;
    // Both hooks of the row are optional; where use exists, the previous engine is put back after
    // the save.
    if (row.use)
        row.use(&engine);

    // Every entry marked in the folder view, as "select all" does.
    app.ui.ResultViewMode = 1;
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
        // Folders are marked too but add nothing to the totals: two folders and three files of 100
        // bytes give 3 files and 300 bytes.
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
    // Queued delivery keeps the quit call waiting in the event queue if the thread finishes before
    // exec() is entered, so the loop still ends.
    QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    thread.SetRequest(request);
    QCoreApplication::exec();
    // The finished signal comes shortly before the thread has really ended, so this wait precedes
    // reading the summary.
    thread.wait();

    const SavingSummary summary = thread.summary();
    std::fprintf(out, "saved %u\nfailed %lld\nname questions %d\n", summary.saved,
                 static_cast<long long>(summary.failed.size()), answers.nameQuestions);
    for (const QString& line : summary.failed)
        std::fprintf(out, "failed: %s\n", line.toUtf8().constData());
    std::fflush(out);
    if (row.use)
        row.use(previous);
    return summary.failed.isEmpty() ? 0 : 1;
}

} // namespace scanprobe
