/*
 * Lists the optical drives and attached disc images, opens each through a replaceable source and
 * works out from single sectors which file systems a session holds. AddOpticalDrive turns a list
 * entry into a node, points DriveCursor at it and queries the device. Sector reads are brought
 * into one 2,352-byte layout by readSectorImage and interpreted by recognise, which writes into
 * DriveCursor and CurrentSession, so both must be set first or nothing is recorded. DataOffset is
 * shared state too: recognise sets it from the track mode, and CheckApplePartitionMap relies on it
 * for the sectors it loads itself.
 */
#include "core/optical_drives.h"

#include "core/global_app.h"
#include "platform/mmc_commands.h"
#include "platform/mmc_device.h"
#include "platform/emulated_mmc_device.h"
#include "platform/block_device.h"
#include "platform/device_calls.h"
#include "platform/optical_enumeration.h"
#include "platform/volume_enumeration.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace mmc = platform::mmc;

namespace {

// "major:minor" of a device node, as the mount table names devices.
QByteArray deviceNumberOf(const QString& devicePath)
{
    // A regular file carries no device number, so an image file, like a failed stat, gives an
    // empty result. A block device 7, 0 gives "7:0".
    struct stat st {};
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    return QByteArray::number(major(st.st_rdev)) + ':' + QByteArray::number(minor(st.st_rdev));
}

// Descriptors that name further sectors (anchors, the session table, the
// main volume descriptor sequence) are followed at most this deep, so that a
// disc whose descriptors name themselves or each other cannot loop.
constexpr int kMaxRecognitionDepth = 2;
// Entries of an Apple partition map looked at.
constexpr std::uint32_t kMaxPartitionMapEntries = 64;

std::uint32_t le32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. Bytes 01 02 00 00 give 513.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Bytes as UTF-16 units one by one, zero bytes skipped, trailing blanks
// removed; an identifier of blanks only leaves one blank.
QString identifierText(const std::uint8_t* p, std::size_t n)
{
    QString s;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i])
            s.append(QChar(p[i]));
    // Tested before the trimming, which would make a field of blanks look the same as a field of
    // zero bytes. 32 blanks give one blank, 32 zeros give an empty string.
    const bool blanksOnly = !s.isEmpty() && s.trimmed().isEmpty();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    if (blanksOnly)
        s = QStringLiteral(" ");
    return s;
}

// Keeps every byte, padding blanks and zeros included, so the result has exactly n characters and
// callers trim it where they need to.
QString latin1Field(const std::uint8_t* p, std::size_t n)
{
    QString s;
    for (std::size_t i = 0; i < n; ++i)
        s.append(QChar(p[i]));
    return s;
}

// A UDF d-string: compression 8 (bytes) or 16 (big-endian UTF-16).
QString udfDString(const std::uint8_t* p, std::size_t fieldLength)
{
    // The last byte of the field holds the used length, which counts the compression byte at 0. It
    // is clamped so that a damaged length cannot lead past the text area.
    const std::size_t used = std::min<std::size_t>(p[fieldLength - 1], fieldLength - 1);
    QString s;
    if (p[0] == 8) {
        for (std::size_t i = 1; i < used && i < 31; ++i)
            if (p[i])
                s.append(QChar(p[i]));
    } else if (p[0] == 16) {
        // Units start at the odd offsets, after the compression byte. A used length of 5 gives two
        // units, at bytes 1 and 3; in a 32-byte field the last possible unit starts at byte 29.
        for (std::size_t i = 1; i + 1 < used + 1 && i + 1 < fieldLength - 1; i += 2) {
            const char16_t u = char16_t(p[i] << 8 | p[i + 1]);
            if (u)
                s.append(QChar(u));
        }
    }
    return s;
}

bool execIn(platform::MmcDevice& device, std::span<const std::uint8_t> cdb, std::uint8_t* buf, std::size_t len,
            std::uint32_t timeoutMs)
{
    // Callers reuse one buffer for several commands and parse fixed offsets, so bytes a short
    // answer leaves out must read as zero and not as remains of the previous answer.
    std::memset(buf, 0, len);
    return device.execute(cdb, platform::MmcDirection::FromDevice, buf, len, timeoutMs).ok;
}

} // namespace

OpticalDriveSource linuxOpticalDriveSource()
{
    OpticalDriveSource s;
    s.list = [] {
        std::vector<OpticalDriveSource::Drive> drives;
        for (const auto& d : platform::enumerateOpticalDevices()) {
            OpticalDriveSource::Drive drive;
            drive.devicePath = d.devicePath;
            drive.mountPoint = d.mountPoint;
            drive.volumeLabel = d.volumeLabel;
            drive.fileSystemName = d.fileSystemType;
            drives.push_back(std::move(drive));
        }
        for (OpticalDriveSource::Drive& disc : attachedDiscImages())
            drives.push_back(std::move(disc));
        return drives;
    };
    // Optical drives answer MMC commands; a disc image attached as a loop
    // device (or given as a file) is read through the emulated drive.
    s.open = [](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        // Both tests are needed: /dev/loop0 fails the name test and an image such as /home/sr.iso
        // fails the directory test, so both go to the emulated drive.
        if (path.startsWith(QLatin1String("/dev/")) && QFileInfo(path).fileName().startsWith(QLatin1String("sr")))
            return platform::openLinuxMmcDevice(path);
        return emulatedDiscDrive(path);
    };
    return s;
}

std::vector<OpticalDriveSource::Drive> attachedDiscImages()
{
    std::vector<OpticalDriveSource::Drive> discs;
    for (const platform::PhysicalDiskInfo& disk : platform::blockDevices().physicalDisks()) {
        if (disk.accessDenied)
            continue;
        // A device call of the disk, as the listing's own probes are: one that
        // did not answer the listing is not asked again here.
        auto probe = std::make_shared<platform::FileSystemProbe>();
        // The call captures the path by value and shares ownership of the result, so neither
        // depends on this loop iteration still running. The result is read only after the call
        // reports success.
        if (!platform::callDeviceInScope(disk.devicePath,
                                         [probe, path = disk.devicePath] { *probe = platform::probeFileSystem(path); }))
            continue;
        const platform::FileSystemProbe& fs = *probe;
        if (fs.type != QLatin1String("iso9660") && fs.type != QLatin1String("udf"))
            continue;
        OpticalDriveSource::Drive drive;
        drive.devicePath = disk.devicePath;
        drive.volumeLabel = fs.label;
        drive.fileSystemName = fs.type;
        // The lookup goes by device number, not by path; a disc without an entry in the mount
        // table keeps an empty mount point.
        drive.mountPoint = platform::readMountPoints(QStringLiteral("/proc/self/mountinfo"))
                               .value(QString::fromLatin1(deviceNumberOf(disk.devicePath)));
        discs.push_back(std::move(drive));
    }
    return discs;
}

std::unique_ptr<platform::MmcDevice> emulatedDiscDrive(const QString& path)
{
    // DVD-ROM media holding the image's 2,048-byte sectors.
    platform::ReadError error = platform::ReadError::None;
    const platform::BlockSourcePtr source = platform::openReadOnlyFile(path, &error);
    // Only whole sectors are on the medium: the last sector of an image cut
    // inside it is missing, not one whose absent bytes read as zeros.
    const std::uint64_t sectors = (source ? source->sizeBytes() : 0) / 2048;
    // An image that could not be opened counts as size zero and ends here as well, as does one
    // shorter than a sector. An image of 5,000 bytes passes with 2 sectors.
    if (sectors == 0)
        return nullptr;
    platform::EmulatedDisc disc;
    disc.imagePath = path;
    disc.profile = 0x10;
    // Clamped before the cast, because a bare cast would wrap the sector count of a huge image to
    // a small number.
    disc.tracks = {platform::emulatedTrack(1, 0, std::uint32_t(std::min<std::uint64_t>(sectors, 0xFFFFFFFFull)),
                                           platform::EmulatedFrame::Cooked, 1)};
    return std::make_unique<platform::EmulatedMmcDevice>(std::move(disc), path);
}

OpticalDriveSource emulatedOpticalDriveSource(const QStringList& images)
{
    OpticalDriveSource s;
    // The image list is captured by value, since the source outlives the caller's argument.
    s.list = [images] {
        std::vector<OpticalDriveSource::Drive> drives;
        for (const QString& image : images) {
            OpticalDriveSource::Drive drive;
            drive.devicePath = image;
            const platform::FileSystemProbe fs = platform::probeFileSystem(image);
            drive.volumeLabel = fs.label;
            drive.fileSystemName = fs.type;
            drives.push_back(std::move(drive));
        }
        return drives;
    };
    s.open = [](const QString& image) { return emulatedDiscDrive(image); };
    return s;
}

OpticalDriveSource& opticalDriveSource()
{
    // Built on first use. Callers get a reference, so assigning to it changes the source for every
    // later enumeration and for OpenCurrentDrive.
    static OpticalDriveSource source = linuxOpticalDriveSource();
    return source;
}

namespace {

std::shared_ptr<CCDInfo>& installedCollector()
{
    // This is the owning reference; GlobalApp holds just a raw pointer to the same collector.
    static std::shared_ptr<CCDInfo> info;
    return info;
}

} // namespace

void InstallOpticalDriveInfo(GlobalApp& app, std::shared_ptr<CCDInfo> info)
{
    // The raw pointer is switched before the old owner is released, so it does not point at a
    // destroyed collector in between. It must also be taken before info is moved from.
    app.drives.OpticalDriveInfo = info.get();
    installedCollector() = std::move(info);
}

std::shared_ptr<CCDInfo> opticalDriveInfo()
{
    return installedCollector();
}

CCDInfo::~CCDInfo()
{
    ClearDriveList();
}

void CCDInfo::ClearDriveList()
{
    // CurrentNode and DriveCursor point at nodes owned by drives, so they are reset before those
    // nodes are freed.
    CurrentNode = nullptr;
    DriveCursor = nullptr;
    CurrentSession = nullptr;
    drives.clear();
    UdfExtentList.clear();
}

OpticalDriveNode* CCDInfo::AddDrive(const OpticalDriveNode& node)
{
    // Nodes are allocated one by one, so a returned pointer stays valid when the vector grows. The
    // copy keeps the Index it came with, and DriveCursor does not move.
    drives.push_back(std::make_unique<OpticalDriveNode>(node));
    return drives.back().get();
}

std::unique_ptr<platform::MmcDevice> CCDInfo::OpenCurrentDrive() const
{
    const OpticalDriveSource& source = opticalDriveSource();
    // An empty std::function throws when called, hence the test of open beside the tests of the
    // chosen node.
    if (!CurrentNode || CurrentNode->DevicePath.isEmpty() || !source.open)
        return nullptr;
    return source.open(CurrentNode->DevicePath);
}

void CCDInfo::EnumerateOpticalDrives()
{
    const OpticalDriveSource& source = opticalDriveSource();
    if (!source.list)
        return;
    // The list is taken once, so the indexes refer to one fixed snapshot. With three drives
    // AddOpticalDrive is called for 0 to 3, and the last call returns 0 and ends the loop.
    const auto list = source.list();
    for (std::size_t i = 0; AddOpticalDrive(list, i); ++i) {
    }
}

QString GetWindowsVersionText()
{
    return QStringLiteral("Win7");
}

std::uint8_t ProbeDiscKind(platform::MmcDevice& device)
{
    const std::uint32_t timeout = platform::mmcTimeouts().readMs;
    std::vector<std::uint8_t> raw(mmc::kRawSectorBytes);
    // Failed reads are skipped, not counted as an answer, so a disc with no readable sector among
    // these costs up to 50 read timeouts.
    for (std::uint32_t lba = 0; lba < 50; ++lba) {
        const auto cdb = mmc::readCd(lba, 1);
        if (!execIn(device, cdb, raw.data(), raw.size(), timeout))
            continue;
        // The first 16 bytes of a raw CD sector are 12 of sync and 4 of header. Sectors after the
        // first successful one are not looked at.
        return std::any_of(raw.begin(), raw.begin() + 16, [](std::uint8_t b) { return b != 0; }) ? 1 : 2;
    }
    return 2;
}

namespace {

QString deviceTypeText(platform::MmcDevice& device, std::uint32_t timeout)
{
    std::vector<std::uint8_t> c(2048);
    const auto cdb = mmc::getConfiguration();
    if (!execIn(device, cdb, c.data(), c.size(), timeout))
        return QStringLiteral("Unknown");
    // The profile list (feature 0) names every medium the drive can read.
    const std::size_t length = std::min<std::size_t>(c.size(), 4u + mmc::be32(&c[0]));
    // An 8-byte header comes first, then the first feature descriptor: its code at 8, its
    // additional length at 11 and 4-byte profile entries from 12. With a length of 8 the loop
    // visits offsets 12 and 16.
    if (length >= 12 && mmc::be16(&c[8]) == 0) {
        const std::size_t end = std::min<std::size_t>(length, 12u + c[11]);
        for (std::size_t at = 12; at + 4 <= end; at += 4) {
            const std::uint16_t p = mmc::be16(&c[at]);
            // Profiles 0x10 to 0x2B are the DVD family. One match is enough, wherever CD profiles
            // stand in the list.
            if (p >= 0x10 && p <= 0x2B)
                return QStringLiteral("DVD");
        }
    }
    return QStringLiteral("CD-ROM");
}

} // namespace

int CCDInfo::AddOpticalDrive(const std::vector<OpticalDriveSource::Drive>& list, std::size_t index)
{
    if (index >= list.size())
        return 0;
    const auto& source = list[index];
    drives.push_back(std::make_unique<OpticalDriveNode>());
    OpticalDriveNode& node = *drives.back();
    // Set before any query, because the sector reads take their method from the node at
    // DriveCursor and the recognition writes its findings there.
    DriveCursor = &node;
    node.Index = DriveCount++;
    node.DevicePath = source.devicePath;
    node.MountPoint = source.mountPoint;
    node.VolumeLabel = source.volumeLabel;
    node.FileSystemName = source.fileSystemName;
    node.VolumeSerial = source.volumeSerial;

    const OpticalDriveSource& drivers = opticalDriveSource();
    std::unique_ptr<platform::MmcDevice> device = drivers.open ? drivers.open(source.devicePath) : nullptr;
    // A drive that cannot be opened still returns 1 and keeps its node with the source's fields; a
    // 0 would end the enumeration and lose the drives after it.
    if (!device)
        return 1;
    const std::uint32_t timeout = platform::mmcTimeouts().informationMs;
    node.DeviceTypeText = deviceTypeText(*device, timeout);

    // Sized to the 0xC0 passed to both commands, and reused for the second answer.
    std::vector<std::uint8_t> answer(192);
    const auto inquiry = mmc::inquiry(0xC0);
    if (execIn(*device, inquiry, answer.data(), answer.size(), timeout)) {
        node.VendorText = latin1Field(&answer[8], 8);
        node.ProductText = latin1Field(&answer[16], 16);
        node.RevisionText = latin1Field(&answer[32], 4);
        // The fields keep their padding, so each is trimmed before joining: "ABC     " and "DVD X
        // " give "ABC DVD X". The outer trim removes the joining blank when one of them is empty.
        node.ProductName = (node.VendorText.trimmed() + QLatin1Char(' ') + node.ProductText.trimmed()).trimmed();
    }
    const auto modeSense = mmc::modeSenseCapabilities(0xC0);
    if (execIn(*device, modeSense, answer.data(), answer.size(), timeout)) {
        node.ReadAbilities = answer[6];
        node.WriteAbilities = answer[7];
    }
    ReadOpticalDriveInfo(*device);
    return 1;
}

// Gives callers the raw CD layout whichever command is used: READ CD fills the whole image,
// READ(10) just the 2,048 user bytes from offset 16. The image must hold kRawSectorBytes, and its
// content is meaningful only when the result is true.
bool CCDInfo::readSectorImage(platform::MmcDevice& device, std::uint32_t lba, std::uint8_t* image)
{
    std::memset(image, 0, mmc::kRawSectorBytes);
    // An unrecognised read method (0), or no node at all, is treated as CD.
    std::uint8_t m = DriveCursor ? DriveCursor->ReadMethod : 1;
    if (m == 0)
        m = 1;
    const std::uint32_t timeout = platform::mmcTimeouts().readMs;
    if (m == 1) {
        const auto cdb = mmc::readCd(lba, 1);
        const auto o = device.execute(cdb, platform::MmcDirection::FromDevice, image, mmc::kRawSectorBytes, timeout);
        // A short transfer counts as a failure even when the command succeeded; otherwise the
        // zeroed rest would pass for disc data.
        return o.ok && o.transferred == mmc::kRawSectorBytes;
    }
    const auto cdb = mmc::read10(lba, 1);
    const auto o = device.execute(cdb, platform::MmcDirection::FromDevice, image + 16, mmc::kUserSectorBytes, timeout);
    image[15] = 1;   // a synthetic Mode 1 header
    return o.ok && o.transferred == mmc::kUserSectorBytes;
}

bool CCDInfo::ReadAndClassifySector(platform::MmcDevice& device, std::uint32_t lba, std::uint8_t* mode)
{
    // Here true means that the sector could be read, not that anything was recognised in it.
    if (!mode)
        return recogniseAt(device, lba, 0);
    std::vector<std::uint8_t> image(mmc::kRawSectorBytes);
    if (!readSectorImage(device, lba, image.data()))
        return false;
    const std::uint8_t m = DriveCursor && DriveCursor->ReadMethod ? DriveCursor->ReadMethod : 1;
    // READ(10) returns no sector header, so there is nothing to classify and any readable sector
    // counts as Mode 1.
    if (m != 1) {
        *mode = 1;
        return true;
    }
    // Byte 15 is the mode byte of the CD sector header, after 12 bytes of sync and 3 of address.
    switch (image[15]) {
    case 0:
        *mode = 0;
        if (DriveCursor) {
            DriveCursor->DiscKindText = QStringLiteral("CD-ROM");
            DriveCursor->TrackModeText = QStringLiteral("Raw Mode");
        }
        break;
    // Byte 18 is the submode of the XA subheader, and its bit 0x20 marks Form 2. A submode of 0x28
    // gives 60, one of 0x08 gives 2.
    case 2:
        *mode = (image[18] & 0x20) ? 60 : 2;
        break;
    default:
        *mode = 1;
        break;
    }
    return true;
}

bool CCDInfo::recogniseAt(platform::MmcDevice& device, std::uint32_t lba, int depth)
{
    // Each level needs its own buffer: recognise goes on reading its caller's image after a nested
    // call has returned.
    std::vector<std::uint8_t> image(mmc::kRawSectorBytes);
    if (!readSectorImage(device, lba, image.data()))
        return false;
    recognise(device, lba, image.data(), depth);
    return true;
}

// Tests one sector against each known structure. The steps are not exclusive and later ones build
// on earlier ones: the mode text selects the offsets, the offsets locate the user data, and the
// counters decide whose volume name is kept. Counters grow with each call, so recognising the same
// descriptor twice counts it twice.
void CCDInfo::recognise(platform::MmcDevice& device, std::uint32_t lba, const std::uint8_t* image, int depth)
{
    OpticalDriveNode* node = DriveCursor;
    OpticalSessionRecord* s = CurrentSession;
    if (!node || !s)
        return;
    const std::uint8_t m = node->ReadMethod ? node->ReadMethod : 1;
    // TrackModeText changes only when the session's SectorMode agrees with the sector; otherwise
    // it keeps what an earlier sector left, and the offsets below follow that text.
    if (m != 1 || image[15] == 1) {
        node->DiscKindText = m == 2 ? QStringLiteral("DVD") : m == 3 ? QStringLiteral("BD") : QStringLiteral("CD-DA/CD-ROM");
        if (m == 2)
            node->TrackModeText = QStringLiteral("DVD Mode");
        else if (m == 3)
            node->TrackModeText = QStringLiteral("BD Mode");
        else if (s->SectorMode == 1)
            node->TrackModeText = QStringLiteral("Mode 1");
    } else if (image[15] == 2) {
        node->DiscKindText = QStringLiteral("CD-ROM XA");
        if (s->SectorMode == 2)
            node->TrackModeText = QStringLiteral("Mode 2 Form1");
    }
    // User data starts at 16 in Mode 1 (sync and header) and at 24 in Mode 2 Form 1, which adds an
    // 8-byte subheader; the other offsets shift by the same 8. With any other text the previous
    // offsets stay in force.
    if (node->TrackModeText == QLatin1String("Mode 1") || node->TrackModeText == QLatin1String("DVD Mode")
        || node->TrackModeText == QLatin1String("BD Mode")) {
        DataOffset = 16, BootIdOffset = 23, BootIdEnd = 57, RootExtentOffset = 174, VolumeIdOffset = 56;
    } else if (node->TrackModeText == QLatin1String("Mode 2 Form1")) {
        DataOffset = 24, BootIdOffset = 31, BootIdEnd = 65, RootExtentOffset = 182, VolumeIdOffset = 64;
    }
    const std::uint8_t* d = image + DataOffset;   // 2,048 bytes of user data

    bool countedSvd = false;
    if (std::memcmp(d + 1, "CD001", 5) == 0) {
        s->HasIso = 1;
        if (d[0] == 0 && lba == 17) {
            s->HasBootRecord = 1;
            s->BootRecordSector = 17;
        } else if (d[0] == 1) {
            // The count goes on past the eight stored sectors, so a loop over PvdSectors must stop
            // at the smaller of the count and the array size. The same holds for SvdSectors.
            if (s->PvdCount < s->PvdSectors.size())
                s->PvdSectors[s->PvdCount] = lba;
            ++s->PvdCount;
        } else if (d[0] == 2) {
            if (s->SvdCount < s->SvdSectors.size())
                s->SvdSectors[s->SvdCount] = lba;
            ++s->SvdCount;
            countedSvd = true;
        } else if (d[0] == 255) {
            s->HasTerminator = 1;
            s->TerminatorSector = lba;
        }
    } else if (std::memcmp(d + 1, "BEA01", 5) == 0) {
        s->HasUdf = 1;
        s->BeaSector = lba;
        // A placeholder, used when nothing better is known; the UDF primary volume descriptor
        // replaces it further down.
        if (!s->HasIso && s->VolumeName.isEmpty())
            s->VolumeName = QStringLiteral("UDF");
    } else if (std::memcmp(d + 1, "NSR0", 4) == 0) {
        s->NsrSector = lba;
        if (d[5] == '2')
            s->NsrVersion = 2;
        else if (d[5] == '3')
            s->NsrVersion = 3;
    } else if (std::memcmp(d + 1, "TEA01", 5) == 0) {
        s->TeaSector = lba;
    }

    // In an ISO 9660 volume descriptor the 32-byte volume identifier is at 40, and the root
    // directory record at 156 holds its extent sector from byte 158.
    if (s->PvdCount == 1 && lba == s->StartSector + 16) {
        s->VolumeName = identifierText(d + 40, 32);
        s->PvdRootSector = le32(d + 158);
    }
    // SvdCount stays at 1 while later sectors are recognised, so without countedSvd a following
    // sector of another kind would overwrite the root with unrelated bytes.
    if (countedSvd && s->SvdCount == 1 && !s->HasTerminator) {
        s->SvdRootSector = le32(d + 158);
        // The primary name has precedence. A Joliet name is stored as big-endian 16-bit units, and
        // identifierText drops the zero bytes: 00 41 00 42 gives "AB".
        if (s->PvdCount == 0)
            s->VolumeName = identifierText(d + 40, 32);
    }
    // The boot system identifier starts at byte 7 and is padded with zeros, so it ends at the
    // first zero; one padded with blanks would not match.
    if (lba == s->StartSector + 17 && s->HasBootRecord) {
        QString id;
        for (int i = 7; i <= 40 && d[i]; ++i)
            id.append(QChar(d[i]));
        node->ElToritoBoot = d[0] == 0 && id == QLatin1String("EL TORITO SPECIFICATION") ? 1 : 0;
    }
    // A sector read at depth 0 can lead to one at depth 1 and that to one at depth 2, where
    // following stops.
    const bool canFollow = depth < kMaxRecognitionDepth;
    // Tag 2 is a UDF anchor. The tag must also name its own sector at byte 12, which rejects data
    // that merely starts with a 2. Byte 20 holds the start of the main volume descriptor sequence.
    if (lba == s->StartSector && le16(d) == 2 && le32(d + 12) == lba) {
        s->AnchorSector = lba;
        if (canFollow)
            recogniseAt(device, le32(d + 20), depth + 1);
    }
    if (lba == 15) {
        if (d[3] == 'M' && d[4] == 'S') {
            node->SessionTableSector = le32(d + 32);
            node->PreviousVolumeBase = le32(d + 36);
            // Set only when no table sector is named: a base of 33 gives 1, a base of 32 gives 0.
            node->PreviousVolumeFlag = node->SessionTableSector == 0 && node->PreviousVolumeBase > 32 ? 1 : 0;
            if (canFollow && node->SessionTableSector)
                recogniseAt(device, node->SessionTableSector, depth + 1);
        }
        return;
    }
    // Depends on sector 15 having been recognised earlier, which is why that step stores
    // SessionTableSector before its nested read arrives here.
    if (lba == node->SessionTableSector && std::memcmp(d, "CSMVPSMV", 8) == 0)
        node->SessionTableFound = 1;
    // The anchor at +256 names the main volume descriptor sequence.
    if (lba == s->StartSector + 256 && le16(d) == 2 && canFollow)
        recogniseAt(device, le32(d + 20), depth + 1);
    // Tag 1 is the UDF primary volume descriptor, again checked against its own location. Its name
    // replaces one taken earlier from an ISO descriptor or the placeholder.
    if (le16(d) == 1 && le32(d + 12) == lba) {
        s->VolumeName = udfDString(d + 24, 32);
        s->HasUdf = 1;
    }
    if (lba == s->StartSector) {
        // The partition map may reach past this sector: further 2,048-byte
        // sectors of the track are read on demand.
        currentDevice = &device;
        s->HasHfs = std::uint32_t(CheckApplePartitionMap(d));
        // Set for this one call only, so that a direct call of CheckApplePartitionMap stays within
        // the bytes it was given.
        currentDevice = nullptr;
    }
}

// Makes two checks on the 2,048 bytes at b: a walk of the partition map, then a look for an HFS
// volume header at byte 1,024. The second runs whatever the first found, and when it finds nothing
// the map's result stands.
int CCDInfo::CheckApplePartitionMap(const std::uint8_t* b)
{
    OpticalSessionRecord* s = CurrentSession;
    int result = 0;
    const std::uint8_t* b1 = b + 512;
    const std::uint8_t* b2 = b + 1024;
    if (b1[0] == 'P' && b1[1] == 'M') {
        // The driver descriptor block names the map's block size; 512 when
        // it names none.
        std::uint32_t blockSize = 512;
        if (b[0] == 'E' && b[1] == 'R') {
            const std::uint32_t named = mmc::be16(b + 2);
            // Accepts the powers of two 512, 1,024 and 2,048; a value such as 1,536 leaves the
            // default of 512.
            if (named >= 512 && named <= 2048 && (named & (named - 1)) == 0)
                blockSize = named;
        }
        const std::uint32_t entries = std::min(mmc::be32(b1 + 4), kMaxPartitionMapEntries);
        std::vector<std::uint8_t> sector(mmc::kUserSectorBytes);
        std::uint32_t loaded = 0;   // sector of the track held in `sector` (0: none)
        // Block 0 is the driver descriptor, so entry i lies at i times the block size. With
        // 512-byte blocks entries 1 to 3 are in the given bytes, and entry 4 at 2,048 is the start
        // of the track's next sector.
        for (std::uint32_t i = 1; i <= entries; ++i) {
            const std::uint64_t at = std::uint64_t(i) * blockSize;
            const std::uint8_t* e = nullptr;
            if (at + 512 <= mmc::kUserSectorBytes) {
                e = b + at;
            } else if (currentDevice && s) {
                const auto rel = std::uint32_t(at / mmc::kUserSectorBytes);
                // Up to four entries share a sector, so it is read once. Offsets that get here are
                // at least 2,048, so rel is 1 or more and 0 is free to mean none.
                if (rel != loaded) {
                    std::vector<std::uint8_t> image(mmc::kRawSectorBytes);
                    if (!readSectorImage(*currentDevice, s->StartSector + rel, image.data()))
                        break;
                    std::memcpy(sector.data(), image.data() + DataOffset, sector.size());
                    loaded = rel;
                }
                e = sector.data() + at % mmc::kUserSectorBytes;
            } else {
                break;
            }
            // The first entry without the signature ends the walk, even when the count promised
            // more.
            if (e[0] != 'P' || e[1] != 'M')
                break;
            // Compares nine characters without a terminator, so a type of "Apple_HFSX" matches
            // too.
            if (std::memcmp(e + 48, "Apple_HFS", 9) == 0) {
                result = 1;
                if (s) {
                    s->VolumeName = QStringLiteral("HFS Disc");
                    const std::uint32_t per512 = blockSize / 512;
                    // Map blocks are converted to 512-byte units: with 2,048-byte blocks the
                    // factor is 4, and a start of 16 becomes 64.
                    s->HfsPartitionStart = mmc::be32(e + 8) * per512;
                    s->HfsPartitionBlocks = mmc::be32(e + 12) * per512;
                }
                break;
            }
        }
    }
    if (b[510] != 0x55 || b[511] != 0xAA)
        return result;
    // An HFS volume header stores its name as a length byte at 36 and up to 27 characters from 37.
    // The HFS+ and HFSX headers hold no name, so those get a fixed text.
    if (b2[0] == 'B' && b2[1] == 'D') {
        if (s)
            s->VolumeName = latin1Field(b2 + 37, std::min<std::uint8_t>(b2[36], 27));
    } else if (b2[0] == 'H' && (b2[1] == '+' || b2[1] == 'X')) {
        if (s)
            s->VolumeName = QStringLiteral("HFS Disc");
    } else {
        return result;
    }
    // The volume header sits at the track start itself, so this start replaces one taken from the
    // map.
    if (s)
        s->HfsPartitionStart = 0;
    return 1;
}
