/*
 * Packs disk, identity, volume and node structs into zero-filled buffers of kSize bytes and reads
 * them back, names disks for display, and links nodes into a list that owns them. Each encode()
 * and its decode() repeat the same fixed offsets by hand, so a field moved in one must move in the
 * other. Every decode() refuses input shorter than kSize and ignores bytes beyond it. A node's
 * disk or volume record is not packed with the node; the kind tests tell which of the two belongs
 * to it.
 */
#include "core/drive_records.h"

#include "core/byte_order.h"

using namespace bytes;

namespace {

// The non-const overload goes through data(), which detaches shared bytes first, so writes reach
// this array alone. The pointer lasts only until the array is resized or destroyed.
std::uint8_t* raw(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }
const std::uint8_t* raw(const QByteArray& a) { return reinterpret_cast<const std::uint8_t*>(a.constData()); }

} // namespace

// Takes a plain byte, so values outside the enum give false too. kImageOptical (8) and
// kReaderDisk20 (20) also give false, despite their names.
bool kindHasDiskRecord(std::uint8_t kind)
{
    switch (kind) {
    case kFixedDisk: case kRemovableDisk: case kOpticalDrive: case kImageFixedDisk:
    case kImageRemovableDisk: case kRaidDisk:
        return true;
    default:
        return false;
    }
}

// Not the opposite of kindHasDiskRecord: kinds 8, 20, 21 and 23 are in neither switch, so a false
// from one test does not imply a true from the other.
bool kindHasVolumeRecord(std::uint8_t kind)
{
    switch (kind) {
    case kVolume: case kLostVolumeQuick: case kLostVolumeDeep: case kImageVolume:
    case kImageInnerVolume: case kImageLostVolumeQuick: case kImageLostVolumeDeep:
    case kRawVolume: case kRaidVolume: case kReaderVolume18: case kReaderVolume19:
    case kExtPartition: case kMacVolume:
        return true;
    default:
        return false;
    }
}

// ---- DiskIdentityRecord ----------------------------------------------------

QByteArray DiskIdentityRecord::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    std::uint8_t* p = raw(out);
    putLe32(p + 0, 0);
    // The field is 41 bytes wide for a model of at most 40 characters; serial and firmware
    // likewise have one byte more than their limits.
    putCharField(p + 4, 41, model);
    putCharField(p + 45, 21, serial);
    putCharField(p + 66, 9, firmware);
    putLe32(p + 75, temperatureRaw);
    putLe16(p + 79, temperature);
    p[81] = smartEnabled;
    p[82] = smartState;
    putLe16(p + 83, cylinders);
    putLe16(p + 85, heads);
    putLe16(p + 87, sectorsPerTrack);
    putLe32(p + 89, lbaSectors);
    // Written as the field stands, not counted from attributeList, so code that fills the list has
    // to set the count as well.
    p[93] = attributeCount;
    return out;
}

std::optional<DiskIdentityRecord> DiskIdentityRecord::decode(const QByteArray& data)
{
    if (static_cast<std::size_t>(data.size()) < kSize)
        return std::nullopt;
    const std::uint8_t* p = raw(data);
    // attributeList stays empty even when the attributeCount read below is not zero; the count
    // must not be used to index the list.
    DiskIdentityRecord r;
    r.model = charField(p + 4, 41);
    r.serial = charField(p + 45, 21);
    r.firmware = charField(p + 66, 9);
    r.temperatureRaw = le32(p + 75);
    r.temperature = le16(p + 79);
    r.smartEnabled = p[81];
    r.smartState = p[82];
    r.cylinders = le16(p + 83);
    r.heads = le16(p + 85);
    r.sectorsPerTrack = le16(p + 87);
    r.lbaSectors = le32(p + 89);
    r.attributeCount = p[93];
    return r;
}

// ---- DiskRecord ------------------------------------------------------------

QString DiskTitle(const DiskRecord& disk, const QString& untitled)
{
    const auto text = [](const QByteArray& bytes, qsizetype units) {
        // Text ends at the first NUL, if there is one; bytes after it would otherwise show up in
        // the title.
        const qsizetype nul = bytes.indexOf('\0');
        // The limit counts UTF-16 units after decoding, not bytes, and trimming comes last, so
        // leading blanks use up part of the 40 units.
        return QString::fromLocal8Bit(nul >= 0 ? bytes.left(nul) : bytes).left(units).trimmed();
    };
    const QString model = disk.identity ? text(disk.identity->model, 40) : QString();
    // The serial as the disk gives it: a title longer than a node's name is
    // cut where it is stored.
    const QString serial = disk.identity ? text(disk.identity->serial, disk.identity->serial.size()) : QString();
    // The device name stands in only when the model is empty after trimming; a model of blanks
    // alone counts as none.
    if (model.isEmpty() && !disk.deviceName.isEmpty())
        return serial.isEmpty() ? disk.deviceName : disk.deviceName + QStringLiteral(" (") + serial + QLatin1Char(')');
    // An empty model here means the device name is empty too. With serial "S1" the title is then
    // "(S1)"; model "M" without a serial gives "M (" plus untitled and ")".
    QString title = model.isEmpty() ? QStringLiteral("(") : model + QStringLiteral(" (");
    title += serial.isEmpty() ? untitled : serial;
    return title + QLatin1Char(')');
}

QByteArray DiskRecord::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    std::uint8_t* p = raw(out);
    p[0] = driveNumber;
    putLe64(p + 1, totalSectors);
    putLe32(p + 9, bytesPerSector);
    putUtf16Field(p + 13, 32, sizeText);
    putUtf16Field(p + 77, 105, volumeLetters);
    putLe32(p + 287, 0);
    return out;
}

std::optional<DiskRecord> DiskRecord::decode(const QByteArray& data)
{
    if (static_cast<std::size_t>(data.size()) < kSize)
        return std::nullopt;
    const std::uint8_t* p = raw(data);
    // identity and the device fields keep their defaults, so a record that had them set does not
    // compare equal after encode() and decode().
    DiskRecord r;
    r.driveNumber = p[0];
    r.totalSectors = le64(p + 1);
    r.bytesPerSector = le32(p + 9);
    r.sizeText = utf16Field(p + 13, 32);
    r.volumeLetters = utf16Field(p + 77, 105);
    return r;
}

// ---- VolumeRecord ----------------------------------------------------------

QByteArray VolumeRecord::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    std::uint8_t* p = raw(out);
    p[0] = letterIndex;
    putUtf16Field(p + 1, 32, rootPath);
    putUtf16Field(p + 65, 33, label);
    putUtf16Field(p + 131, 32, driveTypeText);
    putLe64(p + 195, freeSpace);
    putLe64(p + 203, totalBytes);
    putUtf16Field(p + 211, 32, fsName);
    p[275] = spansDisks;
    p[276] = diskId;
    putLe64(p + 277, startSector);
    putLe64(p + 285, sectorCount);
    putLe64(p + 293, endSector);
    p[301] = fsCode;
    p[302] = fsFamily;
    putLe32(p + 303, bytesPerSector);
    putLe32(p + 307, fatSize);
    putLe32(p + 311, reservedSectors);
    putLe16(p + 315, rootDirSectors);
    p[317] = sectorsPerCluster;
    putLe32(p + 318, rootCluster);
    putLe32(p + 322, 0);
    // The count comes from the field, not from extraList.size(); the two have to be kept in step
    // by whoever fills the list.
    putLe32(p + 326, extraCount);
    putLe64(p + 330, mftSector);
    putLe64(p + 338, mftMirrorSector);
    putLe16(p + 346, ntfsSectorsPerCluster);
    putLe64(p + 348, extSuperblockSector);
    putLe32(p + 356, extSectorsPerBlock);
    // Byte 360 is skipped: the field before ends at 359 and this one starts at 361. The gap keeps
    // the 0 of the initial fill, as does byte 440 before partitionScheme.
    putLe16(p + 361, partitionOrdinal);
    putUtf16Field(p + 363, 32, sizeText);
    p[427] = isFreeSpace;
    putLe32(p + 428, mapEntryCount);
    putLe32(p + 432, mapStartSector);
    putLe32(p + 436, parentDiskNodeId);
    p[441] = partitionScheme;
    return out;
}

std::optional<VolumeRecord> VolumeRecord::decode(const QByteArray& data)
{
    if (static_cast<std::size_t>(data.size()) < kSize)
        return std::nullopt;
    const std::uint8_t* p = raw(data);
    VolumeRecord r;
    r.letterIndex = p[0];
    r.rootPath = utf16Field(p + 1, 32);
    r.label = utf16Field(p + 65, 33);
    r.driveTypeText = utf16Field(p + 131, 32);
    r.freeSpace = le64(p + 195);
    r.totalBytes = le64(p + 203);
    r.fsName = utf16Field(p + 211, 32);
    r.spansDisks = p[275];
    r.diskId = p[276];
    r.startSector = le64(p + 277);
    r.sectorCount = le64(p + 285);
    r.endSector = le64(p + 293);
    r.fsCode = p[301];
    r.fsFamily = p[302];
    r.bytesPerSector = le32(p + 303);
    r.fatSize = le32(p + 307);
    r.reservedSectors = le32(p + 311);
    r.rootDirSectors = le16(p + 315);
    r.sectorsPerCluster = p[317];
    r.rootCluster = le32(p + 318);
    // extraList is still empty after decoding, whatever this count says, until the caller fills
    // it.
    r.extraCount = le32(p + 326);
    r.mftSector = le64(p + 330);
    r.mftMirrorSector = le64(p + 338);
    r.ntfsSectorsPerCluster = le16(p + 346);
    r.extSuperblockSector = le64(p + 348);
    r.extSectorsPerBlock = le32(p + 356);
    r.partitionOrdinal = le16(p + 361);
    r.sizeText = utf16Field(p + 363, 32);
    r.isFreeSpace = p[427];
    r.mapEntryCount = le32(p + 428);
    r.mapStartSector = le32(p + 432);
    r.parentDiskNodeId = le32(p + 436);
    r.partitionScheme = p[441];
    return r;
}

// ---- DriveListNode ---------------------------------------------------------

bool DriveListNode::sameContent(const DriveListNode& o) const
{
    // An absent record equals only another absent one. Present records are compared with their
    // unpacked fields too, such as deviceIdentity or freeSpaceKnown, so nodes that encode to the
    // same bytes can still differ here.
    return id == o.id && flags == o.flags && kind == o.kind && disk == o.disk && volume == o.volume &&
           imagePath == o.imagePath && name == o.name && createdText == o.createdText && sizeText == o.sizeText;
}

QByteArray DriveListNode::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    std::uint8_t* p = raw(out);
    putLe32(p + 0, 0);
    putLe16(p + 4, id);
    p[6] = flags;
    p[7] = kind;
    putLe32(p + 8, 0);
    putUtf16Field(p + 12, 260, imagePath);
    putUtf16Field(p + 532, 128, name);
    putUtf16Field(p + 788, 32, createdText);
    // createdText ends at byte 851, so bytes 852 to 915 stay 0.
    putCharField(p + 916, 32, sizeText);
    // Byte lengths of what was stored, without the terminator.
    putLe32(p + 948, static_cast<std::uint32_t>(2 * utf16Field(p + 12, 260).size()));
    // Measured on the packed field instead of the member, so a name cut to fit gives its stored
    // length. Each unit takes two bytes: "sda" gives 6.
    putLe32(p + 952, static_cast<std::uint32_t>(2 * utf16Field(p + 532, 128).size()));
    putLe32(p + 956, static_cast<std::uint32_t>(2 * utf16Field(p + 788, 32).size()));
    return out;
}

std::optional<DriveListNode> DriveListNode::decode(const QByteArray& data)
{
    if (static_cast<std::size_t>(data.size()) < kSize)
        return std::nullopt;
    const std::uint8_t* p = raw(data);
    DriveListNode n;
    n.id = le16(p + 4);
    n.flags = p[6];
    // Not checked against the enum; any byte value passes through. The stored byte lengths at 948
    // to 959 are not read.
    n.kind = p[7];
    n.imagePath = utf16Field(p + 12, 260);
    n.name = utf16Field(p + 532, 128);
    n.createdText = utf16Field(p + 788, 32);
    n.sizeText = charField(p + 916, 32);
    return n;
}

// ---- DriveList -------------------------------------------------------------

DriveListNode& DriveList::append(std::uint8_t kind, std::uint16_t id)
{
    // Each node has its own heap allocation, so pointers and references to it stay valid when the
    // vector grows.
    auto node = std::make_unique<DriveListNode>();
    node->kind = kind;
    node->id = id;
    // Taken before the move below, which leaves node null.
    DriveListNode* raw = node.get();
    // The link is set before push_back, while back() is still the previous node; afterwards back()
    // would be the new node and it would point to itself.
    if (!m_nodes.empty())
        m_nodes.back()->next = raw;
    m_nodes.push_back(std::move(node));
    return *raw;
}

// Walks the nodes in append order. append() does not check for duplicate ids, so the first match
// wins; null means no node has the id.
DriveListNode* DriveList::findById(std::uint16_t id) const
{
    for (const auto& n : m_nodes)
        if (n->id == id)
            return n.get();
    return nullptr;
}
