// The optical-drive collector: the CD/DVD drives of the machine, the disc in
// each of them (read method, sessions, tracks, the file systems found in each
// session) and the drive chosen as the source of the current scan.
//
// The collector is built completely on the thread that reloads the drive
// list (EnumerateOpticalDrives); every drive query and disc probe runs there,
// never on the GUI thread. After the build it is only read, except for the
// chosen drive and the values a scan writes back into its session records.
// A new reload builds a new collector.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform { class MmcDevice; }

// One track as READ TRACK INFORMATION described it (then adjusted by the
// state rule and the mode probe).
struct OpticalTocTrack {
    std::uint8_t SessionNumber = 0;
    std::uint8_t TrackNumber = 0;
    std::uint8_t DataMode = 0;
    std::uint8_t State = 0;          // 1 open or still growing, 3 closed
    std::uint32_t NwaValid = 0;
    std::uint32_t LraValid = 0;
    std::uint32_t SectorCount = 0;
    std::uint32_t NextWritable = 0;
    std::uint32_t StartSector = 0;
    std::uint32_t LastRecorded = 0;
};

struct OpticalTrackEntry {
    std::uint8_t TrackNumber = 0;
    std::uint8_t Mode = 0;           // 1 Mode 1 (also DVD/BD), 2 Mode 2 Form 1, 60 Form 2, 15 audio
    std::uint8_t Readable = 0;
    std::uint32_t NwaValid = 0;
    std::uint32_t LraValid = 0;
    std::uint32_t SectorCount = 0;
    std::uint32_t NextWritable = 0;
    std::uint32_t LastRecorded = 0;
    std::uint32_t StartSector = 0;
    std::uint32_t EndSector = 0;     // start + size
};

struct OpticalSessionRecord {
    std::uint8_t SessionNumber = 0;
    std::uint8_t LastTrackState = 0;
    std::uint8_t TrackCount = 0;
    std::uint8_t SectorMode = 0;
    std::uint32_t AnchorSector = 0;
    std::uint32_t StartSector = 0;   // where the session's file systems are looked for
    std::uint32_t SectorCount = 0;
    std::uint32_t FirstTrackStart = 0;
    std::uint32_t EndSector = 0;
    std::uint32_t NextWritable = 0;
    std::uint32_t LastRecorded = 0;
    // The HFS partition from the Apple partition map: its first 512-byte
    // block and block count (0 when the HFS signature sits at the track start).
    std::uint32_t HfsPartitionStart = 0;
    std::uint32_t HfsPartitionBlocks = 0;
    // What the optical HFS reader found (written back by the data-disc
    // scan): 7 HFS+ or HFSX, 2 HFS, 5 none; the sectors of the volume
    // header and of the catalog and extents header nodes; the allocation
    // block size, catalog node size and allocation block count.
    struct HfsLayout {
        std::uint8_t Kind = 0;
        std::uint32_t VolumeHeaderSector = 0;
        std::uint32_t CatalogHeaderSector = 0;
        std::uint32_t ExtentsHeaderSector = 0;
        std::uint32_t BlockSize = 0;
        std::uint32_t NodeSize = 0;
        std::uint32_t TotalBlocks = 0;
    } Hfs{};
    std::uint32_t IsoRootSector = 0;
    std::uint32_t JolietRootSector = 0;
    std::uint32_t IsoPathTableSector = 0;
    std::uint32_t JolietPathTableSector = 0;
    std::uint32_t HasIso = 0;
    std::uint32_t HasUdf = 0;
    std::uint32_t HasHfs = 0;
    std::uint32_t BeaSector = 0;
    std::uint32_t NsrSector = 0;
    std::uint32_t TeaSector = 0;
    std::uint8_t NsrVersion = 0;
    std::uint32_t PvdCount = 0;
    std::uint32_t SvdCount = 0;
    std::uint32_t HasBootRecord = 0;
    std::uint32_t HasTerminator = 0;
    std::array<std::uint32_t, 8> PvdSectors{};
    std::array<std::uint32_t, 8> SvdSectors{};
    std::uint32_t BootRecordSector = 0;
    std::uint32_t TerminatorSector = 0;
    std::uint32_t PvdRootSector = 0;
    std::uint32_t SvdRootSector = 0;
    // Sectors of the volume descriptor area (start + 16 .. + 31) that could
    // not be read: a descriptor there (a primary or a supplementary one, a
    // boot record) is not counted above, and the scan reads them again and
    // looks for the volumes they may have named.
    std::vector<std::uint32_t> UnreadableDescriptorSectors{};
    QString FileSystemText{};
    QString VolumeName{};
    std::vector<OpticalTrackEntry> TrackEntries{};
    std::uint8_t FirstAudioTrack = 0;
    std::uint8_t LastAudioTrack = 0;
    // What the UDF reader found for the session's main volume (written back
    // by the data-disc scan): partition kind flags, the sectors of the
    // volume descriptor sequence, partition, file set descriptor, root entry,
    // root directory, VAT and metadata file, the revision text, and the
    // descriptor sequence and revision of each older volume.
    struct UdfLayout {
        std::uint32_t Virtual = 0;
        std::uint32_t Metadata = 0;
        std::uint32_t PVD = 0;
        std::uint32_t PartitionStart = 0;
        std::uint32_t FSD = 0;
        std::uint32_t RootFE = 0;
        std::uint32_t RootDir = 0;
        std::uint32_t VatTable = 0;
        std::uint32_t MetadataExtentLocation = 0;
        std::array<std::uint32_t, 8> ExtraPVD{};
        QString Version{};
        std::array<QString, 8> ExtraVersion{};
    } Udf{};
};

// A UDF file whose data lies in several extents: the file's key (its first
// sector) and the start sector and byte length of each extent.
struct UdfFileExtents {
    std::uint32_t FileKey = 0;
    std::vector<std::uint32_t> StartSectors{};
    std::vector<std::uint32_t> Lengths{};
};

struct OpticalDriveNode {
    QString ProductName{};             // the INQUIRY product, trailing blanks removed
    std::uint8_t DiscStatus = 0;     // 0 empty, 1 incomplete (appendable), 2 complete, 3 other
    std::uint32_t TocUnreadable = 0; // no medium size or no table of contents
    QString VolumeLabel{};             // the disc's volume label; empty when none

    std::uint8_t Index = 0;
    std::uint8_t TrackCount = 0;
    std::uint8_t SessionCount = 0;
    std::uint8_t LastSessionState = 0;
    std::uint8_t DiscType = 0;       // 1 audio only, 2 data only, 3 both (also when unknown)
    std::uint8_t ReadMethod = 0;     // 1 CD, 2 DVD, 3 BD, 0 not recognised
    std::uint32_t Erasable = 0;
    std::uint32_t ElToritoBoot = 0;
    std::uint32_t MediumPresent = 0;
    QString DeviceTypeText{};          // "CD-ROM", "DVD" or "Unknown"
    QString TrackModeText{};
    QString VendorText{};
    QString ProductText{};
    QString RevisionText{};
    QString MediaText{};
    QString DiscKindText{};
    QString ImagePath{};
    // Linux has no drive letters: a drive is named by its device node and
    // the mount point of its disc.
    QString DevicePath{};              // /dev/sr0
    QString MountPoint{};              // empty when the disc is not mounted
    QString BusTypeText{};
    std::uint64_t DiscBytes = 0;
    std::uint64_t DiscSectors = 0;
    std::uint8_t ReadAbilities = 0;  // byte 2 of the capabilities page
    std::uint8_t WriteAbilities = 0; // byte 3 of the capabilities page
    std::uint16_t CurrentProfile = 0;
    std::vector<OpticalTocTrack> TrackList{};
    std::vector<OpticalTocTrack> SessionTrackList{};
    std::vector<OpticalSessionRecord> SessionList{};
    QString FileSystemName{};
    std::uint32_t VolumeSerial = 0;
    std::uint32_t SessionTableFound = 0;
    std::uint32_t PreviousVolumeFlag = 0;
    std::uint32_t SessionTableSector = 0;
    std::uint32_t PreviousVolumeBase = 0;
};

// How the collector reaches the drives: the Linux devices by default; tests
// install emulated drives (only by an explicit setting, as for the image
// backed block devices).
struct OpticalDriveSource {
    struct Drive {
        QString devicePath;
        QString mountPoint;
        QString volumeLabel;     // from the file-system probe
        QString fileSystemName;
        std::uint32_t volumeSerial = 0;
    };
    std::function<std::vector<Drive>()> list;
    std::function<std::unique_ptr<platform::MmcDevice>(const QString& devicePath)> open;
};
// The Linux source: block devices udev marks ID_CDROM, their label and type
// from libblkid, their mount point from /proc/self/mountinfo.
OpticalDriveSource linuxOpticalDriveSource();
// Disc images attached as disks (loop devices whose content is an ISO 9660
// or UDF file system; image files where the image-backed block devices
// stand in): offered as discs in drives of their own, each read through an
// emulated drive. The Linux source lists them after the real drives.
std::vector<OpticalDriveSource::Drive> attachedDiscImages();
// An emulated drive holding the disc image (file or block device) at `path`
// as DVD-ROM media of its 2,048-byte sectors; null when it cannot be read.
std::unique_ptr<platform::MmcDevice> emulatedDiscDrive(const QString& path);
// The source EnumerateOpticalDrives uses; replaced by tests.
OpticalDriveSource& opticalDriveSource();
// Emulated drives, one per disc image (DVD-ROM media holding the image's
// 2,048-byte sectors); a drive's device path is its image, which the
// location page then opens read-only. Chosen only by an explicit test
// setting, like the image-backed block devices.
OpticalDriveSource emulatedOpticalDriveSource(const QStringList& images);

class CCDInfo : public QObject {
    Q_OBJECT
public:
    CCDInfo() = default;
    ~CCDInfo() override;

    // Frees the drive nodes and extent records; the collector stays usable.
    void ClearDriveList();
    // Appends a finished drive node and returns it (owned by the collector).
    OpticalDriveNode* AddDrive(const OpticalDriveNode& node);

    // Builds the list for every optical drive the source lists.
    void EnumerateOpticalDrives();
    // Adds the drive at `index` of the source's list and queries it; 1 when
    // such a drive exists (whether or not it could be opened), 0 when the
    // list is exhausted.
    int AddOpticalDrive(const std::vector<OpticalDriveSource::Drive>& drives, std::size_t index);
    // Works out what the disc in the node at DriveCursor holds.
    void ReadOpticalDriveInfo(platform::MmcDevice& device);
    // Reads one sector: with `mode` it classifies the sector, without it runs
    // the recognition steps against the current session record.
    bool ReadAndClassifySector(platform::MmcDevice& device, std::uint32_t lba, std::uint8_t* mode = nullptr);
    // 1 when the first 2,048 bytes of a track carry HFS.
    int CheckApplePartitionMap(const std::uint8_t* track2048);

    // Opens the chosen drive (CurrentNode) for MMC commands, read-only,
    // through the same source the list was built from; null without a
    // chosen drive or when it cannot be opened.
    std::unique_ptr<platform::MmcDevice> OpenCurrentDrive() const;

    std::vector<std::unique_ptr<OpticalDriveNode>> drives;
    // The drive chosen as the source of the current scan (one of `drives`).
    OpticalDriveNode* CurrentNode = nullptr;
    // The node being built, and the session record being filled.
    OpticalDriveNode* DriveCursor = nullptr;
    OpticalSessionRecord* CurrentSession = nullptr;
    std::vector<UdfFileExtents> UdfExtentList;
    std::uint8_t DriveCount = 0;
    std::uint8_t MediumCount = 0;
    std::uint8_t DataOffset = 16, BootIdOffset = 23, BootIdEnd = 57, RootExtentOffset = 174, VolumeIdOffset = 56;
    std::uint32_t SizeRepaired = 0;
    QString WindowsVersionText;

private:
    // Recognition of one sector image (2,352 bytes) at `lba`; `depth` bounds
    // the sectors that descriptors name in turn.
    void recognise(platform::MmcDevice& device, std::uint32_t lba, const std::uint8_t* image, int depth);
    bool readSectorImage(platform::MmcDevice& device, std::uint32_t lba, std::uint8_t* image2352);
    bool recogniseAt(platform::MmcDevice& device, std::uint32_t lba, int depth);
    // The tracks' state rule and mode probe of the disc walk.
    void applyStateRule(OpticalTocTrack& t, bool lastOfLoop) const;
    void probeTrackMode(platform::MmcDevice& device, OpticalTocTrack& t);
    void buildSessionRecords(platform::MmcDevice& device);

    // The drive whose partition map is being walked (more of the track is
    // read on demand); null when only the given bytes may be looked at.
    platform::MmcDevice* currentDevice = nullptr;
};

class GlobalApp;
// Makes `info` the process's collector (GlobalApp's OpticalDriveInfo) and
// releases the previous one. GUI thread. Null installs no collector.
void InstallOpticalDriveInfo(GlobalApp& app, std::shared_ptr<CCDInfo> info);
// The installed collector, kept alive for the caller.
std::shared_ptr<CCDInfo> opticalDriveInfo();

// Reads the probe of a disc whose drive answers no GET CONFIGURATION: the
// first READ CD of sectors 0..49 that succeeds decides (1 CD when its sync
// and header carry any non-zero byte, 2 DVD otherwise); 2 when none does.
std::uint8_t ProbeDiscKind(platform::MmcDevice& device);
// The version text that steers which track a session's file systems are
// looked for at; fixed to the branch that stops at the first readable track.
QString GetWindowsVersionText();
