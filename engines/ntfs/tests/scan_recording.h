// What the NTFS engine tests share: a sink that keeps what a scan reports,
// and an image file put in place as the volume a scan is given.
#pragma once

#include "core/drive_records.h"
#include "core/global_app.h"
#include "found/found_entry.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"

#include <QFileInfo>
#include <QString>
#include <QThread>
#include <memory>
#include <vector>

namespace ntfs_test {

struct Found {
    FoundEntryRecord record;
    QString name;
};

class RecordingSink : public FoundEntrySink {
public:
    std::vector<Found> entries;
    int roots = 0;
    std::uint8_t rootFlags = 0;
    // How long taking one entry takes (a listing that keeps up slowly).
    unsigned long entryDelayMs = 0;
    void CreateResultRoot(int) override
    {
        ++roots;
        rootFlags = 0;
    }
    void FlagResultRoot(std::uint8_t flags) override { rootFlags |= flags; }
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int) override
    {
        if (entryDelayMs != 0)
            QThread::msleep(entryDelayMs);
        entries.push_back({record, name});
    }
};

// Makes `image` the volume of the current drive (volume slot 0, its reads
// through the failing source of tests/support), mounted at `rootPath` when
// that is given.
inline void attachImageVolume(const QString& image, const QString& rootPath = {})
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->bindVolumeSlot(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    test_support::installFailingSource();
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.sectorCount = sectors;
    volume.endSector = sectors - 1;
    volume.fsCode = kFsNtfs;
    volume.rootPath = rootPath;
    node.volume = volume;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
}

// Runs an "All Data" scan (quick or deep, no signature search) of `image`
// by `engine` into `sink`, the image put in place as the volume.
template <class Engine>
void scanImage(Engine& engine, RecordingSink& sink, const QString& image, bool deep)
{
    attachImageVolume(image);
    ScanState& s = GlobalAppInstance().scan;
    s.RecoverAllTypes = 1;
    s.StopRequested = 0;
    s.SignatureSearchEnabled = 0;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    if (deep)
        engine.DeepScan();
    else
        engine.QuickScan();
}

} // namespace ntfs_test
