// What the exFAT image tests share: a sink that records what a scan lists,
// the listings of a quick scan and of sleuthkit's fls, reading a found file
// back, presenting an image file as the current volume, and mounting a copy
// of an image through exfat-fuse.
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
    std::uint8_t rootFlags = 0;
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    void CreateResultRoot(int) override { ++roots; }
    void FlagResultRoot(std::uint8_t flags) override { rootFlags |= flags; }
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

// What a listing says of one path.
struct Listed {
    bool folder = false;
    bool deleted = false;
    std::uint64_t size = 0;
    FoundEntryRecord record;
};

// Path -> entry of a quick scan; a path listed twice is a failure.
inline std::map<QString, Listed> quickScan(CexFAT& engine)
{
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.QuickScan();
    engine.setSink(nullptr);
    EXPECT_EQ(sink.roots, 1);
    std::map<QString, int> repeats;
    std::map<QString, Listed> out;
    for (const auto& [path, r] : sink.paths(&repeats))
        out[path] = {r.isFolder(), r.isDeleted(), r.size, r};
    for (const auto& [path, n] : repeats)
        ADD_FAILURE() << "listed twice: " << path.toStdString();
    return out;
}

// sleuthkit's fls -r -p -l of an image (of the folder with metadata
// address `inode` when given, its paths then put under `prefix`): path ->
// entry, the file system's own metadata files left out. `folders` receives
// the address of every folder listed.
inline std::map<QString, Listed> flsListing(const QString& path, bool recursive = true, const QString& inode = {},
                                            const QString& prefix = {}, std::map<QString, QString>* folders = nullptr)
{
    QByteArray out;
    QStringList args{QStringLiteral("-p"), QStringLiteral("-l"), path};
    if (recursive)
        args.prepend(QStringLiteral("-r"));
    if (!inode.isEmpty())
        args << inode;
    EXPECT_EQ(testutil::run(QStringLiteral("fls"), args, &out), 0);
    std::map<QString, Listed> listed;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 7)
            continue;
        const QString kind = f[0];
        if (!kind.startsWith(QLatin1String("r/")) && !kind.startsWith(QLatin1String("d/")))
            continue;
        if (f[1].startsWith(QLatin1Char('$')))
            continue;
        Listed l;
        l.folder = kind.startsWith(QLatin1String("d/"));
        l.deleted = kind.contains(QLatin1Char('*'));
        l.size = f[6].toULongLong();
        const QString at = prefix + f[1];
        listed[at] = l;
        if (l.folder && folders)
            (*folders)[at] = kind.section(QLatin1Char(' '), -1).chopped(1);
    }
    return listed;
}

// The listing of flsListing, made from the root's entries and then folder by
// folder, so that fls never looks for orphan files (which reads the whole
// volume: seconds on a large sparse image).
inline std::map<QString, Listed> flsTree(const QString& path)
{
    std::map<QString, QString> folders;
    std::map<QString, Listed> listed = flsListing(path, false, {}, {}, &folders);
    for (const auto& [folder, inode] : folders)
        listed.merge(flsListing(path, true, inode, folder + QLatin1Char('/')));
    return listed;
}

// Our quick-scan listing against fls's: the same paths, kinds, deleted
// marks and file sizes.
inline void expectSameListing(const std::map<QString, Listed>& ours, const std::map<QString, Listed>& theirs)
{
    for (const auto& [path, l] : theirs) {
        SCOPED_TRACE(path.toStdString());
        const auto it = ours.find(path);
        ASSERT_NE(it, ours.end());
        EXPECT_EQ(it->second.folder, l.folder);
        EXPECT_EQ(it->second.deleted, l.deleted);
        if (!l.folder) {
            EXPECT_EQ(it->second.size, l.size);
        }
    }
    for (const auto& [path, l] : ours)
        EXPECT_TRUE(theirs.contains(path)) << "not listed by fls: " << path.toStdString();
}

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

// Makes the e8 image of tests/fixtures/make_exfat_images.sh (8 MiB, 4 KiB
// clusters) in `dir`, its path in `image`; skips or fails when it cannot be
// made.
// An image of tests/fixtures/make_exfat_images.sh (NAME SIZE CLUSTER) with
// `moreFolders` folders more.
inline void makeImage(const QTemporaryDir& dir, const QString& name, const QString& size, const QString& cluster,
                      QString& image, int moreFolders = 0)
{
    ASSERT_TRUE(dir.isValid());
    QByteArray made;
    const int rc = testutil::run(QStringLiteral("env"),
                                 {QStringLiteral("EXFAT_MORE_FOLDERS=%1").arg(moreFolders),
                                  QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_exfat_images.sh"), dir.path(),
                                  name, size, cluster},
                                 &made);
    if (rc == 77 && !testutil::toolMissingIsFailure())
        GTEST_SKIP() << made.constData();
    ASSERT_EQ(rc, 0) << made.constData();
    image = dir.filePath(name + QStringLiteral(".img"));
}

inline void makeE8Image(const QTemporaryDir& dir, QString& image)
{
    makeImage(dir, QStringLiteral("e8"), QStringLiteral("8M"), QStringLiteral("-"), image);
}

} // namespace exfattest
