/*
 * Turns disk numbers, volume slots and paths into open BlockSource objects, for real Linux devices
 * or for image files standing in for them. Both providers resolve their number or slot to a path
 * and end in CachingProviderBase::openPath(), which keeps one shared source per path until
 * invalidate(). On Linux the numbers come from a sysfs listing kept in m_numbering; a later
 * listing replaces it unless pinDiskNumbers() has fixed it. With pinned numbers a disk is opened
 * only after a new listing shows that the same device is still there. Methods that call each other
 * release m_mutex first, because the callee locks it itself.
 */
#include "platform/block_device_providers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

// "/a/disk.img (deleted)" gives the path "/a/disk.img" with deleted set; a name without the suffix
// is returned unchanged.
LoopImageFile loopImageFile(const QString& backingFile)
{
    static const QLatin1String kDeleted(" (deleted)");
    if (backingFile.endsWith(kDeleted))
        return {backingFile.chopped(kDeleted.size()), true};
    return {backingFile, false};
}

// ---- provider selection ----------------------------------------------------

static std::mutex g_providerMutex;
static std::unique_ptr<BlockDeviceProvider> g_provider;

// The lock covers creation and lookup only. The returned reference is used without it and stays
// valid only while that provider object lives.
BlockDeviceProvider& blockDevices()
{
    std::lock_guard lock(g_providerMutex);
    if (!g_provider)
        g_provider = std::make_unique<LinuxBlockDeviceProvider>();
    return *g_provider;
}

// The swap hands the former provider to the caller, who then owns it; the result is null if none
// had been created yet. Passing null makes the next blockDevices() call create the Linux provider.
std::unique_ptr<BlockDeviceProvider> installBlockDeviceProvider(std::unique_ptr<BlockDeviceProvider> provider)
{
    std::lock_guard lock(g_providerMutex);
    std::swap(g_provider, provider);
    return provider;
}

std::optional<PathVolume> BlockDeviceProvider::volumeOfPath(const QString&)
{
    return std::nullopt;
}

// ---- shared descriptor cache -----------------------------------------------

BlockSourcePtr CachingProviderBase::openPath(const QString& path, ReadError* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = ReadError::NotOpen;
        return nullptr;
    }
    // Held across the open as well, so two threads asking for the same path end up with one shared
    // source.
    std::lock_guard lock(m_mutex);
    if (auto it = m_open.constFind(path); it != m_open.constEnd()) {
        if (error)
            *error = ReadError::None;
        return it.value();
    }
    BlockSourcePtr source = openReadOnlyFile(path, error);
    // Failures are not cached, so a device that could not be opened is tried again on the next
    // call.
    if (source)
        m_open.insert(path, source);
    return source;
}

// A slot that is unbound or out of range yields an empty path, which openPath() reports as
// NotOpen.
BlockSourcePtr CachingProviderBase::openVolumeSlot(int slot, ReadError* error)
{
    return openPath(volumeSlotPath(slot), error);
}

// Only the binding changes: a source already cached for the former path stays open until
// invalidate().
void CachingProviderBase::bindVolumeSlot(int slot, const QString& path)
{
    if (slot < 0 || slot >= kVolumeSlots)
        return;
    std::lock_guard lock(m_mutex);
    m_slots[static_cast<std::size_t>(slot)] = path;
}

QString CachingProviderBase::volumeSlotPath(int slot) const
{
    if (slot < 0 || slot >= kVolumeSlots)
        return {};
    std::lock_guard lock(m_mutex);
    return m_slots[static_cast<std::size_t>(slot)];
}

// Drops the cache's references only. A caller still holding a source can go on reading from it,
// while slot bindings and disk numbering are kept.
void CachingProviderBase::invalidate()
{
    std::lock_guard lock(m_mutex);
    m_open.clear();
}

// ---- Linux -----------------------------------------------------------------

LinuxBlockDeviceProvider::LinuxBlockDeviceProvider(QString sysfsRoot, QString devRoot)
    : m_sysfs(std::move(sysfsRoot)), m_dev(std::move(devRoot))
{
}

// Returns an empty array for a missing or unreadable file, so callers treat absent attributes as
// empty. Trimming removes the newline sysfs puts after a value, without which the comparison with
// "1" would fail.
static QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096).trimmed();
}

static bool isPhysicalDiskName(const QString& name)
{
    // Loop devices are decided by their backing file (below); the others
    // here are memory, optical, floppy, network and assembled devices.
    static const char* const skipped[] = {"ram", "zram", "sr", "fd", "dm-", "md", "nbd"};
    for (const char* prefix : skipped)
        if (name.startsWith(QLatin1String(prefix)))
            return false;
    return true;
}

std::vector<PhysicalDiskInfo> LinuxBlockDeviceProvider::physicalDisks()
{
    struct Found {
        bool loop;
        unsigned major;
        unsigned minor;
        PhysicalDiskInfo info;
    };
    std::vector<Found> found;
    const QDir blockDir(m_sysfs + QStringLiteral("/block"));
    const QStringList names = blockDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (!isPhysicalDiskName(name))
            continue;
        const QString base = blockDir.filePath(name);
        Found f{};
        f.loop = name.startsWith(QLatin1String("loop"));
        if (f.loop) {
            // A disk image attached with losetup, udisksctl loop-setup or
            // GNOME Disks; a loop device with nothing behind it is no disk.
            f.info.backingFile = QString::fromUtf8(readSmallFile(base + QStringLiteral("/loop/backing_file")));
            if (f.info.backingFile.isEmpty())
                continue;
        }
        const QByteArray dev = readSmallFile(base + QStringLiteral("/dev"));
        const int colon = dev.indexOf(':');
        // "8:16" gives major 8 and minor 16. Without a valid pair the numbers stay zero, and so
        // does deviceNumber.
        if (colon > 0) {
            f.major = dev.left(colon).toUInt();
            f.minor = dev.mid(colon + 1).toUInt();
            f.info.deviceNumber = makedev(f.major, f.minor);
        }
        f.info.name = name;
        f.info.devicePath = m_dev + QLatin1Char('/') + name;
        f.info.media = readSmallFile(base + QStringLiteral("/removable")) == "1" ? MediaType::Removable
                                                                               : MediaType::Fixed;
        // sysfs counts in 512-byte units whatever the device's own sector size: 2048 becomes
        // 1048576 bytes. An unreadable size gives 0.
        f.info.sizeBytes = readSmallFile(base + QStringLiteral("/size")).toULongLong() * 512u;
        // access() asks with the real user id, which is the one that opens.
        f.info.accessDenied = ::access(QFile::encodeName(f.info.devicePath).constData(), R_OK) != 0 &&
                              (errno == EACCES || errno == EPERM);
        found.push_back(std::move(f));
    }
    // The machine's own disks first, then the attached images, so that an
    // image attached later does not renumber the disks.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Within each group the order is by device number, not by name: sdb (8:16) comes before
        // sdaa (65:160), although sdaa sorts first alphabetically.
        if (a.loop != b.loop)
            return !a.loop;
        return a.major != b.major ? a.major < b.major : a.minor < b.minor;
    });
    std::vector<PhysicalDiskInfo> disks;
    for (auto& f : found) {
        // Numbers run from 0 without gaps; devices past the 128th are left out of the list.
        if (static_cast<int>(disks.size()) >= kMaxPhysicalDisks)
            break;
        f.info.number = static_cast<int>(disks.size());
        disks.push_back(std::move(f.info));
    }
    std::lock_guard lock(m_mutex);
    // A pinned numbering survives a new listing. The caller still receives the fresh list, whose
    // numbers may then differ from the pinned ones.
    if (!m_numbering || !m_numbering->pinned)
        m_numbering = Numbering{disks, false};
    return disks;
}

// Maps disk number to device path from the stored numbering, making a listing first if there is
// none yet.
QHash<int, QString> LinuxBlockDeviceProvider::lastListing()
{
    // Must be called with m_mutex held and m_numbering set; both uses below see to that.
    const auto paths = [this] {
        QHash<int, QString> listed;
        for (const PhysicalDiskInfo& disk : m_numbering->disks)
            listed.insert(disk.number, disk.devicePath);
        return listed;
    };
    {
        // The inner scope ends the lock before physicalDisks() runs, since that method takes
        // m_mutex to store its result.
        std::lock_guard lock(m_mutex);
        if (m_numbering)
            return paths();
    }
    (void)physicalDisks();
    std::lock_guard lock(m_mutex);
    return m_numbering ? paths() : QHash<int, QString>{};
}

int LinuxBlockDeviceProvider::listedNumberOf(const QString& devicePath)
{
    const QHash<int, QString> listed = lastListing();
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        if (it.value() == devicePath)
            return it.key();
    return -1;
}

// With pinned numbers, the disk is looked up in a fresh listing by identity and the verified
// source is remembered, so later calls skip the sysfs scan. Without a pin, the number is resolved
// through the last listing.
BlockSourcePtr LinuxBlockDeviceProvider::openPhysicalDisk(int number, ReadError* error)
{
    if (number < 0 || number >= kMaxPhysicalDisks) {
        if (error)
            *error = ReadError::NotOpen;
        return nullptr;
    }
    // Copied out under the lock, because the listing and the open below run without it and the
    // numbering may be replaced meanwhile.
    std::optional<PhysicalDiskInfo> pinned;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        generation = m_pinGeneration;
        if (m_numbering && m_numbering->pinned)
            for (const PhysicalDiskInfo& disk : m_numbering->disks)
                if (disk.number == number)
                    pinned = disk;
    }
    if (pinned) {
        {
            std::lock_guard lock(m_mutex);
            const BlockSourcePtr checked = m_checkedOpen.value(number).lock();
            // The remembered source counts only while the cache holds that same object for the
            // path. After invalidate() the comparison fails and the device is identified again.
            if (checked && m_open.value(pinned->devicePath) == checked) {
                if (error)
                    *error = ReadError::None;
                return checked;
            }
        }
        // Name and device number are not enough for loop devices: loop0 keeps both when another
        // image is attached to it, so the backing file must match too. The suffix is stripped on
        // both sides, so an image deleted while attached still matches itself.
        for (const PhysicalDiskInfo& disk : physicalDisks())
            if (disk.name == pinned->name && disk.deviceNumber == pinned->deviceNumber &&
                loopImageFile(disk.backingFile).path == loopImageFile(pinned->backingFile).path) {
                BlockSourcePtr source = openPath(disk.devicePath, error);
                std::lock_guard lock(m_mutex);
                // If pinDiskNumbers() ran in the meantime, this number may now mean another disk.
                // The source is still returned to this caller but not remembered under the new
                // pin.
                if (source && generation == m_pinGeneration)
                    m_checkedOpen.insert(number, source);
                return source;
            }
        if (error)
            *error = ReadError::NotOpen;
        return nullptr;
    }
    // The device the last listing gave the number, not whatever device holds
    // it now: a scan reads the disk the user chose.
    const QString path = lastListing().value(number);
    if (path.isEmpty()) {
        if (error)
            *error = ReadError::NotOpen;
        return nullptr;
    }
    return openPath(path, error);
}

void LinuxBlockDeviceProvider::pinDiskNumbers(const std::vector<PhysicalDiskInfo>& disks)
{
    std::lock_guard lock(m_mutex);
    // No disks pin nothing: the listing they came from numbers the reads.
    m_numbering = Numbering{disks, !disks.empty()};
    // Sources verified against the former pin say nothing about the new one. Raising the
    // generation also keeps an openPhysicalDisk() call already under way from adding its result
    // afterwards.
    m_checkedOpen.clear();
    ++m_pinGeneration;
}

// ---- image-backed ----------------------------------------------------------

void ImageBlockDeviceProvider::setPhysicalDisk(int number, const QString& imagePath, MediaType media)
{
    if (number < 0 || number >= kMaxPhysicalDisks)
        return;
    std::lock_guard lock(m_mutex);
    m_disks[static_cast<std::size_t>(number)] = {imagePath, media};
}

// An empty path marks the number as free: the listing skips it and opening it reports NotOpen.
void ImageBlockDeviceProvider::removePhysicalDisk(int number)
{
    setPhysicalDisk(number, QString(), MediaType::None);
}

BlockSourcePtr ImageBlockDeviceProvider::openPhysicalDisk(int number, ReadError* error)
{
    // Stays empty for a number out of range, which leaves the error report to openPath().
    QString path;
    if (number >= 0 && number < kMaxPhysicalDisks) {
        std::lock_guard lock(m_mutex);
        path = m_disks[static_cast<std::size_t>(number)].path;
    }
    return openPath(path, error);
}

std::vector<PhysicalDiskInfo> ImageBlockDeviceProvider::physicalDisks()
{
    std::vector<PhysicalDiskInfo> disks;
    std::lock_guard lock(m_mutex);
    // The index is the disk number, so the list may have gaps: images set at 0 and 5 are listed as
    // 0 and 5, unlike the consecutive Linux numbers.
    for (int n = 0; n < kMaxPhysicalDisks; ++n) {
        const Disk& d = m_disks[static_cast<std::size_t>(n)];
        if (d.path.isEmpty())
            continue;
        PhysicalDiskInfo info;
        info.number = n;
        info.devicePath = d.path;
        info.name = QFileInfo(d.path).fileName();
        info.media = d.media;
        // Read from the file at each listing, so a changed image size shows up; a missing file is
        // still listed, with size 0.
        info.sizeBytes = static_cast<std::uint64_t>(QFileInfo(d.path).size());
        disks.push_back(std::move(info));
    }
    return disks;
}

} // namespace platform
