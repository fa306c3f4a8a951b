// The saving side of the NTFS preview tests: a scan's entries taken into
// the store's lists with the engine as the saving thread finds it, and a
// pass of the saving thread over the marked entries.
#pragma once

#include "core/global_app.h"
#include "engines/ntfs/ntfs_engine.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"

#include <QDir>

namespace ntfs_saving {

// The entries the scan stored, listed; the engine is the one the pass reads.
inline void takeScan(FoundEntryStore& store, NTFileSys& engine)
{
    GlobalApp& app = GlobalAppInstance();
    store.flushPending();
    store.takeTreeBatches();
    app.pages.NtfsScanner.set(&engine);
    app.ui.ResultViewMode = 1;
}

// The saving thread, answering every question by default, started on the
// `marked` marked files of the store into `destination` (made here).
struct Pass {
    DefaultSavingAnswers answers;
    QSavingFilesThread thread{GlobalAppInstance()};

    void start(FoundEntryStore& store, std::uint32_t marked, const QString& destination)
    {
        GlobalAppInstance().scan.MarkedFileCount = marked;
        SaveRequest request;
        request.Destination = destination;
        QDir().mkpath(destination);
        request.FirstEntry = store.handle(store.resultRootNode());
        request.ItemCount = marked;
        thread.setQuestions(&answers);
        thread.SetRequest(request);
    }
};

} // namespace ntfs_saving
