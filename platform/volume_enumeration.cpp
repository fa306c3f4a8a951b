#include "platform/volume_enumeration.h"

#include "platform/block_device_providers.h"
#include "platform/device_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <blkid/blkid.h>
#include <memory>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096).trimmed();
}

QString lookup(blkid_probe pr, const char* name)
{
    const char* value = nullptr;
    std::size_t len = 0;
    if (blkid_probe_lookup_value(pr, name, &value, &len) != 0 || !value)
        return {};
    return QString::fromUtf8(value);
}

// Mount paths in mountinfo escape blanks, tabs, newlines and backslashes as
// three-digit octal.
QString unescapeMountPath(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

void statMountPoint(VolumeInfo& v)
{
    if (v.mountPoint.isEmpty())
        return;
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(v.mountPoint).constData(), &st) != 0)
        return;
    v.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    v.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
}

// udev's own probe of the device, readable by any user; used when the device
// node cannot be opened (no rights).
bool udevProbe(const QString& udevData, const QByteArray& devNumber, VolumeInfo& v)
{
    QFile f(udevData + QStringLiteral("/b") + QString::fromLatin1(devNumber));
    if (devNumber.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.read(1 << 16).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("E:ID_FS_TYPE="))
            v.fsType = QString::fromUtf8(line.mid(13));
        else if (line.startsWith("E:ID_FS_VERSION="))
            v.fsVersion = QString::fromUtf8(line.mid(16));
        else if (line.startsWith("E:ID_FS_LABEL="))
            v.label = QString::fromUtf8(line.mid(14));
    }
    return true;
}

void applyProbe(VolumeInfo& v, const FileSystemProbe& p)
{
    v.probed = p.probed;
    v.fsType = p.type;
    v.fsVersion = p.version;
    v.label = p.label;
}

std::mutex g_observerMutex;
std::function<void(const QString&)> g_probeObserver;

void observeProbe(const QString& path)
{
    std::function<void(const QString&)> observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_probeObserver;
    }
    if (observer)
        observer(path);
}

// Reads the first and the last MiB of the probed range, each in one request,
// into the page cache: libblkid's probers then find there what they read
// (boot sectors, superblocks, a FAT root folder's label, the signatures at
// the end of a RAID member) instead of sending hundreds of small requests to
// a device that may take seconds over each. What fails here the probe reads
// again and judges itself.
void warmProbedRange(int fd, std::uint64_t offset, std::uint64_t size)
{
    if (size == 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return;
        if (S_ISREG(st.st_mode)) {
            size = static_cast<std::uint64_t>(st.st_size);
        } else {
            const off_t end = ::lseek(fd, 0, SEEK_END);
            size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
        size = size > offset ? size - offset : 0;
    }
    // No read-ahead on this descriptor: the two reads below are all that
    // goes to the device at once, not megabytes of the kernel's guess.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    constexpr std::uint64_t kWarm = std::uint64_t{1} << 20;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(size, kWarm)));
    if (buffer.empty())
        return;
    (void)!::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (size > kWarm)
        (void)!::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset + size - buffer.size()));
}

// A descriptor that keeps a probed device open: the kernel drops the pages
// read from a block device once nobody holds it open.
struct HeldOpen {
    explicit HeldOpen(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~HeldOpen()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// Probed paths whose probe did not answer, held open until a probe of them
// answers: what the late probe read stays cached for the probe after it.
std::mutex g_heldMutex;
QHash<QString, std::shared_ptr<HeldOpen>> g_heldUntilAnswered;

// A probe as a device call of `device` (the disk it lies on); nothing when
// the device did not answer within the caller's bound.
std::optional<FileSystemProbe> probeAsCallOf(const QString& device, const QString& path, std::uint64_t offset = 0,
                                             std::uint64_t size = 0)
{
    auto result = std::make_shared<FileSystemProbe>();
    auto held = std::make_shared<HeldOpen>(path);
    const bool answered = callDeviceInScope(device, [result, path, offset, size, held] {
        *result = probeFileSystem(path, offset, size);
    });
    std::lock_guard lock(g_heldMutex);
    if (!answered) {
        if (!deviceStuck(device) || !g_heldUntilAnswered.contains(path))
            g_heldUntilAnswered.insert(path, held);
        return std::nullopt;
    }
    g_heldUntilAnswered.remove(path);
    return *result;
}

VolumeInfo wholeDiskVolume(const PhysicalDiskInfo& disk)
{
    VolumeInfo v;
    v.name = disk.name;
    v.devicePath = disk.devicePath;
    v.diskNumber = disk.number;
    v.wholeDisk = true;
    v.sectorCount = disk.sizeBytes / 512;
    v.removable = disk.media == MediaType::Removable;
    v.backingFile = disk.backingFile;
    return v;
}

struct SysBlockEntry {
    QString name;
    QString dir;          // canonical sysfs folder
    QString parent;       // name of the disk of a partition
    QByteArray devNumber; // "8:1"
    bool partition = false;
    int partNumber = 0;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    bool removable = false;
};

} // namespace

void setProbeObserver(std::function<void(const QString& path)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_probeObserver = std::move(observer);
}

FileSystemProbe probeFileSystem(const QString& path, std::uint64_t offsetBytes, std::uint64_t sizeBytes)
{
    FileSystemProbe result;
    observeProbe(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return result;
    warmProbedRange(fd, offsetBytes, sizeBytes);
    blkid_probe pr = blkid_new_probe();
    if (pr && blkid_probe_set_device(pr, fd, static_cast<blkid_loff_t>(offsetBytes),
                                     static_cast<blkid_loff_t>(sizeBytes)) == 0) {
        blkid_probe_enable_superblocks(pr, 1);
        blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
        blkid_probe_enable_partitions(pr, 0);
        const int rc = blkid_do_safeprobe(pr);
        // 0 found, 1 nothing found, -2 several file systems claim the volume
        // (left without a type); -1 the device could not be read.
        if (rc >= 0 || rc == -2)
            result.probed = true;
        if (rc == 0) {
            result.type = lookup(pr, "TYPE");
            result.version = lookup(pr, "VERSION");
            result.label = lookup(pr, "LABEL");
        }
    }
    if (pr)
        blkid_free_probe(pr);
    ::close(fd);
    return result;
}

QHash<QString, QString> readMountPoints(const QString& mountInfoPath)
{
    QHash<QString, QString> mounts;
    for (const MountEntry& e : readMountTable(mountInfoPath))
        if (!mounts.contains(e.devNumber))
            mounts.insert(e.devNumber, e.mountPoint);
    return mounts;
}

std::vector<MountEntry> readMountTable(const QString& mountInfoPath)
{
    std::vector<MountEntry> table;
    QFile f(mountInfoPath);
    if (!f.open(QIODevice::ReadOnly))
        return table;
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the
    // optional fields end at "-", followed by the type and the source.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        MountEntry e;
        e.devNumber = QString::fromLatin1(fields[2]);
        e.mountPoint = unescapeMountPath(fields[4]);
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash > 0 && dash + 2 < fields.size()) {
            e.fsType = QString::fromUtf8(fields[dash + 1]);
            e.source = unescapeMountPath(fields[dash + 2]);
        }
        table.push_back(std::move(e));
    }
    return table;
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& table, const QString& canonicalPath,
                                       const QString& devNumber)
{
    const auto holds = [&](const MountEntry& e) {
        const QString root = QDir::cleanPath(e.mountPoint);
        return canonicalPath == root || root == QLatin1String("/") || canonicalPath.startsWith(root + QLatin1Char('/'));
    };
    for (bool sameDevice : {true, false}) {
        const MountEntry* best = nullptr;
        for (const MountEntry& e : table) {
            if ((sameDevice && e.devNumber != devNumber) || !holds(e))
                continue;
            // The later of two mounts on one folder hides the earlier.
            if (!best || QDir::cleanPath(e.mountPoint).size() >= QDir::cleanPath(best->mountPoint).size())
                best = &e;
        }
        if (best)
            return *best;
    }
    return std::nullopt;
}

std::vector<VolumeInfo> enumerateLinuxVolumes(const LinuxEnumerationRoots& roots,
                                              const std::vector<PhysicalDiskInfo>& disks)
{
    std::vector<SysBlockEntry> entries;
    const QDir classDir(roots.sysfs + QStringLiteral("/class/block"));
    const QStringList names = classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        SysBlockEntry e;
        e.name = name;
        // The class entries link to the device folders, where a partition's
        // folder sits inside its disk's folder.
        e.dir = QFileInfo(classDir.filePath(name)).canonicalFilePath();
        if (e.dir.isEmpty())
            e.dir = classDir.filePath(name);
        e.devNumber = readSmall(e.dir + QStringLiteral("/dev"));
        e.size = readSmall(e.dir + QStringLiteral("/size")).toULongLong();
        e.removable = readSmall(e.dir + QStringLiteral("/removable")) == "1";
        const QByteArray partition = readSmall(e.dir + QStringLiteral("/partition"));
        if (!partition.isEmpty()) {
            e.partition = true;
            e.partNumber = partition.toInt();
            e.start = readSmall(e.dir + QStringLiteral("/start")).toULongLong();
            e.parent = QFileInfo(QFileInfo(e.dir).path()).fileName();
        }
        entries.push_back(std::move(e));
    }

    const QHash<QString, QString> mounts = readMountPoints(roots.mountInfo);
    // `device`: the disk the volume lies on, whose calls answer or not as one.
    auto finish = [&](VolumeInfo& v, const QByteArray& devNumber, const QString& device) {
        if (const std::optional<FileSystemProbe> p = probeAsCallOf(device, v.devicePath))
            applyProbe(v, *p);
        else
            v.notAnswering = true;
        if (!v.probed)
            v.probed = udevProbe(roots.udevData, devNumber, v);
        v.mountPoint = mounts.value(QString::fromLatin1(devNumber));
        statMountPoint(v);
    };

    std::vector<VolumeInfo> volumes;
    for (const PhysicalDiskInfo& disk : disks) {
        std::vector<const SysBlockEntry*> parts;
        const SysBlockEntry* self = nullptr;
        for (const SysBlockEntry& e : entries) {
            if (e.partition && e.parent == disk.name)
                parts.push_back(&e);
            else if (!e.partition && e.name == disk.name)
                self = &e;
        }
        std::sort(parts.begin(), parts.end(),
                  [](const SysBlockEntry* a, const SysBlockEntry* b) { return a->partNumber < b->partNumber; });
        const bool removable = disk.media == MediaType::Removable;
        if (parts.empty()) {
            // A disk without partitions is a volume when it holds a file system.
            VolumeInfo v = wholeDiskVolume(disk);
            finish(v, self ? self->devNumber : QByteArray(), disk.devicePath);
            // One that does not answer is listed too: it may well be one.
            if (!v.fsType.isEmpty() || v.notAnswering)
                volumes.push_back(std::move(v));
            continue;
        }
        for (const SysBlockEntry* e : parts) {
            // The kernel shows an extended partition as a 1 KiB device that
            // holds only the link to its first logical partition.
            if (e->size <= 2)
                continue;
            VolumeInfo v;
            v.name = e->name;
            v.devicePath = roots.dev + QLatin1Char('/') + e->name;
            v.diskNumber = disk.number;
            v.startSector = e->start;
            v.sectorCount = e->size;
            v.removable = removable;
            v.backingFile = disk.backingFile;
            finish(v, e->devNumber, disk.devicePath);
            volumes.push_back(std::move(v));
        }
    }
    // Volumes assembled from other devices (LVM, dm-crypt, software RAID)
    // lie on no single disk and are read through their own device node.
    for (const SysBlockEntry& e : entries) {
        if (e.partition || !(e.name.startsWith(QLatin1String("dm-")) || e.name.startsWith(QLatin1String("md"))))
            continue;
        if (e.size == 0)
            continue;
        VolumeInfo v;
        v.name = e.name;
        v.devicePath = roots.dev + QLatin1Char('/') + e.name;
        v.sectorCount = e.size;
        v.removable = e.removable;
        v.slaveCount = static_cast<int>(
            QDir(e.dir + QStringLiteral("/slaves")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
        finish(v, e.devNumber, v.devicePath);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

namespace {

// The partitions libblkid finds in an image, read as a device call of it;
// nothing when it did not answer.
std::optional<std::vector<VolumeInfo>> imagePartitions(const PhysicalDiskInfo& disk)
{
    auto parts = std::make_shared<std::vector<VolumeInfo>>();
    const bool answered = callDeviceInScope(disk.devicePath, [parts, disk] {
        observeProbe(disk.devicePath);
        const int fd = ::open(QFile::encodeName(disk.devicePath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        blkid_probe pr = blkid_new_probe();
        if (pr && blkid_probe_set_device(pr, fd, 0, 0) == 0) {
            blkid_probe_enable_superblocks(pr, 0);
            blkid_probe_enable_partitions(pr, 1);
            if (blkid_partlist list = blkid_probe_get_partitions(pr)) {
                const int n = blkid_partlist_numof_partitions(list);
                for (int i = 0; i < n; ++i) {
                    blkid_partition par = blkid_partlist_get_partition(list, i);
                    if (!par || blkid_partition_is_extended(par))
                        continue;
                    VolumeInfo v;
                    v.name = disk.name + QStringLiteral("p") + QString::number(blkid_partition_get_partno(par));
                    v.diskNumber = disk.number;
                    v.startSector = static_cast<std::uint64_t>(blkid_partition_get_start(par));
                    v.sectorCount = static_cast<std::uint64_t>(blkid_partition_get_size(par));
                    v.removable = disk.media == MediaType::Removable;
                    parts->push_back(std::move(v));
                }
            }
        }
        if (pr)
            blkid_free_probe(pr);
        ::close(fd);
    });
    if (!answered)
        return std::nullopt;
    return *parts;
}

} // namespace

std::vector<VolumeInfo> enumerateImageVolumes(const std::vector<PhysicalDiskInfo>& disks, bool partitionNodes)
{
    std::vector<VolumeInfo> volumes;
    for (const PhysicalDiskInfo& disk : disks) {
        std::optional<std::vector<VolumeInfo>> parts =
            partitionNodes ? imagePartitions(disk) : std::optional<std::vector<VolumeInfo>>(std::vector<VolumeInfo>{});
        if (!parts || parts->empty()) {
            VolumeInfo v = wholeDiskVolume(disk);
            std::optional<FileSystemProbe> p;
            if (parts)
                p = probeAsCallOf(disk.devicePath, disk.devicePath);
            if (p)
                applyProbe(v, *p);
            else
                v.notAnswering = true;
            if (!v.fsType.isEmpty() || v.notAnswering)
                volumes.push_back(std::move(v));
            continue;
        }
        for (VolumeInfo& v : *parts) {
            if (const std::optional<FileSystemProbe> p =
                    probeAsCallOf(disk.devicePath, disk.devicePath, v.startSector * 512, v.sectorCount * 512))
                applyProbe(v, *p);
            else
                v.notAnswering = true;
            volumes.push_back(std::move(v));
        }
    }
    return volumes;
}

std::vector<VolumeInfo> LinuxBlockDeviceProvider::volumes()
{
    LinuxEnumerationRoots roots;
    roots.sysfs = m_sysfs;
    roots.dev = m_dev;
    roots.mountInfo = m_mountInfo;
    roots.udevData = m_udevData;
    return enumerateLinuxVolumes(roots, physicalDisks());
}

std::vector<VolumeInfo> ImageBlockDeviceProvider::volumes()
{
    bool partitionNodes = true;
    {
        std::lock_guard lock(m_mutex);
        partitionNodes = m_partitionNodes;
    }
    return enumerateImageVolumes(physicalDisks(), partitionNodes);
}

void ImageBlockDeviceProvider::setPartitionNodes(bool listed)
{
    std::lock_guard lock(m_mutex);
    m_partitionNodes = listed;
}

void ImageBlockDeviceProvider::setMountedFolder(const QString& folder, int disk, std::uint64_t startSector,
                                                const QString& fsType)
{
    PathVolume v;
    v.mountPoint = QDir::cleanPath(folder);
    v.fsType = fsType;
    v.diskNumber = disk;
    v.startSector = startSector;
    std::lock_guard lock(m_mutex);
    if (disk >= 0 && disk < kMaxPhysicalDisks) {
        v.devicePath = m_disks[static_cast<std::size_t>(disk)].path;
        v.wholeDisk = startSector == 0;
    }
    m_mounts.push_back(std::move(v));
}

std::optional<PathVolume> ImageBlockDeviceProvider::volumeOfPath(const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const PathVolume* best = nullptr;
    for (const PathVolume& m : m_mounts) {
        const QString root = QFileInfo(m.mountPoint).canonicalFilePath();
        if (root.isEmpty() || !(wanted == root || wanted.startsWith(root + QLatin1Char('/'))))
            continue;
        if (!best || m.mountPoint.size() >= best->mountPoint.size())
            best = &m;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<PathVolume> LinuxBlockDeviceProvider::volumeOfPath(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString devNumber = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    const std::optional<MountEntry> mount = mountHolding(readMountTable(m_mountInfo), canonical, devNumber);
    if (!mount)
        return std::nullopt;
    PathVolume v;
    v.mountPoint = mount->mountPoint;
    v.fsType = mount->fsType;
    // The device behind the mount, and where it lies: a partition's folder
    // sits in its disk's folder.
    const QString dir = QFileInfo(m_sysfs + QStringLiteral("/dev/block/") + mount->devNumber).canonicalFilePath();
    if (dir.isEmpty())
        return v;
    const QString name = QFileInfo(dir).fileName();
    v.devicePath = m_dev + QLatin1Char('/') + name;
    QString diskName = name;
    if (!readSmall(dir + QStringLiteral("/partition")).isEmpty()) {
        v.startSector = readSmall(dir + QStringLiteral("/start")).toULongLong();
        diskName = QFileInfo(QFileInfo(dir).path()).fileName();
    } else {
        v.wholeDisk = true;
    }
    // The number the drive list knows the disk by: the last listing's.
    v.diskNumber = listedNumberOf(m_dev + QLatin1Char('/') + diskName);
    if (v.diskNumber < 0)
        v.wholeDisk = false;
    return v;
}

} // namespace platform
