// Reading one 1024-byte NTFS file record held in a caller's buffer: its
// multi-sector fix-ups, its attributes, where its data or index lies, its
// names, parent, times and sizes.
//
// Every function that takes a record applies the fix-up first (applying it
// twice gives the same bytes) and gives its failure value for a record that
// is neither "FILE0" nor "FILE*". Every offset taken from the record is
// checked against the 1024 bytes before it is used; attribute walks look at
// 29 attributes at most.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ntfs {

constexpr std::uint32_t kRecordSize = 1024;
constexpr std::uint32_t kMaxAttributesWalked = 29;

enum AttributeType : std::uint8_t {
    kStandardInformation = 0x10,
    kAttributeList = 0x20,
    kFileName = 0x30,
    kData = 0x80,
    kIndexRoot = 0x90,
    kIndexAllocation = 0xA0,
    kEndMarker = 0xFF,
};

// Record flags (byte 22).
constexpr std::uint8_t kRecordInUse = 0x01;
constexpr std::uint8_t kRecordDirectory = 0x02;

// Where a record's data or index lies.
struct MftDataLocation {
    static constexpr std::uint16_t kResidentData = 0x2001;
    static constexpr std::uint16_t kRunData = 0x2000;
    static constexpr std::uint16_t kIndexRootOnly = 0x1001;
    static constexpr std::uint16_t kIndexRuns = 0x1000;

    std::uint16_t offset = 0;   // resident DATA attribute, run list, or first INDEX_ROOT entry
    std::uint16_t kind = 0;
    std::uint16_t indexEntryOffset = 0;
    std::uint8_t dataFlags = 0;   // 1 compressed, 2 encrypted, 0 neither

    bool inRecord() const { return (kind & 0xFF) == 1; }
};

bool IsFileRecord(const std::uint8_t* record);
// Applies the fix-up of a FILE record; false (buffer untouched) for others.
bool ApplyFixup(std::uint8_t* record);

// Offset of the first attribute of `type` among the first `maxAttributes`,
// or nothing.
std::optional<std::uint32_t> FindAttribute(std::uint8_t* record, std::uint8_t type,
                                           std::uint32_t maxAttributes = kMaxAttributesWalked);

// The DATA attribute (or, for a record without one, the index) of a record.
// attributeListPresent tells whether the record has an attribute list.
bool LocateDataAttribute(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent);
// The directory index of a record: DATA attributes are walked over.
bool LocateIndexAttribute(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent);

// Where the value of the resident attribute at `attributeOffset` lies in a
// record: from its value offset, at most its value length, never past the
// attribute's own length nor past the record. An attribute outside the
// record gives an empty stretch.
struct ResidentValue {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
ResidentValue ResidentValueOf(const std::uint8_t* record, std::uint32_t attributeOffset);

// The first name; a Win32 name directly followed by its DOS name gives the
// DOS name.
std::optional<QString> GetRecordFileName(std::uint8_t* record);
// The first name that is not a DOS name; the last DOS name when only those exist.
std::optional<QString> GetRecordLongFileName(std::uint8_t* record);
// Low 32 bits of the parent reference of the first name; 0 when none.
std::uint32_t GetParentRecordNumber(std::uint8_t* record);

struct StandardTimes {
    std::uint64_t creation = 0;       // FILETIME
    std::uint64_t modification = 0;
};
StandardTimes GetStandardTimes(std::uint8_t* record);
// The times a listing shows: those of the standard information, where one
// is left at zero there (mkntfs leaves the times of $MFT so) the first
// name's copy of it.
StandardTimes GetRecordTimes(std::uint8_t* record);

// Where the first DATA attribute lies; both 0 beyond offset 992.
struct DataAttributeNote {
    std::uint16_t attributeOffset = 0;
    std::uint8_t runListOffset = 0;
};
// Size of the first DATA attribute: allocated or initialized size (for
// resident data the value's length). A size larger than the volume, or with
// its top bit set, is 0.
std::uint64_t GetDataSize(std::uint8_t* record, bool allocated, std::uint64_t volumeSectorCount,
                          DataAttributeNote* note = nullptr);
// The data size (end of file) of the first DATA attribute, bounded like GetDataSize.
std::uint64_t GetDataLength(std::uint8_t* record, std::uint64_t volumeSectorCount);

// Record numbers of the DATA (or index) extension records named by a
// resident attribute list. nonResident tells that the list lies in runs
// (listRunPosition is then the run list's record offset).
struct AttributeListRef {
    bool present = false;
    bool nonResident = false;
    std::uint16_t listRunPosition = 0;
    std::vector<std::uint32_t> records;
};
AttributeListRef GetAttributeListRecords(std::uint8_t* record);
// Record numbers of the DATA and INDEX_ROOT entries of attribute-list bytes.
std::vector<std::uint32_t> ParseAttributeListData(const std::uint8_t* data, std::uint32_t length);

// --- A file whose attributes lie in several records -------------------------
// When a file's attributes do not fit in its record (a fragmented file's run
// list, a large folder's index, many named streams), the base record keeps
// an attribute list ($ATTRIBUTE_LIST) naming, for every attribute and for
// every piece of a long one (by its first VCN), the record that holds it:
// the base record itself or an extension record, whose header names the
// base record. Either may hold the names ($FILE_NAME), the times or the
// data; the functions below look at all of a file's records.

// Whether a record is an extension record: its header names the base record
// it belongs to (the reference at 0x20 is not 0; the extension records of
// $MFT name record 0 with its sequence number).
bool IsExtensionRecord(const std::uint8_t* record);
// The number of the base record an extension record names (the low 32 bits
// of that reference).
std::uint32_t BaseRecordOf(const std::uint8_t* record);
// Whether a record as read (not fixed up) is a whole extension record of
// base record `base` (of any base record when `base` is 0).
bool IsExtensionRecordOf(const std::uint8_t* record, std::uint32_t base);

// One attribute of a fixed-up record, as its header gives it.
struct AttributeHeader {
    std::uint32_t offset = 0;       // in the record
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    bool resident = true;
    std::uint8_t nameLength = 0;    // UTF-16 units; 0 for an unnamed attribute
    std::uint16_t nameOffset = 0;   // from the attribute's start
    std::uint64_t lowestVcn = 0;    // first cluster of the stream it holds (non-resident)
};
// Attributes looked at per record by AttributesOf: as many as the smallest
// attribute header lets a record hold.
constexpr std::uint32_t kMaxAttributesListed = 64;
// The attributes of a fixed-up record in their order, each lying whole
// inside the record; the walk ends at the end marker, a length that leaves
// the record or is 0, or after kMaxAttributesListed attributes.
std::vector<AttributeHeader> AttributesOf(const std::uint8_t* record);
// Whether the attribute is named `name` (an empty name: unnamed). A name
// that does not lie inside the attribute matches nothing.
bool AttributeNamed(const std::uint8_t* record, const AttributeHeader& attribute, std::u16string_view name);

// One entry of an attribute list.
struct AttributeListEntry {
    std::uint8_t type = 0;
    std::uint64_t startVcn = 0;
    std::uint32_t record = 0;   // the record that holds the attribute (low 32 bits of its reference)
    std::u16string name;        // the attribute's name; empty when unnamed
};
// The entries of attribute-list bytes in order; an entry shorter than its
// fixed part or running past `length` ends the list.
std::vector<AttributeListEntry> ParseAttributeList(const std::uint8_t* data, std::uint32_t length);

// Where the attribute list of a fixed-up record keeps its entries: in the
// record (valueOffset, valueLength, bounded by the attribute and the
// record) or in clusters (the run list at runPosition).
struct AttributeListPlace {
    bool present = false;
    bool resident = true;
    std::uint32_t valueOffset = 0;
    std::uint32_t valueLength = 0;
    std::uint16_t runPosition = 0;
    std::uint64_t dataLength = 0;   // the list's byte count (non-resident)
};
AttributeListPlace FindAttributeList(const std::uint8_t* record);

// A file's records, fixed up, its base record first.
using FileRecordSpan = std::span<const std::uint8_t* const>;

// The names of a file over all its records, in record order: the first name
// that is not a DOS name (the last DOS name when only those exist), the
// first name as GetRecordFileName takes it, and the parent and times of the
// first name.
//
// A file named in several folders (or twice in one: hard links) keeps one
// name for each. `links` lists each of them once, by parent and name, in
// record order: every name that is not a DOS name (a DOS name is the short
// form of the Win32 name beside it, not a name of its own). The first is the
// long name; the others are the file's further names. Empty for a file with
// one name.
struct FileLink {
    std::uint32_t parent = 0;
    QString name;
    bool operator==(const FileLink&) const = default;
};
struct FileNames {
    std::optional<QString> longName;
    std::optional<QString> firstName;
    std::uint32_t parent = 0;
    bool found = false;             // some record holds a name
    StandardTimes nameTimes;
    std::vector<FileLink> links;
};
FileNames FileNamesOf(FileRecordSpan records);
// The `links` of FileNamesOf alone.
std::vector<FileLink> FileLinksOf(FileRecordSpan records);
// The names of `links` other than the one an entry already shows under
// (`parent`, `name`); when that one is not among them, the first stands
// for it.
std::vector<FileLink> FurtherLinks(const std::vector<FileLink>& links, std::uint32_t parent, const QString& name);
// The standard information's times from whichever record holds them; a
// time left at zero there is taken from the first name (as GetRecordTimes).
StandardTimes FileTimesOf(FileRecordSpan records);

// One piece of a stream: the attribute in records[record] that holds the
// stream's clusters from attribute.lowestVcn on.
struct StreamPiece {
    std::size_t record = 0;
    AttributeHeader attribute;
};
// The pieces of a file's unnamed data stream (type kData) or of a folder's
// "$I30" index allocation (type kIndexAllocation; an unnamed one when no
// record holds a "$I30"), ordered by their first VCN; of two pieces with the
// same first VCN the first met is kept. Named data streams are never among
// them.
std::vector<StreamPiece> StreamPiecesOf(FileRecordSpan records, std::uint8_t type);
// The folder's "$I30" index root (or the first index root when none is
// named so).
std::optional<StreamPiece> IndexRootOf(FileRecordSpan records);
// What the first piece of a stream (VCN 0) records of the whole stream: its
// length (end of file; a resident value's length) and, for runs, whether it
// is compressed (1) or encrypted (2). `found` is false when no piece starts
// at VCN 0; a piece of runs too short to hold the sizes gives length 0.
struct StreamSize {
    bool found = false;
    std::uint64_t length = 0;
    std::uint8_t dataFlags = 0;
};
StreamSize StreamSizeOf(FileRecordSpan records, const std::vector<StreamPiece>& pieces);

std::uint32_t ReadBigEndian32(const std::uint8_t* p);
std::uint16_t ReadBigEndian16(const std::uint8_t* p);

} // namespace ntfs
