#include "saving/destination_guard.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "platform/block_device.h"
#include "saving/mount_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace saving {

namespace {

// How deep a stack of devices and files (a loop device over a file on a
// mapped device over md over partitions ...) is followed.
constexpr int kMaxDeviceStackDepth = 8;
// Devices and files one side may gather; a sysfs tree cannot make it more.
constexpr std::size_t kMaxBackers = 4096;

QString sysfsDeviceDir(const QString& sysfsRoot, dev_t dev)
{
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sysfsRoot).arg(major(dev)).arg(minor(dev));
    const QString canonical = QFileInfo(link).canonicalFilePath();
    return canonical.isEmpty() ? link : canonical;
}

// The "MAJ:MIN" in a sysfs device folder's "dev" file.
bool readDevFile(const QString& dir, dev_t* dev)
{
    QFile f(dir + QStringLiteral("/dev"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> parts = f.read(64).trimmed().split(':');
    if (parts.size() != 2)
        return false;
    bool okMajor = false, okMinor = false;
    const unsigned maj = parts[0].toUInt(&okMajor);
    const unsigned min = parts[1].toUInt(&okMinor);
    if (!okMajor || !okMinor)
        return false;
    *dev = makedev(maj, min);
    return true;
}

bool isPartition(const QString& dir)
{
    return QFileInfo::exists(dir + QStringLiteral("/partition"));
}

class Gatherer {
public:
    Gatherer(const SystemRoots& roots, BackingSet& out) : m_roots(roots), m_out(out) {}

    // A file that backs something: the file itself and, below it, the file
    // system that holds it; a device node stands for its device.
    void file(const QString& path, bool own, int depth = 0)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        if (S_ISBLK(st.st_mode)) {
            device(st.st_rdev, own, depth);
            return;
        }
        const auto id = std::make_pair(st.st_dev, st.st_ino);
        if (own && !contains(m_out.own.files, id))
            m_out.own.files.push_back(id);
        if (contains(m_out.all.files, id) || full())
            return;
        m_out.all.files.push_back(id);
        device(st.st_dev, false, depth + 1);
    }

    // A device and everything it lies on: the devices below it (device
    // mapper, md), a loop device's backing file, the disk of a partition.
    void device(dev_t dev, bool own, int depth = 0)
    {
        if (own && !contains(m_out.own.devices, dev))
            m_out.own.devices.push_back(dev);
        if (contains(m_out.all.devices, dev) || full())
            return;
        m_out.all.devices.push_back(dev);
        if (depth >= kMaxDeviceStackDepth)
            return;
        const QString dir = sysfsDeviceDir(m_roots.sysfs, dev);
        // A loop device reads its backing file: where the device is itself
        // a source, so is that file.
        QFile backing(dir + QStringLiteral("/loop/backing_file"));
        if (backing.open(QIODevice::ReadOnly)) {
            const QByteArray path = backing.read(8192).trimmed();
            if (path.startsWith('/'))
                file(QFile::decodeName(path), own, depth + 1);
        }
        const QFileInfoList slaves =
            QDir(dir + QStringLiteral("/slaves")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& slave : slaves) {
            dev_t below = 0;
            if (readDevFile(slave.canonicalFilePath(), &below))
                device(below, false, depth + 1);
        }
        if (isPartition(dir)) {
            dev_t disk = 0;
            if (readDevFile(QFileInfo(dir).dir().absolutePath(), &disk))
                device(disk, false, depth + 1);
        }
    }

    // The member devices of the btrfs file system one of whose devices is
    // `member`: each of them backs it.
    void btrfsMembers(dev_t member)
    {
        const QFileInfoList filesystems =
            QDir(m_roots.sysfs + QStringLiteral("/fs/btrfs")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& fs : filesystems) {
            const QFileInfoList devices = QDir(fs.filePath() + QStringLiteral("/devices"))
                                              .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            std::vector<dev_t> members;
            for (const QFileInfo& d : devices) {
                dev_t dev = 0;
                if (members.size() < kMaxBackers && readDevFile(d.canonicalFilePath(), &dev))
                    members.push_back(dev);
            }
            if (!contains(members, member))
                continue;
            for (dev_t dev : members)
                device(dev, true);
        }
    }

private:
    template <typename V, typename T> static bool contains(const V& v, const T& x)
    {
        return std::find(v.begin(), v.end(), x) != v.end();
    }
    bool full() const { return m_out.all.devices.size() + m_out.all.files.size() >= kMaxBackers; }

    const SystemRoots& m_roots;
    BackingSet& m_out;
};

template <typename T> bool meet(const std::vector<T>& a, const std::vector<T>& b)
{
    for (const T& x : a)
        if (std::find(b.begin(), b.end(), x) != b.end())
            return true;
    return false;
}

// Whether something of `inner` (with all it lies on) is one of `outer`'s own.
bool liesOn(const Backers& innerAll, const Backers& outerOwn)
{
    return meet(innerAll.devices, outerOwn.devices) || meet(innerAll.files, outerOwn.files);
}

} // namespace

QStringList SourceBackingPaths(const DriveListNode* node, const GlobalApp& app)
{
    QStringList paths;
    auto add = [&paths](const QString& p) {
        if (!p.isEmpty() && !paths.contains(p))
            paths << p;
    };
    platform::BlockDeviceProvider& devices = platform::blockDevices();
    std::vector<platform::PhysicalDiskInfo> disks;
    bool disksListed = false;
    auto diskPath = [&](int number) {
        if (!disksListed) {
            disks = devices.physicalDisks();
            disksListed = true;
        }
        for (const platform::PhysicalDiskInfo& d : disks)
            if (d.number == number)
                return d.devicePath;
        return QString();
    };

    // In the image read mode every sector comes from the image file: a disk
    // that a program-made image's trailer names is not read, nor is any
    // device a node names.
    if (app.drives.ImageSourceActive && !app.raid.RaidSourceActive) {
        add(app.drives.ImageFilePath);
        return paths;
    }
    if (node) {
        add(node->imagePath);
        if (node->disk && node->disk->driveNumber >= 0x80 && node->disk->driveNumber != 0xFF)
            add(diskPath(node->disk->driveNumber - 0x80));
        if (node->volume) {
            if (node->volume->letterIndex < platform::kVolumeSlots)
                add(devices.volumeSlotPath(node->volume->letterIndex));
            if (node->volume->diskId >= 0x80 && node->volume->diskId != 0xFF)
                add(diskPath(node->volume->diskId - 0x80));
        }
    }
    const bool raid = app.raid.RaidSourceActive ||
                      (node && (node->kind == kRaidDisk || node->kind == kRaidVolume ||
                                (node->disk && node->disk->driveNumber == 0xFF)));
    if (raid)
        for (const RaidMember& m : app.raid.members)
            if (m.disk >= 0)
                add(diskPath(m.disk));
    if ((app.drives.OpticalSource || (node && node->kind == kOpticalDrive)) && app.drives.OpticalDeviceHandle)
        add(app.drives.OpticalDeviceHandle->path());
    // The chosen optical drive's own device (/dev/srN).
    if (app.drives.OpticalSource && app.drives.OpticalDriveInfo && app.drives.OpticalDriveInfo->CurrentNode)
        add(app.drives.OpticalDriveInfo->CurrentNode->DevicePath);
    return paths;
}

BackingSet ProtectedSources(const QStringList& backingPaths, const SystemRoots& roots)
{
    BackingSet out;
    Gatherer g(roots, out);
    for (const QString& path : backingPaths)
        g.file(path, true);
    return out;
}

bool DestinationBackers(const QString& destination, BackingSet* out, const SystemRoots& roots)
{
    const QString existing = NearestExisting(destination);
    struct stat st {};
    if (existing.isEmpty() || ::stat(QFile::encodeName(existing).constData(), &st) != 0)
        return false;
    Gatherer g(roots, *out);
    g.device(st.st_dev, true);
    const std::optional<MountEntry> mount = MountOf(existing, ReadMountTable(roots.proc));
    if (!mount)
        return true;
    g.device(mount->device, true);
    // What it was mounted from: a block device, or the image file of a FUSE
    // or loop-file mount.
    if (mount->source.startsWith(QLatin1Char('/')))
        g.file(mount->source, true);
    if (mount->fsType == QLatin1String("btrfs")) {
        struct stat src {};
        if (::stat(QFile::encodeName(mount->source).constData(), &src) == 0 && S_ISBLK(src.st_mode))
            g.btrfsMembers(src.st_rdev);
    }
    return true;
}

bool DestinationOnSources(const QString& destination, const BackingSet& sources, const SystemRoots& roots)
{
    BackingSet backers;
    if (!DestinationBackers(destination, &backers, roots))
        return true;
    // Only the destination's chain reaching what is read refuses it: the
    // file system that holds a source image file, or the disk around a
    // source partition, is no source.
    return liesOn(backers.all, sources.own);
}

bool DestinationOnSource(const QString& destination, const DriveListNode* source, const GlobalApp& app)
{
    const QStringList paths = SourceBackingPaths(source, app);
    if (paths.isEmpty())
        return false;
    return DestinationOnSources(destination, ProtectedSources(paths));
}

bool DestinationOnDevices(const QString& destination, const std::vector<dev_t>& sourceDevices,
                          const SystemRoots& roots)
{
    BackingSet sources;
    Gatherer g(roots, sources);
    for (dev_t dev : sourceDevices)
        g.device(dev, true);
    return DestinationOnSources(destination, sources, roots);
}

QString SameVolumeMessage(const QStringList& sources)
{
    QString text = QCoreApplication::translate(
        "ScanResults", "Source and destination volume are same. Please select another location as destination.");
    if (!sources.isEmpty())
        text += QLatin1Char('\n') + SourcesLine(sources);
    return text;
}

QString SourcesLine(const QStringList& sources)
{
    if (sources.isEmpty())
        return {};
    QStringList shown;
    for (const QString& s : sources)
        shown << QDir::toNativeSeparators(s);
    return QCoreApplication::translate("ScanResults", "Source: %1").arg(shown.join(QStringLiteral(", ")));
}

QString MissingFolderMessage(const QString& folder)
{
    return QCoreApplication::translate("ScanResults", "The folder \"%1\" does not exist.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace saving
