// Scan-information files: the saved result of a finished scan (kind 11) or
// of a lost-volume search (kind 12). A file is a 2560-byte header block, a
// 1024-byte source block and a body whose layout follows from the header.
//
// The structs here are plain in-memory values; encodeScanInfo() writes the
// packed little-endian layout and readScanInfo() reads it back. A file is
// untrusted input: the reader checks every count and length against the
// bytes left before it takes anything, forces every fixed text to end inside
// its field, and answers a damaged file with an error instead of a value.
// Pointer fields of the stored records are written as 0 and never followed.
#pragma once

#include "core/drive_records.h"
#include "core/unreadable_ranges.h"
#include "found/found_entry.h"
#include "engines/common/engine_tables.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace scaninfo {

constexpr std::size_t kHeaderSize = 1796;
constexpr std::size_t kHeaderBlockSize = 2560;
constexpr std::size_t kSourceSize = 622;
constexpr std::size_t kSourceBlockSize = 1024;
constexpr std::size_t kBodyOffset = kHeaderBlockSize + kSourceBlockSize;   // 3584
constexpr std::size_t kKindFileOffset = kHeaderBlockSize + 584;             // 3144
constexpr std::size_t kSmartItemSize = 98;
// Units of the source path field, its terminator included.
constexpr std::size_t kSourcePathUnits = 260;

enum ScanInfoKind : std::uint8_t {
    kSavedScan = 11,
    kLostVolumes = 12,
};

// The texts every file carries (8-bit, each followed by its NUL).
inline constexpr char kBanner[] = "Quorvex Zandrel - Best Data Recovery Software";
inline constexpr char kCopyright[] = "(C) Quorvex Talvermoors Pendrixa Ltd";

// Where the header's fields sit. The family fields are in engine_tables.h.
namespace header_offset {
constexpr int kFileSystemKind = 0;
constexpr int kMarker = 1;
constexpr int kDriveNumber = 2;
constexpr int kRecordTableCount = 52;
constexpr int kImageSource = 63;
constexpr int kVolumeStartSector = 64;
constexpr int kVolumeEndSector = 72;
constexpr int kVolumeSectorCount = 80;
constexpr int kFoundBytes = 88;
constexpr int kFoundEntryCount = 96;
constexpr int kRecordCount = 100;
constexpr int kBanner = 102;
constexpr int kBannerSize = 46;
constexpr int kCopyright = 230;
constexpr int kCopyrightSize = 37;
constexpr int kAbsoluteSectors = 358;
constexpr int kSourcePath = 359;   // 520 bytes, UTF-16
constexpr int kDiskModel = 879;    // 41 bytes
constexpr int kDiskSerial = 920;   // 21 bytes
constexpr int kDiskFirmware = 941; // 9 bytes
constexpr int kDiskSectors = 950;
constexpr int kNodeKind = 954;
constexpr int kSkipDiskMatch = 959;
// The identity of the image file the source lay in (SourceImageIdentity),
// after the header in the header block, whose bytes are zero otherwise.
constexpr int kSourceImage = 1796;
} // namespace header_offset

// What tells the disk-image file a scanned source lay in from any other
// file: a volume inside an image opened on the image page, or a disk that
// is an image file attached as a loop device. Its path, its size and a
// digest of its first bytes; a resume reads that file, or the loop device
// attached to it, only when all three are the same again. Files written
// without it hold zeros where it goes, and are matched as before.
struct SourceImageIdentity {
    static constexpr std::size_t kSize = 572;
    static constexpr std::uint32_t kMaxCheckedBytes = 1u << 20;

    QString path;                      // at most 259 units
    std::uint64_t size = 0;            // bytes
    std::uint32_t checkedBytes = 0;    // the first bytes the digest covers
    QByteArray digest;                 // SHA-256 of them, 32 bytes

    bool operator==(const SourceImageIdentity&) const = default;
    // Layout: "QDRI", version 1, three zero bytes, size u64, checked bytes
    // u32, digest (32 bytes), path (UTF-16, 260 units with its NUL).
    QByteArray encode() const;
    // Nothing for zeros, another marker or version, a checked length over
    // kMaxCheckedBytes or beyond the size, or an empty path.
    static std::optional<SourceImageIdentity> decode(const std::uint8_t* p);
};

struct ScanInfoHeader {
    std::uint8_t FileSystemKind = 0;
    std::uint8_t Marker = 1;          // 1 in saved scans, 0 in lost-volume files
    std::uint8_t DriveNumber = 0;
    std::uint32_t RecordTableCount = 0;
    std::uint8_t ImageSource = 0;
    std::uint64_t VolumeStartSector = 0;
    std::uint64_t VolumeEndSector = 0;
    std::uint64_t VolumeSectorCount = 0;
    std::uint64_t FoundBytes = 0;
    std::uint32_t FoundEntryCount = 0;
    std::uint16_t RecordCount = 0;
    QByteArray Banner = kBanner;
    QByteArray Copyright = kCopyright;
    std::uint8_t AbsoluteSectors = 0;
    QString SourcePath;               // at most 259 units
    QByteArray DiskModel;             // at most 40 characters
    QByteArray DiskSerial;            // at most 20
    QByteArray DiskFirmware;          // at most 8
    std::uint32_t DiskSectors = 0;
    std::uint8_t NodeKind = 0;
    std::uint8_t SkipDiskMatch = 0;
    // Outside the 1796 header bytes, in the rest of the header block.
    std::optional<SourceImageIdentity> SourceImage;
    // The family's parameter bytes (engine_tables.h); the bytes of the
    // fields above are zero here.
    std::array<std::uint8_t, kHeaderSize> Family{};

    bool operator==(const ScanInfoHeader&) const = default;
    // The 2560-byte header block.
    QByteArray encode() const;
    // Reads a header block (at least kHeaderSize bytes; SourceImage only
    // from a whole block).
    static std::optional<ScanInfoHeader> decode(const QByteArray& data);
};

struct ScanInfoSourceBlock {
    QString DateText;                 // at most 31 units
    QString SourceName;               // at most 259 units
    std::uint8_t Kind = kSavedScan;
    QByteArray Label;                 // kind 12: at most 31 characters
    std::uint8_t NodeType = 0;

    bool operator==(const ScanInfoSourceBlock&) const = default;
    // The 1024-byte source block.
    QByteArray encode() const;
    static std::optional<ScanInfoSourceBlock> decode(const QByteArray& data);
};

// One drive-list node with its record as the body stores it. The node's
// `disk` or `volume` holds the record; for kinds 0 and 6 the disk record's
// identity carries the SMART attribute items.
struct SavedDriveRecord {
    DriveListNode node;
    bool operator==(const SavedDriveRecord& other) const { return node.sameContent(other.node); }
};

// One found file or folder of the entry stream.
struct SavedEntry {
    FoundEntryRecord record;
    QString name;                     // 1 to 255 units
    bool operator==(const SavedEntry&) const;
};

struct ScanInfoFile {
    ScanInfoHeader header;
    ScanInfoSourceBlock source;
    EngineTables tables;                      // kind 11
    std::vector<SavedDriveRecord> drives;     // kind 11: the drive list; kind 12: the lost volumes
    std::optional<DriveListNode> selected;    // kind 11: the scanned node
    std::vector<SavedEntry> entries;          // kind 11: the first is the result root
    // kind 11: the scan's unreadable ranges, in a block after the entry
    // stream; kind 12: the search's, after the volumes (see
    // appendUnreadableBlock); empty in files without the block.
    UnreadableRanges unreadable;
};

// What a read gives when it fails (the source text of its translation).
inline constexpr char kDamagedScanFile[] = QT_TRANSLATE_NOOP("ScanInfo", "damaged scan file");

struct ScanInfoReadResult {
    std::optional<ScanInfoFile> file;
    QString error;                    // "damaged scan file" when file is empty
};

struct ScanInfoWriteResult {
    QByteArray bytes;
    QString error;                    // non-empty: nothing was written
    bool ok() const { return error.isEmpty(); }
};

// The recogniser of the saved-scan list: banner and copyright compared up to
// and including their NULs, and the kind byte at file offset 3144. Needs the
// first kBodyOffset bytes of the file; returns the kind, or nothing.
std::optional<ScanInfoKind> recogniseScanInfo(const QByteArray& firstBytes);

// A disk-image path taken from a file is used only when it names a regular
// file (not a device, FIFO or folder).
bool acceptSavedImagePath(const QString& path);

// The date text of a source block: day-month-year, the locale's short
// weekday, and the 24-hour time, as 3-5-2024 Fri 14:05:09.
QString scanInfoDateText(const QDateTime& when, const QLocale& locale);

// Writes the whole file. Refuses (without bytes) a source path or source
// name that does not fit its field, a name of an entry outside 1..255 units,
// and tables that do not match what the header announces.
ScanInfoWriteResult encodeScanInfo(const ScanInfoFile& file);

// Reads a whole file held in memory. Nothing is allocated beyond what the
// file's own bytes hold.
ScanInfoReadResult readScanInfo(const QByteArray& data);

// Reading a large file piece by piece: everything but the entry stream
// (`entries` stays empty), with the offset at which the stream starts; then
// one entry record at a time from that offset, which advances past it.
ScanInfoReadResult readScanInfoFrame(const QByteArray& data, std::size_t* entriesAt);
enum class EntryRead { Ok, End, Damaged };
EntryRead readSavedEntry(const QByteArray& data, std::size_t& offset, SavedEntry& entry);

// After the entry stream of a saved scan come tagged blocks, each a zero
// byte (which no entry record starts with: its first byte is its name's
// length, 1 to 255), a 4-byte tag, a 32-bit length and that many bytes.
// Readers skip blocks of tags they do not know; files without blocks end
// with their last entry, as before.
//
// The unreadable ranges: tag "QDRU", a version byte (1), three zero bytes,
// the range count u32, the omitted ranges u64 and their sectors u64, then
// per range its first sector u64, its length u64 (not 0) and its reason
// (platform::ReadError, 1 to 4) as one byte. Nothing is appended for an
// empty record.
inline constexpr char kUnreadableBlockTag[] = "QDRU";
void appendUnreadableBlock(QByteArray& out, const UnreadableRanges& ranges);

// The blocks from `offset` (where the entry stream ended) to the end of
// the file: the unreadable ranges they carry (empty without such a block),
// or nothing when a block is damaged or runs past the end.
std::optional<UnreadableRanges> readScanInfoBlocks(const QByteArray& data, std::size_t offset);

// In a lost-volume file, the folder clusters of the volumes found from their
// boot sectors (kinds 2 and 13), which took over the folders the deep search
// met at their starts. The body stores an extra array for kinds 3 and 14
// only, and a reader of the body alone must still find every entry where it
// expects it: these lists follow the volumes in a block of their own, which
// such a reader skips. Tag "QDRF", a version byte (1), three zero bytes, the
// list count u32, then per list the volume's index in the body u32 (each
// volume once, in body order, of kind 2 or 13), the value count u32 (1 to
// limits::kMaxLostGroupClusters) and the values u32. Nothing is appended
// when no such volume has folder clusters.
inline constexpr char kFolderListBlockTag[] = "QDRF";

// Appends one entry record of the stream (length, record, name and, for a
// file, its fork and preview blocks). False, appending nothing, when the
// name is empty or longer than 255 units.
bool appendSavedEntry(QByteArray& out, const FoundEntryRecord& record, const QString& name);

} // namespace scaninfo
