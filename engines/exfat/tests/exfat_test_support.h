// What the exFAT image tests share: a sink that records what a scan lists,
// reading a found file back, presenting an image file as the current volume,
// and mounting a copy of an image through exfat-fuse.
#pragma once

#include "engines/exfat/exfat_engine.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

namespace exfattest {

class RecordingSink : public FoundEntrySink {
public:
    int roots = 0;
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    void CreateResultRoot(int) override { ++roots; }
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.emplace_back(r, name); }

    // Path (names from the result root, "/" between them) -> record; a path
    // met twice keeps its first record and is counted in `repeats`.
    std::map<QString, FoundEntryRecord> paths(std::map<QString, int>* repeats = nullptr) const
    {
        std::map<std::uint32_t, std::pair<std::uint32_t, QString>> byId;
        for (const auto& [r, name] : entries)
            if (r.isFolder())
                byId.emplace(r.id, std::make_pair(r.parentId, name));
        std::map<QString, FoundEntryRecord> out;
        for (const auto& [r, name] : entries) {
            QString path = name;
            std::uint32_t parent = r.parentId;
            for (int depth = 0; parent > 1 && depth < 64; ++depth) {
                const auto it = byId.find(parent);
                if (it == byId.end())
                    break;
                path = it->second.second + QLatin1Char('/') + path;
                parent = it->second.first;
            }
            if (!out.emplace(path, r).second && repeats)
                ++(*repeats)[path];
        }
        return out;
    }
};

inline QByteArray streamed(CexFAT& engine, FoundEntryRecord record, FileDataStatus* status = nullptr)
{
    QByteArray data;
    const FileDataStatus s = engine.StreamFoundFile(record, [&](const std::uint8_t* p, std::size_t n) {
        data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    });
    if (status)
        *status = s;
    return data;
}

// Installs an image-backed provider for the test's lifetime and presents
// image files as volume slot 3, the current drive, read through the sector
// entry point.
class ImageVolumes {
public:
    ImageVolumes()
    {
        auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
        m_provider = p.get();
        m_previous = platform::installBlockDeviceProvider(std::move(p));
    }
    ~ImageVolumes()
    {
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        platform::installBlockDeviceProvider(std::move(m_previous));
    }
    ImageVolumes(const ImageVolumes&) = delete;
    ImageVolumes& operator=(const ImageVolumes&) = delete;

    void attach(CexFAT& engine, const QString& image)
    {
        const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        m_provider->bindVolumeSlot(3, image);
        m_provider->invalidate();
        DriveListNode& node = m_list->append(kVolume, m_list->takeNextDriveNumber());
        VolumeRecord v;
        v.diskId = 3;
        v.sectorCount = sectors;
        v.endSector = sectors - 1;
        v.fsCode = kFsExFat;
        node.volume = v;
        GlobalAppInstance().drives.setCurrentDrive(m_list, &node);
        engine.Reset();
        engine.Init();
        engine.AttachSource(false);
    }

private:
    platform::ImageBlockDeviceProvider* m_provider = nullptr;
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
    std::shared_ptr<DriveList> m_list = std::make_shared<DriveList>();
};

// A copy of an image on a loop device, mounted through exfat-fuse for the
// object's lifetime; mounted() is false (and error() says why) when that
// failed.
class MountedCopy {
public:
    MountedCopy(const QString& image, const QString& copy)
    {
        QFile::remove(copy);
        if (!QFile::copy(image, copy)) {
            m_error = "cannot copy the image";
            return;
        }
        QByteArray loop;
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), copy}, &loop) != 0) {
            m_error = loop;
            return;
        }
        m_device = QString::fromUtf8(loop).trimmed();
        m_mounted = testutil::run(QStringLiteral("mount.exfat-fuse"), {m_device, m_point.path()}, &m_error) == 0;
    }
    ~MountedCopy()
    {
        QByteArray out;
        if (m_mounted)
            testutil::run(QStringLiteral("umount"), {m_point.path()}, &out);
        if (!m_device.isEmpty())
            testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device}, &out);
    }
    MountedCopy(const MountedCopy&) = delete;
    MountedCopy& operator=(const MountedCopy&) = delete;

    bool mounted() const { return m_mounted; }
    const QByteArray& error() const { return m_error; }
    QString path() const { return m_point.path(); }
    QString filePath(const QString& name) const { return m_point.filePath(name); }

private:
    QTemporaryDir m_point;
    QString m_device;
    QByteArray m_error;
    bool m_mounted = false;
};

} // namespace exfattest
