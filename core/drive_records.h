// The drive list: the records of disks, their identity and volumes, the list
// nodes that carry them, and their packed little-endian file layouts.
//
// In memory the records are ordinary structs that own what they point to.
// encode()/decode() produce and read the packed layouts that disk-image
// trailers, scan-information files and lost-volume files store byte for byte:
// pointer fields are written as 0 and ignored when read (a reader that needs
// the pointed-to data reads it from where the file keeps it).
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum DriveNodeKind : std::uint8_t {
    kFixedDisk = 0,
    kVolume = 1,
    kLostVolumeQuick = 2,
    kLostVolumeDeep = 3,
    kRemovableDisk = 4,
    kOpticalDrive = 5,
    kImageFixedDisk = 6,
    kImageVolume = 7,
    kImageOptical = 8,
    kImageRemovableDisk = 9,
    kImageInnerVolume = 10,
    kImageLostVolumeQuick = 13,
    kImageLostVolumeDeep = 14,
    kRawVolume = 15,
    kRaidDisk = 16,
    kRaidVolume = 17,
    kReaderVolume18 = 18,
    kReaderVolume19 = 19,
    kReaderDisk20 = 20,
    kReaderSkip21 = 21,
    kReaderKind23 = 23,
    kExtPartition = 24,
    kMacVolume = 25,
};

enum VolumeFsCode : std::uint8_t {
    kFsFat12 = 0,
    kFsFat16 = 1,
    kFsFat32 = 2,
    kFsExFat = 3,
    kFsRaw = 4,
    kFsNtfs = 7,
};

enum FileSystemKind : std::uint8_t {
    kFamilyUndecided = 0,
    kFamilyFat = 2,
    kFamilyExFat = 3,
    kFamilyNtfs = 4,
    kFamilyOptical = 5,
    kFamilyExt = 6,
    kFamilyHfsPlus = 7,
    kFamilyHfs = 8,
};

// Kinds whose node carries a DiskRecord.
bool kindHasDiskRecord(std::uint8_t kind);
// Kinds whose node carries a VolumeRecord.
bool kindHasVolumeRecord(std::uint8_t kind);

struct SmartAttributeEntry {
    std::uint8_t id = 0;
    QString codeText;              // at most 40 units
    std::uint32_t value = 0;
    std::uint32_t threshold = 0;
    std::uint32_t worst = 0;
    std::uint8_t state = 0;
    bool operator==(const SmartAttributeEntry&) const = default;
};

struct DiskIdentityRecord {
    static constexpr std::size_t kSize = 94;

    std::vector<SmartAttributeEntry> attributeList;   // owned; not part of the layout
    QByteArray model;              // at most 40 characters
    QByteArray serial;             // at most 20
    QByteArray firmware;           // at most 8
    std::uint32_t temperatureRaw = 0;
    std::uint16_t temperature = 0;
    std::uint8_t smartEnabled = 0;
    std::uint8_t smartState = 0;
    std::uint16_t cylinders = 0;
    std::uint16_t heads = 0;
    std::uint16_t sectorsPerTrack = 0;
    std::uint32_t lbaSectors = 0;
    std::uint8_t attributeCount = 0;

    bool operator==(const DiskIdentityRecord&) const = default;
    QByteArray encode() const;
    // Returns nothing when fewer than kSize bytes are given.
    static std::optional<DiskIdentityRecord> decode(const QByteArray& data);
};

struct DiskRecord {
    static constexpr std::size_t kSize = 291;

    std::uint8_t driveNumber = 0;   // DriveId: 0x80 + n, 255 for the virtual RAID disk
    std::uint64_t totalSectors = 0;
    std::uint32_t bytesPerSector = 0;
    QString sizeText;               // 32 units
    QString volumeLetters;          // 105 units
    std::optional<DiskIdentityRecord> identity;   // owned; the layout keeps a 0 pointer
    // Not part of the layout: the device the disk is ("sdb"), for a loop
    // device followed by its image file's name ("loop3 (stick.img)").
    QString deviceName;
    // Not part of the layout: which device the disk is, the same in every
    // list built while it stays attached (a rebuild numbers the disks anew):
    // "file:" and the image file of a loop device (or of an image standing in
    // for a disk), else "dev:" and the device number. Empty when unknown.
    QString deviceIdentity;
    // Not part of the layout: the image file the disk is (a loop device's
    // backing file, or the file the image provider reads); empty for other
    // disks and for a loop device whose file was deleted since.
    QString imageFile;
    // Not part of the layout: what tells a fixed disk that names no model
    // and no serial apart from others: its world wide name ("wwn-0x...")
    // or its partition table's identity ("GPT <disk GUID>", "MBR <disk
    // signature>"); at most 40 characters, empty when it has none of them.
    QByteArray stableId;

    bool operator==(const DiskRecord&) const = default;
    QByteArray encode() const;
    static std::optional<DiskRecord> decode(const QByteArray& data);
};

// How a disk is named on the pages: "Model (Serial)", or "Model (<untitled>)"
// without a serial; a disk that tells no model is named by its device
// ("sdb", "loop3 (stick.img)"), followed by " (Serial)" when it has one;
// "(<untitled>)" when nothing at all is known of it.
QString DiskTitle(const DiskRecord& disk, const QString& untitled);

struct VolumeRecord {
    static constexpr std::size_t kSize = 442;

    std::uint8_t letterIndex = 0;
    QString rootPath;               // 32 units
    QString label;                  // 33 units
    QString driveTypeText;          // 32 units
    // Free space in bytes (in 512-byte sectors for ext and Mac volumes).
    std::uint64_t freeSpace = 0;
    std::uint64_t totalBytes = 0;
    QString fsName;                 // 32 units
    std::uint8_t spansDisks = 0;
    std::uint8_t diskId = 0;
    std::uint64_t startSector = 0;
    std::uint64_t sectorCount = 0;
    std::uint64_t endSector = 0;
    std::uint8_t fsCode = 0;
    std::uint8_t fsFamily = 0;
    std::uint32_t bytesPerSector = 0;
    std::uint32_t fatSize = 0;
    std::uint32_t reservedSectors = 0;
    std::uint16_t rootDirSectors = 0;
    std::uint8_t sectorsPerCluster = 0;
    std::uint32_t rootCluster = 0;
    std::vector<std::uint32_t> extraList;   // owned; in lost-volume files the values follow the record
    std::uint32_t extraCount = 0;
    std::uint64_t mftSector = 0;
    std::uint64_t mftMirrorSector = 0;
    std::uint16_t ntfsSectorsPerCluster = 0;
    std::uint64_t extSuperblockSector = 0;
    std::uint32_t extSectorsPerBlock = 0;
    std::uint16_t partitionOrdinal = 0;
    QString sizeText;               // 32 units
    std::uint8_t isFreeSpace = 0;
    std::uint32_t mapEntryCount = 0;
    std::uint32_t mapStartSector = 0;
    std::uint32_t parentDiskNodeId = 0;
    std::uint8_t partitionScheme = 0;
    // Not part of the layout: freeSpace is a figure the drive-list build
    // measured or read from the file system (0 then means full), not the 0
    // of a volume whose free space is not known. Decoded records leave it
    // unset: only the drive list shows free space.
    bool freeSpaceKnown = false;
    // Not part of the layout: its device did not answer the listing within
    // its bound, so what must be read from it (file system, label, free
    // space) is not known; the next listing reads it again.
    bool notAnswering = false;

    bool operator==(const VolumeRecord&) const = default;
    QByteArray encode() const;
    static std::optional<VolumeRecord> decode(const QByteArray& data);
};

struct DriveListNode {
    static constexpr std::size_t kSize = 960;

    DriveListNode* next = nullptr;  // not owning; the list owns its nodes
    std::uint16_t id = 0;
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    std::optional<DiskRecord> disk;       // kinds 0, 4, 5, 6, 9, 16
    std::optional<VolumeRecord> volume;   // volume kinds
    QString imagePath;              // 260 units
    QString name;                   // 128 units
    QString createdText;            // 32 units
    QByteArray sizeText;            // 32 bytes

    // The node and its record compare equal field by field; `next` is ignored.
    bool sameContent(const DriveListNode& other) const;
    QByteArray encode() const;
    // The record is not part of the node's layout: decode leaves it empty.
    static std::optional<DriveListNode> decode(const QByteArray& data);
};

// The process-wide list of sources. Nodes are appended at the end and live as
// long as the list; a rebuild makes a new list (the old one stays valid for
// whoever still holds it).
class DriveList {
public:
    DriveList() = default;
    DriveList(const DriveList&) = delete;
    DriveList& operator=(const DriveList&) = delete;

    DriveListNode* head() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }
    DriveListNode* last() const { return m_nodes.empty() ? nullptr : m_nodes.back().get(); }
    std::size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }

    // Appends a zero-filled node of this kind and id after the last node.
    DriveListNode& append(std::uint8_t kind, std::uint16_t id);
    // Takes the next node id of volumes and images (257, 258, ... per list).
    std::uint16_t takeNextDriveNumber() { return NextDriveNumber++; }

    DriveListNode* findById(std::uint16_t id) const;
    template <typename F> void forEach(F&& f) const
    {
        for (const auto& n : m_nodes)
            f(*n);
    }

    // The node appended last by the builders that keep it (their walking cursor).
    DriveListNode* DriveListTail = nullptr;
    std::uint16_t NextDriveNumber = 257;
    // The id the image-volume walker gave last.
    std::uint16_t ImageWalkLastId = 0;

private:
    std::vector<std::unique_ptr<DriveListNode>> m_nodes;
};
