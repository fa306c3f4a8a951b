// One saving pass of everything the found-entry store holds, timed, for the
// benchmarks that save (header only: its users link the saving library).
#pragma once

#include "core/global_app.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// Marks every entry (every file `pick` takes, when given) and saves it into
// `destination` through the saving thread (this thread's event loop runs
// meanwhile); the time in seconds, -1 when a file failed (each failure
// printed after `label`). `saved` gets the count of files saved.
inline double timeSavingPass(const QString& destination, const char* label, std::uint32_t& saved,
                             const std::function<bool(const FoundEntryRecord&)>& pick = {})
{
    GlobalApp& app = GlobalAppInstance();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    store->flushPending();
    store->takeTreeBatches();
    app.ui.ResultViewMode = 1;
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    store->forEachListEntry([&](const FoundEntryRecord& listed, FoundEntryHandle* h) {
        if (pick && !h->record.isFolder() && !pick(listed))
            return;
        h->record.treeMark = kMarked;
        if (!h->record.isFolder()) {
            ++files;
            bytes += h->record.size;
        }
    });
    app.scan.MarkedFileCount = files;
    app.scan.MarkedBytes = bytes;
    SaveRequest request;
    request.Destination = destination;
    request.DeletedFilesFilter = 1;
    request.FirstEntry = store->handle(store->resultRootNode());
    request.ItemCount = files;
    DefaultSavingAnswers answers;
    QSavingFilesThread thread(app);
    thread.setQuestions(&answers);
    QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QElapsedTimer t;
    t.start();
    thread.SetRequest(request);
    QCoreApplication::exec();
    thread.wait();
    const double s = t.nsecsElapsed() / 1e9;
    const SavingSummary summary = thread.summary();
    saved = summary.saved;
    for (const QString& line : summary.failed)
        std::fprintf(stderr, "%s: failed: %s\n", label, qPrintable(line));
    return summary.failed.isEmpty() ? s : -1;
}

// The shortest of three runs of `run` (seconds, -1 on failure), each into a
// fresh, empty `out` folder that is removed afterwards; -1 when a run failed.
template <typename Run> double bestOfThreeInto(const QString& out, Run run)
{
    double result = -1;
    for (int i = 0; i < 3; ++i) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const double s = run();
        QDir(out).removeRecursively();
        if (s < 0)
            return -1;
        result = result < 0 ? s : std::min(result, s);
    }
    return result;
}

} // namespace bench
