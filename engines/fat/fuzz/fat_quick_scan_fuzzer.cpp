// libFuzzer target: the FAT engine's quick scan over a volume image held in
// memory. It exercises the boot-sector and FAT-copy tests, the chain walker,
// the directory-entry parser (long names, 8.3 names, the deleted-entry
// probe), the directory walk with deleted folders, and reading every found
// file back. The input is the volume; the last byte picks the category mode.
#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "platform/block_device.h"

#include <QByteArray>
#include <cstring>
#include <memory>

namespace {

const QString kImageName = QStringLiteral("fuzz-volume.img");

class MemorySource : public platform::BlockSource {
public:
    explicit MemorySource(QByteArray data) : m_data(std::move(data)) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        const auto size = static_cast<std::uint64_t>(m_data.size());
        if (offset > size || bytes > size - offset) {
            std::memset(buffer, 0, bytes);
            if (error)
                *error = platform::ReadError::BeyondEnd;
            return false;
        }
        std::memcpy(buffer, m_data.constData() + offset, bytes);
        return true;
    }
    std::uint64_t sizeBytes() const override { return static_cast<std::uint64_t>(m_data.size()); }
    QString path() const override { return kImageName; }

private:
    QByteArray m_data;
};

class MemoryProvider : public platform::BlockDeviceProvider {
public:
    platform::BlockSourcePtr source;
    platform::BlockSourcePtr openPhysicalDisk(int, platform::ReadError*) override { return nullptr; }
    platform::BlockSourcePtr openVolumeSlot(int, platform::ReadError*) override { return source; }
    platform::BlockSourcePtr openPath(const QString& path, platform::ReadError*) override
    {
        return path == kImageName ? source : nullptr;
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return {}; }
    std::vector<platform::VolumeInfo> volumes() override { return {}; }
    void bindVolumeSlot(int, const QString&) override {}
    QString volumeSlotPath(int) const override { return {}; }
    void invalidate() override {}
};

class CheckingSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> files;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int) override
    {
        if (name.size() > 260)
            __builtin_trap();
        if (!record.isFolder() && files.size() < 64)
            files.push_back(record);
    }
};

MemoryProvider* installProvider()
{
    auto provider = std::make_unique<MemoryProvider>();
    MemoryProvider* raw = provider.get();
    platform::installBlockDeviceProvider(std::move(provider));
    return raw;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryProvider* provider = installProvider();
    if (size < 1024 || size > 4 * 1024 * 1024)
        return 0;
    const std::uint8_t mode = data[size - 1];
    provider->source = std::make_shared<MemorySource>(QByteArray(reinterpret_cast<const char*>(data),
                                                                 static_cast<qsizetype>(size)));

    SelectImageFileVolume(kImageName, size / 512);
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    app.scan.RecoverAllTypes = (mode & 1) ? 0 : 1;
    app.scan.RecoverPhotos = (mode & 2) ? 1 : 0;

    CDosPartition engine;
    CheckingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    app.store.RecoveryExtensionList.clear();
    app.store.RecoveryExtensionList.append(QStringLiteral("JPG"));
    app.store.RecoveryExtensionList.append(QStringLiteral("TXT"));
    engine.AttachSource(true);
    engine.QuickScan();

    for (FoundEntryRecord& file : sink.files) {
        std::uint64_t seen = 0;
        engine.StreamFoundFile(file, [&](const std::uint8_t*, std::size_t n) {
            seen += n;
            return seen < (1u << 20);
        });
    }
    app.drives.setCurrentDrive(nullptr, nullptr);
    return 0;
}
