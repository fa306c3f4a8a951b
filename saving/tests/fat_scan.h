// What the saving tests over FAT images share: a quick scan of the image into
// a fresh found-entry store, its engine set as the FAT scanner that a saving
// pass reads through.
#pragma once

#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "found/found_entry_store.h"

#include <QString>
#include <memory>

namespace savetest {

// Scans `image` (or what `source` names, a loop device over it) into a new
// store; the caller keeps the engine alive while passes read through it.
inline std::unique_ptr<CDosPartition> quickScanFat(GlobalApp& app, const QString& image,
                                                   std::shared_ptr<FoundEntryStore>& store,
                                                   const QString& source = {})
{
    app.store.FoundEntries.reset();
    store = FoundEntryStore::of(app);
    fattest::SelectImageVolume(image);
    if (!source.isEmpty())
        app.drives.CurrentDrive->imagePath = source;
    auto fat = std::make_unique<CDosPartition>();
    fat->setSink(store.get());
    fat->setSwitchNoticeDelay(0);
    fat->AttachSource(true);
    fat->QuickScan();
    store->flushPending();
    store->takeTreeBatches();
    app.pages.FatScanner.set(fat.get());
    app.ui.ResultViewMode = 1;
    return fat;
}

} // namespace savetest
